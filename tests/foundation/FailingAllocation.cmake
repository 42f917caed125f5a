# The container and lock tests make allocations fail: the program's operator new is replaced once.
target_sources(FoundationTests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FailingAllocation.cpp)
