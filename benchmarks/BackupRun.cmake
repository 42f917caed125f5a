# Whole backups into a local folder, against cp and the system's own CopyFileExA of the same tree.
add_executable(BackupRunBench ${CMAKE_CURRENT_LIST_DIR}/BackupRunBench.cpp)
target_link_libraries(BackupRunBench PRIVATE vk_engine psapi)
