# The dialogs of the destination pages, against the FTP and SFTP servers that the transfer tests
# start (the engine program tests' fixture, which stands for both kinds of server): a resource
# script of their own and the servers' settings make a program of its own.
foreach(setting IN ITEMS VK_VSFTPD_DIR VK_PROFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD VK_SSHD_DIR VK_SSHD_USER
                         VK_SSHD_PASSWORD VK_SSHD_PASSPHRASE)
    get_directory_property(dialogs_${setting} DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer DEFINITION ${setting})
endforeach()
vk_add_gtest(DestinationDialogsTest
    SOURCES DestinationDialogs.cpp DestinationDialogs.rc
    LIBS vk_wizard vk_ui_testing
    FIXTURES vke-servers
    PROPERTIES RESOURCE_LOCK display)
target_include_directories(DestinationDialogsTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(DestinationDialogsTest PRIVATE
    VK_VSFTPD_DIR="${dialogs_VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${dialogs_VK_PROFTPD_DIR}"
    VK_VSFTPD_USER="${dialogs_VK_VSFTPD_USER}" VK_VSFTPD_PASSWORD="${dialogs_VK_VSFTPD_PASSWORD}"
    VK_SSHD_DIR="${dialogs_VK_SSHD_DIR}" VK_SSHD_USER="${dialogs_VK_SSHD_USER}"
    VK_SSHD_PASSWORD="${dialogs_VK_SSHD_PASSWORD}" VK_SSHD_PASSPHRASE="${dialogs_VK_SSHD_PASSPHRASE}")
set(destination_dialog_templates CredentialsDlg.rc CredentialsDlgIds.h RemoteFolderDlg.rc RemoteFolderDlgIds.h
                                 SftpAuthDlg.rc SftpAuthDlgIds.h FtpHostInfoDlg.rc FtpHostInfoDlgIds.h
                                 LanHostInfoDlg.rc LanHostInfoDlgIds.h SftpHostInfoDlg.rc SftpHostInfoDlgIds.h)
list(TRANSFORM destination_dialog_templates PREPEND "${PROJECT_SOURCE_DIR}/gui/wizard/")
set_source_files_properties(DestinationDialogs.rc PROPERTIES OBJECT_DEPENDS
    "${destination_dialog_templates};${vk_wizard_test_images};${vk_wizard_small_icons}")
