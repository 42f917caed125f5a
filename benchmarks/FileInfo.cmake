# The record of backed-up files at 100,000 records: look-ups, updates, listings, settings file.
add_executable(FileInfoBench ${CMAKE_CURRENT_LIST_DIR}/FileInfoBench.cpp)
target_link_libraries(FileInfoBench PRIVATE vk_engine vk_model vk_foundation psapi)
