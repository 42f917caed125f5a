# The engine program's tests have a folder of their own.
add_subdirectory(vke)

# Backups through vke.exe into a local folder, vsftpd and sshd whose destinations hold links
# below their folders, made with the real file system.
vk_add_gtest(VkeLinksTest
    SOURCES VkeLinksTest.cpp
    LIBS vk_app vk_transfer
    DEPENDS vke vkstop
    FIXTURES vke-servers
    PROPERTIES RESOURCE_LOCK display)
target_compile_definitions(VkeLinksTest PRIVATE
    VK_VSFTPD_DIR="${vke_VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${vke_VK_PROFTPD_DIR}" VK_VSFTPD_USER="${vke_VK_VSFTPD_USER}"
    VK_VSFTPD_PASSWORD="${vke_VK_VSFTPD_PASSWORD}" VK_SSHD_DIR="${vke_VK_SSHD_DIR}" VK_SSHD_USER="${vke_VK_SSHD_USER}"
    VK_SSHD_PASSWORD="${vke_VK_SSHD_PASSWORD}" VK_SSHD_PASSPHRASE="${vke_VK_SSHD_PASSPHRASE}")
