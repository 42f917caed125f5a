# Restores from a folder destination against plain copies, and the refresh of a large set.
add_executable(RestoreBench ${CMAKE_CURRENT_LIST_DIR}/RestoreBench.cpp)
target_link_libraries(RestoreBench PRIVATE vk_engine vk_model vk_foundation)
