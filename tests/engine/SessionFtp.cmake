# Session actions against the FTP servers that the transfer tests start (fixture vsftpd). Their
# program lives in ftp/ so that the folder's plain test list does not take it up without them.
foreach(setting IN ITEMS VK_VSFTPD_DIR VK_PROFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD)
    get_directory_property(${setting} DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer DEFINITION ${setting})
endforeach()
file(GLOB vk_engine_ftp_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ftp/*Test.cpp)
foreach(source IN LISTS vk_engine_ftp_tests)
    get_filename_component(name ${source} NAME_WE)
    vk_add_gtest(${name} PROGRAM EngineFtpTests SOURCES ${source} LIBS vk_engine FIXTURES vsftpd TIMEOUT 900)
    target_compile_definitions(${name} PRIVATE
        VK_VSFTPD_DIR="${VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${VK_PROFTPD_DIR}" VK_VSFTPD_USER="${VK_VSFTPD_USER}"
        VK_VSFTPD_PASSWORD="${VK_VSFTPD_PASSWORD}")
endforeach()
