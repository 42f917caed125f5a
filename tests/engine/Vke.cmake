# The engine program's tests have a folder of their own.
add_subdirectory(vke)
