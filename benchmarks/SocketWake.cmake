# Wake-ups of socket waits under wine: many short transfers against a native peer, each wait
# checked for data it slept through.
add_executable(SocketWakeBench ${CMAKE_CURRENT_LIST_DIR}/SocketWakeBench.cpp)
target_link_libraries(SocketWakeBench PRIVATE ws2_32)
