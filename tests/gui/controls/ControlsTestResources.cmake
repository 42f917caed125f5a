# Menus, menu images and a toolbar in every test program's own resources (ControlsTest.rc), for
# the tests of the menus, context menus and bars.
vk_draw_images(vk_controls_program_test_images
    menu_images.bmp menu_images_disabled.bmp toolbar16_alpha.bmp toolbar16_alpha_disabled.bmp)
add_library(vk_controls_test_resources OBJECT ${CMAKE_CURRENT_LIST_DIR}/ControlsTest.rc)
target_include_directories(vk_controls_test_resources PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ControlsTest.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_CURRENT_LIST_DIR}/ControlsTestIds.h;${PROJECT_SOURCE_DIR}/gui/controls/EditMenu.rc;${PROJECT_SOURCE_DIR}/gui/controls/EditMenuIds.h;${vk_controls_program_test_images}")
# Resources reach a program only through its own link: the folder's program takes them.
target_link_libraries(GuiControlsTests PRIVATE vk_controls_test_resources)
