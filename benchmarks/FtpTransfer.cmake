# Uploads and downloads through the FTP transfer engine against vsftpd, compared with curl.
add_executable(FtpTransferBench ${CMAKE_CURRENT_LIST_DIR}/FtpTransferBench.cpp)
target_link_libraries(FtpTransferBench PRIVATE vk_transfer)
# wine's own loopback ceiling for the same bytes: plain sends and receives against a native peer.
add_executable(RawSocketBench ${CMAKE_CURRENT_LIST_DIR}/RawSocketBench.cpp)
target_link_libraries(RawSocketBench PRIVATE ws2_32)
