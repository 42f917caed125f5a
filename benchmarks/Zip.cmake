# Speed of the zip and encrypt actions against Info-ZIP's zip and the raw cipher.
add_executable(ZipBench ${CMAKE_CURRENT_LIST_DIR}/ZipBench.cpp)
target_link_libraries(ZipBench PRIVATE vk_engine)
