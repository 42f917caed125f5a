# The backup-set view in the test's own windows against the real engine program, which the tests
# of the suite share. Its texts of times depend on the time zone and the locale, so both are
# pinned (Tokyo keeps no daylight-saving time); windows and the engine's names are the session's.
add_executable(VkBackupSetViewTest ${CMAKE_CURRENT_LIST_DIR}/BackupSetViewWindow.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/BackupSetItemsTable.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/VkBackupSetView.rc)
target_link_libraries(VkBackupSetViewTest PRIVATE vk_app vk_ui_testing vk_model vk_foundation ws2_32 GTest::gtest_main)
target_include_directories(VkBackupSetViewTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(VkBackupSetViewTest vke vkstop ScriptedEngine)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VkBackupSetView.rc PROPERTIES OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/gui/app/BackupSetView.rc;${PROJECT_SOURCE_DIR}/gui/app/BackupSetViewIds.h;${PROJECT_SOURCE_DIR}/gui/controls/ControlsImages.rc;${PROJECT_SOURCE_DIR}/gui/app/SmallIconList.rc;${vk_main_view_parts_images};${vk_small_icons_images}")
vk_add_gtest_runs(VkBackupSetViewTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT}
               RESOURCE_GROUPS display:1
               ENVIRONMENT TZ=Asia/Tokyo
               ENVIRONMENT_MODIFICATION LC_ALL=set:en_US.UTF-8)
