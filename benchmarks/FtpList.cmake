# The cost of one folder listing through the FTP session, against a control-only round trip.
add_executable(FtpListBench ${CMAKE_CURRENT_LIST_DIR}/FtpListBench.cpp)
target_link_libraries(FtpListBench PRIVATE vk_transfer)
