# vk.exe's main frame with the real engine program: the window, its bars, its placement and its
# end. Windows, the engine's names and the program's settings are the session's: one at a time.
add_executable(VkMainFrameTest ${CMAKE_CURRENT_LIST_DIR}/VkMainFrame.cpp)
target_link_libraries(VkMainFrameTest PRIVATE vk_app vk_ui_testing vk_model vk_foundation GTest::gtest_main)
target_include_directories(VkMainFrameTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
target_compile_definitions(VkMainFrameTest PRIVATE
    VK_DISPLAY_KEYS_SCRIPT="${PROJECT_SOURCE_DIR}/tests/ui/support/display_keys.py")
add_executable(FramedWindowStandIn WIN32 ${CMAKE_CURRENT_LIST_DIR}/FramedWindowStandIn.cpp)
add_dependencies(VkMainFrameTest vk vke vkstop CommandRecorder FramedWindowStandIn)
vk_add_gtest_runs(VkMainFrameTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
