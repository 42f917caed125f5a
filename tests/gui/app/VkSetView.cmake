# vk.exe's backup-set view with the real engine program, driven and read from the test's process.
# Windows, the engine's names and the program's settings are the session's: one at a time.
add_executable(VkSetViewTest ${CMAKE_CURRENT_LIST_DIR}/VkSetView.cpp)
target_link_libraries(VkSetViewTest PRIVATE vk_app vk_ui_testing vk_model vk_foundation GTest::gtest_main)
target_include_directories(VkSetViewTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
add_dependencies(VkSetViewTest vk vke vkstop)
vk_add_gtest_runs(VkSetViewTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
