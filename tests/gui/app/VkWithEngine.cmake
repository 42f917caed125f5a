# vk.exe with the real engine program: the road of the user's program end to end. Both know only
# the channel's plain names, the engine's mutex and window class: one test at a time with the display.
add_executable(VkWithEngineTest ${CMAKE_CURRENT_LIST_DIR}/VkWithEngine.cpp)
target_link_libraries(VkWithEngineTest PRIVATE vk_app vk_model vk_foundation GTest::gtest_main)
target_include_directories(VkWithEngineTest PRIVATE ${PROJECT_SOURCE_DIR}/tests/engine/vke)
add_dependencies(VkWithEngineTest vk vke vkstop)
vk_add_gtest_runs(VkWithEngineTest
    PROPERTIES TIMEOUT ${VK_TEST_TIMEOUT} RESOURCE_GROUPS display:1)
