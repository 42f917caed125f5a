# The shared small icon list drawn into bitmaps at both display depths, and the backup-set view's
# up button showing its picture.
vk_add_gtest(VkSmallIconsTest
    SOURCES SmallIconsWindow.cpp VkSmallIcons.rc
    LIBS vk_app vk_ui_testing
    PROPERTIES RESOURCE_LOCK display)
target_include_directories(VkSmallIconsTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set(vk_small_icons_files SmallIconList.rc SmallIconListIds.h BackupSetView.rc BackupSetViewIds.h
                         ../controls/ControlsImages.rc ../controls/ControlsResource.h)
list(TRANSFORM vk_small_icons_files PREPEND "${PROJECT_SOURCE_DIR}/gui/app/")
set_source_files_properties(VkSmallIcons.rc PROPERTIES OBJECT_DEPENDS
    "${vk_small_icons_files};${vk_small_icons_images};${vk_main_view_parts_images}")
