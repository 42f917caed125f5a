# The restore pages against the real engine program and the FTP and SFTP servers that the
# transfer tests start (the engine program tests' fixture, which stands for both kinds of
# server): a program of its own with the wait dialog's template beside the wizard's.
foreach(setting IN ITEMS VK_VSFTPD_DIR VK_PROFTPD_DIR VK_VSFTPD_USER VK_VSFTPD_PASSWORD VK_SSHD_DIR VK_SSHD_USER
                         VK_SSHD_PASSWORD VK_SSHD_PASSPHRASE)
    get_directory_property(restore_${setting} DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer DEFINITION ${setting})
endforeach()
vk_add_gtest(RestoreWizardTest
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/RestoreWizard.cpp ${CMAKE_CURRENT_LIST_DIR}/RestoreWizard.rc
             LIBS vk_wizard vk_ui_testing
             DEPENDS vke vkstop ScriptedEngine
             FIXTURES vke-servers
             PROPERTIES RESOURCE_LOCK display)
target_include_directories(RestoreWizardTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(RestoreWizardTest PRIVATE
    VK_VSFTPD_DIR="${restore_VK_VSFTPD_DIR}" VK_PROFTPD_DIR="${restore_VK_PROFTPD_DIR}"
    VK_VSFTPD_USER="${restore_VK_VSFTPD_USER}" VK_VSFTPD_PASSWORD="${restore_VK_VSFTPD_PASSWORD}"
    VK_SSHD_DIR="${restore_VK_SSHD_DIR}" VK_SSHD_USER="${restore_VK_SSHD_USER}"
    VK_SSHD_PASSWORD="${restore_VK_SSHD_PASSWORD}" VK_SSHD_PASSPHRASE="${restore_VK_SSHD_PASSPHRASE}")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/RestoreWizard.rc PROPERTIES OBJECT_DEPENDS
    "${VK_WIZARD_TEMPLATES};${vk_wizard_test_images};${vk_wizard_small_icons};${PROJECT_SOURCE_DIR}/gui/app/WaitDlg.rc")
