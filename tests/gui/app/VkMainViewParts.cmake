# The parts of the main view (log view, pane stack, task panel, info message), each in windows of
# the test's own on the display.
vk_add_gtest(VkMainViewPartsTest
    SOURCES LogViewWindow.cpp VkMainViewParts.rc
    LIBS vk_app vk_ui_testing
    PROPERTIES RESOURCE_LOCK display)
set_source_files_properties(VkMainViewParts.rc PROPERTIES OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/gui/app/LogView.rc;${PROJECT_SOURCE_DIR}/gui/app/LogViewIds.h")
