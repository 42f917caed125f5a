# The main frame made in the test's own process: its themed drawing rendered into bitmaps, the
# frame on the display in each state, and the help request of F1 and Help > Contents.
vk_draw_images(vk_main_frame_window_images vaultkeep.ico toolbar32_alpha.bmp toolbar32_alpha_disabled.bmp)
vk_add_gtest(MainFrameWindowTest
    SOURCES MainFrameWindow.cpp MainFrameWindow.rc
    LIBS vk_mainwindow vk_ui_testing
    PROPERTIES RESOURCE_LOCK display)
target_include_directories(MainFrameWindowTest PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
set_source_files_properties(MainFrameWindow.rc PROPERTIES OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/gui/app/MainFrame.rc;${PROJECT_SOURCE_DIR}/gui/app/MainFrameIds.h;${vk_main_frame_window_images}")
