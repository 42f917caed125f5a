# The menus of the built vk.exe, read from its resources and compared with a table of their items.
vk_add_gtest(VkMenusTest
    SOURCES VkMenus.cpp
    LIBS vk_foundation
    DEPENDS vk)
