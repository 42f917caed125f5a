# The demo program that the window tests start: a program of the class library built like the
# product's programs, with its resource script, manifest and drawn icon.
vk_draw_images(vk_ui_demo_images vaultkeep.ico)
vk_add_program(vkuidemo WIN32
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo/DemoMain.cpp
    RC ${CMAKE_CURRENT_LIST_DIR}/demo/DemoProgram.rc
    MANIFEST ${CMAKE_CURRENT_LIST_DIR}/demo/DemoProgram.manifest
    RESOURCE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/demo/DemoProgramIds.h ${vk_ui_demo_images}
    LIBS vk_ui)
target_include_directories(vkuidemo PRIVATE ${CMAKE_CURRENT_LIST_DIR}/demo)

vk_add_gtest(UiProgramTest PROGRAM UiProgramTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiProgramTest.cpp LIBS vk_ui_testing
    DEPENDS vkuidemo PROPERTIES ${VK_UI_DISPLAY_TEST})
