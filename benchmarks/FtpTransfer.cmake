# Uploads and downloads through the FTP transfer engine against vsftpd, compared with curl.
add_executable(FtpTransferBench ${CMAKE_CURRENT_LIST_DIR}/FtpTransferBench.cpp)
target_link_libraries(FtpTransferBench PRIVATE vk_transfer)
