# Round trips of the kernel's status and folder-listing requests from a client process.
add_executable(KernelBench ${CMAKE_CURRENT_LIST_DIR}/KernelBench.cpp)
target_link_libraries(KernelBench PRIVATE vk_engine vk_model vk_foundation)
