# The kernel's configuration changes against real destinations: a local folder and the vsftpd
# servers that the transfer tests start, with the account those tests define.
get_directory_property(vk_kernel_vsftpd_dir DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer DEFINITION VK_VSFTPD_DIR)
get_directory_property(vk_kernel_proftpd_dir DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer DEFINITION VK_PROFTPD_DIR)
get_directory_property(vk_kernel_ftp_user DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer DEFINITION VK_VSFTPD_USER)
get_directory_property(vk_kernel_ftp_password DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer
                       DEFINITION VK_VSFTPD_PASSWORD)
vk_add_gtest(KernelSettingsChangeTest PROGRAM EngineFtpTests
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/destination/KernelSettingsChangeTest.cpp
             LIBS vk_engine vk_model vk_foundation FIXTURES vsftpd TIMEOUT 900)
target_include_directories(KernelSettingsChangeTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(KernelSettingsChangeTest PRIVATE
    VK_VSFTPD_DIR="${vk_kernel_vsftpd_dir}" VK_PROFTPD_DIR="${vk_kernel_proftpd_dir}"
    VK_VSFTPD_USER="${vk_kernel_ftp_user}" VK_VSFTPD_PASSWORD="${vk_kernel_ftp_password}")
