# vk.exe's new-set wizard with the real engine program, driven from the test's process as a user
# goes through it. Windows, the engine's names and the program's settings are the session's: one
# at a time.
add_executable(VkNewSetTest ${CMAKE_CURRENT_LIST_DIR}/VkNewSet.cpp)
target_link_libraries(VkNewSetTest PRIVATE vk_app vk_ui_testing vk_model vk_foundation GTest::gtest_main)
target_include_directories(VkNewSetTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
add_dependencies(VkNewSetTest vk vke vkstop)
gtest_discover_tests(VkNewSetTest
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
