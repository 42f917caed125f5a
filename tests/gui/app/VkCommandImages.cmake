# The command pictures of vk.exe's own menus and task-panel links, read from the built program.
vk_add_gtest(VkCommandImagesTest
    SOURCES CommandImagesTable.cpp
    LIBS vk_mainwindow vk_ui_testing
    DEPENDS vk)
