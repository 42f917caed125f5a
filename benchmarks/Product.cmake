# A backup and a restore started from vk's windows against the same operations asked of the engine
# directly.
add_executable(ProductBench ${CMAKE_CURRENT_LIST_DIR}/ProductBench.cpp)
target_link_libraries(ProductBench PRIVATE vk_app vk_ui_testing)
add_dependencies(ProductBench vk vke vkstop)
