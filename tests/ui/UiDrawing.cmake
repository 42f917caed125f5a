# Drawing pieces of the class library for owner-drawn controls (no display of its own needed).
vk_add_gtest(UiDrawingTest PROGRAM UiTests SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiDrawingTest.cpp LIBS vk_ui_testing)
