# The parts of the main view (log view, pane stack, task panel, info message), each in windows of
# the test's own on the display.
vk_add_gtest(VkMainViewPartsTest
    SOURCES LogViewWindow.cpp PaneStackWindow.cpp InfoMessageWindow.cpp TaskPanelWindow.cpp VkMainViewParts.rc
    LIBS vk_app vk_ui_testing
    PROPERTIES RESOURCE_LOCK display)
target_include_directories(VkMainViewPartsTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set(vk_main_view_parts_files
    LogView.rc LogViewIds.h InfoMessageDlg.rc InfoMessageDlgIds.h ../controls/HandCursor.rc ../controls/HandCursorIds.h
    ../controls/ControlsImages.rc ../controls/ControlsResource.h)
list(TRANSFORM vk_main_view_parts_files PREPEND "${PROJECT_SOURCE_DIR}/gui/app/")
set_source_files_properties(VkMainViewParts.rc PROPERTIES OBJECT_DEPENDS
    "${vk_main_view_parts_files};${vk_dialog_test_images};${vk_main_view_parts_images}")
