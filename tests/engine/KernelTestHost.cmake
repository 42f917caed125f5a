# The kernel in a process of its own, served to the channel tests.
add_executable(KernelTestHost ${CMAKE_CURRENT_LIST_DIR}/KernelTestHost.cpp)
target_link_libraries(KernelTestHost PRIVATE vk_engine vk_model vk_foundation)
target_include_directories(KernelTestHost PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(BackupKernelChannelTest KernelTestHost)
