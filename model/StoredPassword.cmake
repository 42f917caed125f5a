target_link_libraries(vk_model PUBLIC crypt32)
