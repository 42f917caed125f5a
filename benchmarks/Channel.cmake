# Round trips and large-message throughput of the request channel between two processes.
add_executable(ChannelBench ${CMAKE_CURRENT_LIST_DIR}/ChannelBench.cpp)
target_link_libraries(ChannelBench PRIVATE vk_foundation)
