# Whole backups and restores through the engine program itself, driven over the channel.
add_executable(VkeBench ${CMAKE_CURRENT_LIST_DIR}/VkeBench.cpp)
target_link_libraries(VkeBench PRIVATE vk_app psapi)
add_dependencies(VkeBench vke vkstop)
