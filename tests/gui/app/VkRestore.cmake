# Restore after loss through vk.exe with the real engine program, from a local folder and from
# the vsftpd and sshd servers of the engine program's tests: one test at a time with the display.
foreach(setting IN ITEMS VK_VSFTPD_DIR VK_PROFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD VK_SSHD_DIR VK_SSHD_USER
                         VK_SSHD_PASSWORD VK_SSHD_PASSPHRASE)
    get_directory_property(vkrestore_${setting} DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer DEFINITION ${setting})
endforeach()
vk_add_gtest(VkRestoreTest
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/VkRestore.cpp
             LIBS vk_app vk_ui_testing vk_model vk_foundation
             DEPENDS vk vke vkstop
             FIXTURES vke-servers
             PROPERTIES RESOURCE_LOCK display)
target_include_directories(VkRestoreTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
target_compile_definitions(VkRestoreTest PRIVATE
    VK_VSFTPD_DIR="${vkrestore_VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${vkrestore_VK_PROFTPD_DIR}"
    VK_VSFTPD_USER="${vkrestore_VK_VSFTPD_USER}" VK_VSFTPD_PASSWORD="${vkrestore_VK_VSFTPD_PASSWORD}"
    VK_SSHD_DIR="${vkrestore_VK_SSHD_DIR}" VK_SSHD_USER="${vkrestore_VK_SSHD_USER}"
    VK_SSHD_PASSWORD="${vkrestore_VK_SSHD_PASSWORD}" VK_SSHD_PASSPHRASE="${vkrestore_VK_SSHD_PASSPHRASE}")
