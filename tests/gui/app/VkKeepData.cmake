# vk.exe's question whether to keep the data at the old place, with the real engine program and
# sets in local folders; the test writes the engine's settings file as a cut backup leaves it.
# Windows, the engine's names and the program's settings are the session's: one at a time.
vk_add_gtest(VkKeepDataTest
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/VkKeepData.cpp
             LIBS vk_mainwindow vk_app vk_ui_testing vk_engine vk_model vk_foundation ws2_32
             DEPENDS vk vke vkstop
             PROPERTIES RESOURCE_LOCK display)
target_include_directories(VkKeepDataTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
