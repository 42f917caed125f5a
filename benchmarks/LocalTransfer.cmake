# Uploads and downloads through the local-folder transfer engine, against a plain copy.
add_executable(LocalTransferBench ${CMAKE_CURRENT_LIST_DIR}/LocalTransferBench.cpp)
target_link_libraries(LocalTransferBench PRIVATE vk_transfer)
