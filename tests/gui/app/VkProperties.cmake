# The Properties sheet of vk.exe with the real engine program and a set stored in a local folder:
# the pages changed as a user changes them, the next backup and a restore. The task panel's picture
# comes with the main view's resources, so that the pads laid out here match vk's. Windows, the
# engine's names and the program's settings are the session's: one at a time.
vk_add_gtest(VkPropertiesTest
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/VkProperties.cpp ${CMAKE_CURRENT_LIST_DIR}/VkMainView.rc
             LIBS vk_mainwindow vk_app vk_ui_testing vk_engine vk_model vk_foundation ws2_32
             DEPENDS vk vke vkstop
             PROPERTIES RESOURCE_LOCK display)
target_include_directories(VkPropertiesTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke ${CMAKE_CURRENT_BINARY_DIR})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VkMainView.rc PROPERTIES OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/gui/app/MainView.rc;${PROJECT_SOURCE_DIR}/gui/app/MainViewIds.h;${vk_main_view_images}")
