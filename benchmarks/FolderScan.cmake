# The platform's floor for a run that finds nothing changed: one listing of every folder.
add_executable(FolderScanBench ${CMAKE_CURRENT_LIST_DIR}/FolderScanBench.cpp)
