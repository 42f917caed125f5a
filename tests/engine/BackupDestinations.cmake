# Whole backups into a local folder, vsftpd (plain FTP, explicit FTPS) and OpenSSH's SFTP server,
# through a small program run under wine by a Python test that checks what was stored, with the
# servers and the test accounts that the transfer tests start.
add_executable(BackupRunTool ${CMAKE_CURRENT_LIST_DIR}/backup/BackupRunTool.cpp)
target_link_libraries(BackupRunTool PRIVATE vk_engine)
foreach(setting IN ITEMS VK_VSFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD VK_SSHD_DIR VK_SSHD_USER VK_SSHD_PASSWORD)
    get_directory_property(vk_backup_${setting} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer DEFINITION ${setting})
endforeach()
add_test(NAME BackupDestinations
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/backup_destinations.py ${CMAKE_CROSSCOMPILING_EMULATOR}
                 $<TARGET_FILE:BackupRunTool> ${CMAKE_CURRENT_BINARY_DIR}/backup_destinations
                 ${vk_backup_VK_VSFTPD_DIR} ${vk_backup_VK_VSFTPD_USER} ${vk_backup_VK_VSFTPD_PASSWORD}
                 ${vk_backup_VK_SSHD_DIR} ${vk_backup_VK_SSHD_USER} ${vk_backup_VK_SSHD_PASSWORD})
set_tests_properties(BackupDestinations PROPERTIES FIXTURES_REQUIRED "vsftpd;sshd" TIMEOUT 900)
