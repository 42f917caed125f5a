# Loopback throughput of buffered socket reads against plain receives.
add_executable(SocketReadBench ${CMAKE_CURRENT_LIST_DIR}/SocketReadBench.cpp)
target_link_libraries(SocketReadBench PRIVATE vk_transfer)
