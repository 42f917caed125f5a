# The program tests run vk.exe itself, which knows only the channel's plain names and its one
# mutex, and shows its message boxes on the display: they take turns with every window test.
add_executable(VkProgramTest ${CMAKE_CURRENT_LIST_DIR}/VkProgram.cpp)
target_link_libraries(VkProgramTest PRIVATE vk_ui_testing vk_model vk_foundation GTest::gtest_main)
add_dependencies(VkProgramTest vk ScriptedEngine)
vk_add_gtest_runs(VkProgramTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
