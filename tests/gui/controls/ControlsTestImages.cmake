# The bitmaps the controls load, in a resource library the tests set as their resource module.
vk_draw_images(vk_controls_test_images panelglyphs.bmp checkboxes.bmp sortarrows.bmp alphaprobe.bmp)
vk_add_dll(ControlsTestImages
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/images/ControlsTestImages.cpp
    DEF ${CMAKE_CURRENT_LIST_DIR}/images/ControlsTestImages.def
    RC ${CMAKE_CURRENT_LIST_DIR}/images/ControlsTestImages.rc
    RESOURCE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/images/ControlsTestImagesIds.h
                     ${PROJECT_SOURCE_DIR}/gui/controls/ControlsImages.rc
                     ${PROJECT_SOURCE_DIR}/gui/controls/ControlsResource.h
                     ${vk_controls_test_images})
target_include_directories(ControlsTestImages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/images)
