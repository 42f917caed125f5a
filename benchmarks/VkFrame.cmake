# vk's start to its frame's first complete paint against the class library's demo program, and vk
# and the engine left idle for the idle-cost measurement.
add_executable(VkFrameBench ${CMAKE_CURRENT_LIST_DIR}/VkFrameBench.cpp)
target_link_libraries(VkFrameBench PRIVATE vk_app vk_ui_testing psapi)
add_dependencies(VkFrameBench vk vke vkstop vkuidemo)
