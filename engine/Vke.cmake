# The engine program has a folder of its own.
add_subdirectory(vke)
