# The e-mail dialogs with the SMTP test server that the transfer tests start ("plain": AUTH LOGIN
# without TLS) and the account those tests define: a program of their own, which needs the server.
get_directory_property(vk_wizard_smtp_user DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer DEFINITION vk_smtp_user)
get_directory_property(vk_wizard_smtp_password DIRECTORY ${PROJECT_SOURCE_DIR}/tests/transfer
                       DEFINITION vk_smtp_password)
vk_add_gtest(EmailNotificationDialog PROGRAM GuiWizardMailTests
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/EmailNotificationDialog.cpp
             LIBS vk_wizard vk_ui_testing
             FIXTURES smtp
             PROPERTIES RESOURCE_LOCK display)
target_sources(GuiWizardMailTests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WizardTest.rc)
target_include_directories(GuiWizardMailTests PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(EmailNotificationDialog PRIVATE
    VK_SMTP_TEST_USER="${vk_wizard_smtp_user}" VK_SMTP_TEST_PASSWORD="${vk_wizard_smtp_password}")

# The whole sheet: a set built in the wizard, sent to the real engine and read back; its e-mail
# report's test message goes to the SMTP test server.
vk_add_gtest(WholeSheet PROGRAM GuiWizardMailTests
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/WholeSheet.cpp
             LIBS vk_wizard vk_ui_testing
             FIXTURES smtp
             DEPENDS vke vkstop
             PROPERTIES RESOURCE_LOCK display)
target_compile_definitions(WholeSheet PRIVATE
    VK_SMTP_TEST_USER="${vk_wizard_smtp_user}" VK_SMTP_TEST_PASSWORD="${vk_wizard_smtp_password}")
