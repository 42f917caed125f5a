# How fast the log view shows a large log, and how long one poll holds the window.
add_executable(LogViewBench ${CMAKE_CURRENT_LIST_DIR}/LogViewBench.cpp)
target_link_libraries(LogViewBench PRIVATE vk_app)
