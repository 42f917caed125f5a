# Test programs are GoogleTest executables run by ctest under wine64 (the cross emulator).
# scripts/test.sh prepares the wine prefix and starts its server before ctest runs.
enable_testing()
include(GoogleTest)

set(VK_TEST_TIMEOUT 300 CACHE STRING "Seconds one test case may run")

# vk_add_gtest(NAME SOURCES a.cpp ... LIBS lib ... [FIXTURES peer ...] [DEPENDS target ...]
#              [TIMEOUT seconds] [PROPERTIES name value ...])
# One test program; its cases are listed by ctest when the tests run.
function(vk_add_gtest NAME)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;DEPENDS;PROPERTIES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT ${VK_TEST_TIMEOUT})
    endif()
    add_executable(${NAME} ${T_SOURCES})
    target_link_libraries(${NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
    if(T_DEPENDS)
        add_dependencies(${NAME} ${T_DEPENDS})
    endif()
    set(props TIMEOUT ${T_TIMEOUT})
    if(T_FIXTURES)
        list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    list(APPEND props ${T_PROPERTIES})
    gtest_discover_tests(${NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ${props})
endfunction()

# vk_add_gtest_folder(LIBS lib ... [FIXTURES peer ...])
# Every *Test.cpp of the calling folder becomes a test program of its own, named after the file.
function(vk_add_gtest_folder)
    cmake_parse_arguments(T "" "" "LIBS;FIXTURES;DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME_WE)
        vk_add_gtest(${name} SOURCES ${source} LIBS ${T_LIBS} FIXTURES ${T_FIXTURES} DEPENDS ${T_DEPENDS})
    endforeach()
endfunction()

# Extra definitions of a test folder live in *.cmake files of their own beside the tests.
macro(vk_include_test_fragments)
    file(GLOB fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    foreach(fragment IN LISTS fragments)
        include(${fragment})
    endforeach()
endmacro()
