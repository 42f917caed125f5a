# The owner-data list at 100,000 rows against the plain list control.
add_executable(ListBench ${CMAKE_CURRENT_LIST_DIR}/ListBench.cpp)
target_link_libraries(ListBench PRIVATE vk_controls vk_ui vk_foundation)
