# SFTP tests run against OpenSSH servers of their own (sshd.sh), started once for all of them.
# Their programs live in sftp/ so that the folder's plain test list does not take them up
# without the servers.
set(VK_SSHD_DIR ${PROJECT_BINARY_DIR}/peers/sshd)
set(VK_SSHD_USER vksftp)
# Secrets of the throw-away test account only.
set(VK_SSHD_PASSWORD "Vk-sftp-Test-1")
set(VK_SSHD_PASSPHRASE "vk-key-phrase")

add_test(NAME sshd_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sshd.sh start
         ${VK_SSHD_DIR} ${VK_SSHD_USER} ${VK_SSHD_PASSWORD} ${VK_SSHD_PASSPHRASE})
set_tests_properties(sshd_start PROPERTIES FIXTURES_SETUP sshd)
add_test(NAME sshd_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sshd.sh stop ${VK_SSHD_DIR})
set_tests_properties(sshd_stop PROPERTIES FIXTURES_CLEANUP sshd)

file(GLOB vk_sftp_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sftp/*Test.cpp)
foreach(source IN LISTS vk_sftp_tests)
    get_filename_component(name ${source} NAME_WE)
    vk_add_gtest(${name} PROGRAM TransferSftpTests SOURCES ${source} LIBS vk_transfer FIXTURES sshd)
    target_compile_definitions(${name} PRIVATE
        VK_SSHD_DIR="${VK_SSHD_DIR}" VK_SSHD_USER="${VK_SSHD_USER}"
        VK_SSHD_PASSWORD="${VK_SSHD_PASSWORD}" VK_SSHD_PASSPHRASE="${VK_SSHD_PASSPHRASE}")
endforeach()
