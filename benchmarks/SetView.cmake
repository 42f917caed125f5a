# How long the backup-set view takes to open a folder of 10,000 files, against the engine's listing.
add_executable(SetViewBench ${CMAKE_CURRENT_LIST_DIR}/SetViewBench.cpp)
target_link_libraries(SetViewBench PRIVATE vk_app)
add_dependencies(SetViewBench vke vkstop)
