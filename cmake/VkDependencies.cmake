# Third-party libraries. Each is reached from one place in the code; see the subsystem folders.

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

option(VK_BUILD_TESTS "Build the test programs" ON)
if(VK_BUILD_TESTS)
    find_package(GTest REQUIRED CONFIG)
endif()

# Optional dependencies found by their own cmake fragments (cmake/deps/*.cmake).
file(GLOB vk_dependency_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/deps/*.cmake)
foreach(fragment IN LISTS vk_dependency_fragments)
    include(${fragment})
endforeach()
