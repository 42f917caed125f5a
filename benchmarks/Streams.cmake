# Throughput of the cipher, the encrypted records and the settings chain, against zlib.
add_executable(StreamBench ${CMAKE_CURRENT_LIST_DIR}/StreamBench.cpp)
target_link_libraries(StreamBench PRIVATE vk_foundation)
