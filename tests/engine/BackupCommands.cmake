# The program that the command tests start: it ends with a given code or runs until released.
add_executable(CommandTestChild ${CMAKE_CURRENT_LIST_DIR}/CommandTestChild.cpp)
add_dependencies(BackupCommandsTest CommandTestChild)
