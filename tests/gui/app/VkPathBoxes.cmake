# vk.exe's boxes that hold a path or a folder, in its dialogs and wizards, with the real engine
# program: what a box shows of a long path while nobody edits it. Windows, the engine's names and
# the program's settings are the session's: one at a time.
add_executable(VkPathBoxesTest ${CMAKE_CURRENT_LIST_DIR}/VkPathBoxes.cpp)
target_link_libraries(VkPathBoxesTest PRIVATE vk_app vk_ui_testing vk_model vk_foundation GTest::gtest_main)
target_include_directories(VkPathBoxesTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
add_dependencies(VkPathBoxesTest vk vke vkstop)
vk_add_gtest_runs(VkPathBoxesTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
