# The e-mail report through the SMTP test server that the transfer tests start ("plain": AUTH
# LOGIN without TLS), with the account those tests define.
get_directory_property(vk_report_smtp_user DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer DEFINITION vk_smtp_user)
get_directory_property(vk_report_smtp_password DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/../transfer
                       DEFINITION vk_smtp_password)
vk_add_gtest(StatusReportMailTest PROGRAM EngineMailTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/mail/StatusReportMailTest.cpp
             LIBS vk_engine vk_model vk_foundation FIXTURES smtp)
target_compile_definitions(StatusReportMailTest PRIVATE
    VK_SMTP_TEST_USER="${vk_report_smtp_user}" VK_SMTP_TEST_PASSWORD="${vk_report_smtp_password}")
