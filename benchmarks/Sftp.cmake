# SFTP throughput against a local OpenSSH server, next to OpenSSH's own client (scripts/bench/sftp.sh).
add_executable(SftpBench ${CMAKE_CURRENT_LIST_DIR}/SftpBench.cpp)
target_link_libraries(SftpBench PRIVATE vk_transfer)
