# The SMTP test servers (aiosmtpd) started around the tests that need them: "plain" takes
# AUTH LOGIN without TLS, "starttls" demands STARTTLS before the login. Both record each
# message they accept under build/peers/smtp/<configuration>/mail.
set(vk_smtp_script ${CMAKE_CURRENT_SOURCE_DIR}/smtp/smtp_server.sh)
set(vk_smtp_folder ${PROJECT_BINARY_DIR}/peers/smtp)
set(vk_smtp_user "vk-mail-test")
set(vk_smtp_password "t3st:only/Secret")

foreach(config IN ITEMS plain starttls)
    if(config STREQUAL "plain")
        set(offset 50)
    else()
        set(offset 51)
    endif()
    add_test(NAME smtp_${config}_start
             COMMAND bash ${vk_smtp_script} start ${vk_smtp_folder}/${config} ${offset} ${config}
                     ${vk_smtp_user} ${vk_smtp_password})
    set_tests_properties(smtp_${config}_start PROPERTIES FIXTURES_SETUP smtp)
    add_test(NAME smtp_${config}_stop COMMAND bash ${vk_smtp_script} stop ${vk_smtp_folder}/${config})
    set_tests_properties(smtp_${config}_stop PROPERTIES FIXTURES_CLEANUP smtp)
endforeach()

vk_add_gtest(SmtpServerTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/smtp/SmtpServerTest.cpp
             LIBS vk_transfer FIXTURES smtp)
target_include_directories(SmtpServerTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(SmtpServerTest PRIVATE
    VK_SMTP_TEST_USER="${vk_smtp_user}" VK_SMTP_TEST_PASSWORD="${vk_smtp_password}")
