# FTP tests run against vsftpd servers of their own (vsftpd.sh: plain, explicit and implicit
# FTPS, ASCII mode honoured, active mode only) and ProFTPD servers (proftpd.sh: explicit and
# implicit FTPS that demand TLS session reuse, active mode only), started once for all of them. Their programs
# live in ftp/ so that the folder's plain test list does not take them up without the servers.
set(VK_VSFTPD_DIR ${PROJECT_BINARY_DIR}/peers/vsftpd)
set(VK_PROFTPD_DIR ${PROJECT_BINARY_DIR}/peers/proftpd)
set(VK_VSFTPD_USER vkftptest)
# Secret of the throw-away test account only.
set(VK_VSFTPD_PASSWORD "Vk-ftp-Test-1")

add_test(NAME vsftpd_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/vsftpd.sh start
         ${VK_VSFTPD_DIR} ${VK_VSFTPD_USER} ${VK_VSFTPD_PASSWORD})
set_tests_properties(vsftpd_start PROPERTIES FIXTURES_SETUP vsftpd)
add_test(NAME vsftpd_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/vsftpd.sh stop ${VK_VSFTPD_DIR})
set_tests_properties(vsftpd_stop PROPERTIES FIXTURES_CLEANUP vsftpd)
add_test(NAME proftpd_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/proftpd.sh start
         ${VK_PROFTPD_DIR} ${VK_VSFTPD_USER} ${VK_VSFTPD_PASSWORD})
set_tests_properties(proftpd_start PROPERTIES FIXTURES_SETUP vsftpd)
add_test(NAME proftpd_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/proftpd.sh stop ${VK_PROFTPD_DIR})
set_tests_properties(proftpd_stop PROPERTIES FIXTURES_CLEANUP vsftpd)

file(GLOB vk_ftp_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ftp/*Test.cpp)
foreach(source IN LISTS vk_ftp_tests)
    get_filename_component(name ${source} NAME_WE)
    # Rarely an explicit-TLS exchange stalls until the client's 300 s read time-out and is then
    # retried; the case must outlive that wait rather than be cut off while it recovers.
    vk_add_gtest(${name} SOURCES ${source} LIBS vk_transfer FIXTURES vsftpd TIMEOUT 900)
    target_compile_definitions(${name} PRIVATE
        VK_VSFTPD_DIR="${VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${VK_PROFTPD_DIR}" VK_VSFTPD_USER="${VK_VSFTPD_USER}"
        VK_VSFTPD_PASSWORD="${VK_VSFTPD_PASSWORD}")
endforeach()
