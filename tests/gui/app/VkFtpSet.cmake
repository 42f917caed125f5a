# vk.exe and vke.exe with a set on the vsftpd server the transfer tests start, with its test
# account. Windows, the engine's names and the program's settings are the session's: one at a time.
foreach(setting IN ITEMS VK_VSFTPD_DIR VK_PROFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD)
    get_directory_property(vk_ftp_set_${setting} DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer DEFINITION ${setting})
endforeach()
add_executable(VkFtpSetTest ${CMAKE_CURRENT_LIST_DIR}/VkFtpSet.cpp)
target_link_libraries(VkFtpSetTest PRIVATE vk_mainwindow vk_app vk_ui_testing vk_model vk_foundation ws2_32 GTest::gtest_main)
target_include_directories(VkFtpSetTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
target_compile_definitions(VkFtpSetTest PRIVATE
    VK_VSFTPD_DIR="${vk_ftp_set_VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${vk_ftp_set_VK_PROFTPD_DIR}"
    VK_VSFTPD_USER="${vk_ftp_set_VK_VSFTPD_USER}" VK_VSFTPD_PASSWORD="${vk_ftp_set_VK_VSFTPD_PASSWORD}")
add_dependencies(VkFtpSetTest vk vke vkstop)
vk_add_gtest_runs(VkFtpSetTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1 FIXTURES_REQUIRED vsftpd)
