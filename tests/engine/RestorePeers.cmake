# Restore, verification and clean-up against the FTP, FTPS and SFTP servers that the transfer
# tests start, with the test accounts those tests define: one program per kind of server, each
# with its own servers. They live in peers/ so that the folder's plain test list does not take
# them up without the servers.
foreach(vk_peer_var VK_VSFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD VK_PROFTPD_DIR VK_SSHD_DIR VK_SSHD_USER
                    VK_SSHD_PASSWORD VK_SSHD_PASSPHRASE)
    get_directory_property(${vk_peer_var}_VALUE DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer
                           DEFINITION ${vk_peer_var})
endforeach()
foreach(name_and_peer RestoreFtpTest:vsftpd:EngineFtpTests RestoreSftpTest:sshd:EngineSftpTests)
    string(REPLACE ":" ";" name_and_peer ${name_and_peer})
    list(GET name_and_peer 0 name)
    list(GET name_and_peer 1 peer)
    list(GET name_and_peer 2 program)
    vk_add_gtest(${name} PROGRAM ${program} SOURCES ${CMAKE_CURRENT_LIST_DIR}/peers/${name}.cpp
                 LIBS vk_engine vk_model vk_foundation FIXTURES ${peer} TIMEOUT 900)
    target_compile_definitions(${name} PRIVATE
        VK_VSFTPD_DIR="${VK_VSFTPD_DIR_VALUE}" VK_PROFTPD_DIR="${VK_PROFTPD_DIR_VALUE}"
        VK_VSFTPD_USER="${VK_VSFTPD_USER_VALUE}" VK_VSFTPD_PASSWORD="${VK_VSFTPD_PASSWORD_VALUE}"
        VK_SSHD_DIR="${VK_SSHD_DIR_VALUE}" VK_SSHD_USER="${VK_SSHD_USER_VALUE}"
        VK_SSHD_PASSWORD="${VK_SSHD_PASSWORD_VALUE}" VK_SSHD_PASSPHRASE="${VK_SSHD_PASSPHRASE_VALUE}")
endforeach()
