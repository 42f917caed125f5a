# vk.exe's main view with the real engine program: the commands, the status path, the log pane and
# the Properties sheet as a user drives them. Windows, the engine's names and the program's settings
# are the session's: one at a time.
vk_draw_images(vk_main_view_images task_logo.bmp)
add_executable(VkMainViewTest ${CMAKE_CURRENT_LIST_DIR}/VkMainView.cpp ${CMAKE_CURRENT_LIST_DIR}/VkMainView.rc)
target_link_libraries(VkMainViewTest PRIVATE vk_mainwindow vk_app vk_ui_testing vk_model vk_foundation ws2_32 GTest::gtest_main)
target_include_directories(VkMainViewTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke ${CMAKE_CURRENT_BINARY_DIR})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VkMainView.rc PROPERTIES OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/gui/app/MainView.rc;${PROJECT_SOURCE_DIR}/gui/app/MainViewIds.h;${vk_main_view_images}")
# A set's post-backup command is the engine tests' program that holds until it is let go.
add_dependencies(VkMainViewTest vk vke vkstop CommandTestChild)
vk_add_gtest_runs(VkMainViewTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
