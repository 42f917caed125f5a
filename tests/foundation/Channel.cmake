# The two peer programs of the channel tests: each test starts the side it does not play itself.
foreach(peer IN ITEMS ChannelTestServer ChannelTestClient)
    add_executable(${peer} ${CMAKE_CURRENT_LIST_DIR}/${peer}.cpp)
    target_link_libraries(${peer} PRIVATE vk_foundation)
    target_include_directories(${peer} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endforeach()
add_dependencies(ChannelProcessTest ChannelTestServer ChannelTestClient)
