# The report of a whole backup through the SMTP test server that the transfer tests start.
get_directory_property(vk_backup_smtp_user DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer DEFINITION vk_smtp_user)
get_directory_property(vk_backup_smtp_password DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer
                       DEFINITION vk_smtp_password)
vk_add_gtest(BackupReportMailTest PROGRAM EngineMailTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail/BackupReportMailTest.cpp
             LIBS vk_engine vk_model vk_foundation FIXTURES smtp)
target_compile_definitions(BackupReportMailTest PRIVATE
    VK_SMTP_TEST_USER="${vk_backup_smtp_user}" VK_SMTP_TEST_PASSWORD="${vk_backup_smtp_password}")
