# Test programs are GoogleTest executables run by ctest under wine64 (the cross emulator).
# scripts/test.sh prepares the wine prefixes and displays before ctest runs.
#
# Linking is the dear part of a test build: a program links every static library it uses. So
# the tests of one folder, and the tests of a fragment that share peers and settings, are built
# into one program per group. Each test file stays a target of its own (an object library named
# after the file), so a fragment can still give it definitions, include folders, libraries and
# dependencies by that name. A ctest test runs one suite's cases, or a part of a long suite.
enable_testing()

set(VK_TEST_TIMEOUT 300 CACHE STRING "Seconds one test case may run")
# A wine process costs most of a second to start: one ctest test runs several cases of a suite
# (1: each case is a ctest test "Suite.Case" of its own, to run one case by name).
set(VK_TEST_CASES_PER_RUN 8 CACHE STRING "GoogleTest cases of one suite that one ctest test runs")

# vk_add_gtest(NAME SOURCES a.cpp ... LIBS lib ... [PROGRAM program] [FIXTURES peer ...]
#              [DEPENDS target ...] [TIMEOUT seconds] [PROPERTIES name value ...])
# Without PROGRAM: one test program NAME. With PROGRAM: the sources are built as the object
# library NAME and linked into PROGRAM, which the first member creates; every member of one
# program gives it the same test settings (fixtures, time-out, properties), since they apply to
# all of its cases. Resource scripts and sources that members share stay in programs of their own.
function(vk_add_gtest NAME)
    cmake_parse_arguments(T "" "TIMEOUT;PROGRAM" "SOURCES;LIBS;FIXTURES;DEPENDS;PROPERTIES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT ${VK_TEST_TIMEOUT})
    endif()
    set(props TIMEOUT ${T_TIMEOUT})
    if(T_FIXTURES)
        list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    # A window test asks for the display: it gets one of the display slots, each a virtual
    # display with a wine prefix of its own (scripts/wine-run.sh), so window tests run side by side.
    string(REPLACE "RESOURCE_LOCK;display" "RESOURCE_GROUPS;display:1" properties "${T_PROPERTIES}")
    list(APPEND props ${properties})

    if(NOT T_PROGRAM)
        _vk_add_test_program(${NAME} "${props}")
        target_sources(${NAME} PRIVATE ${T_SOURCES})
        set(member ${NAME})
    else()
        add_library(${NAME} OBJECT ${T_SOURCES})
        target_link_libraries(${NAME} PRIVATE GTest::gtest GTest::gmock)
        if(TARGET ${T_PROGRAM})
            get_target_property(program_props ${T_PROGRAM} VK_TEST_SETTINGS)
            if(NOT program_props STREQUAL props)
                message(FATAL_ERROR "${NAME} asks for test settings (${props}) that differ from those of its "
                                    "program ${T_PROGRAM} (${program_props}): give it a program of its own")
            endif()
        else()
            _vk_add_test_program(${T_PROGRAM} "${props}")
        endif()
        target_link_libraries(${T_PROGRAM} PRIVATE ${NAME})
        set(member ${NAME})
    endif()
    target_link_libraries(${member} PRIVATE ${T_LIBS})
    if(T_DEPENDS)
        add_dependencies(${member} ${T_DEPENDS})
    endif()
endfunction()

function(_vk_add_test_program PROGRAM props)
    add_executable(${PROGRAM})
    target_link_libraries(${PROGRAM} PRIVATE GTest::gtest_main GTest::gmock)
    set_target_properties(${PROGRAM} PROPERTIES VK_TEST_SETTINGS "${props}")
    vk_add_gtest_runs(${PROGRAM} PROPERTIES ${props})
endfunction()

# vk_add_gtest_runs(PROGRAM PROPERTIES name value ...)
# The ctest tests of a GoogleTest program built by hand; TIMEOUT is the time-out of one case.
function(vk_add_gtest_runs PROGRAM)
    cmake_parse_arguments(T "" "" "PROPERTIES" ${ARGN})
    set(props "${T_PROPERTIES}")
    # The cases are listed when ctest starts, once per build of the program (cmake/VkGtestRuns.cmake).
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}")
    string(CONCAT content
        "if(EXISTS [==[$<TARGET_FILE:${PROGRAM}>]==])\n"
        "  if(NOT EXISTS [==[${base}_runs.cmake]==] OR\n"
        "     NOT [==[${base}_runs.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${PROGRAM}>]==] OR\n"
        "     NOT [==[${base}_runs.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
        "     NOT [==[${base}_runs.cmake]==] IS_NEWER_THAN [==[${PROJECT_SOURCE_DIR}/cmake/VkGtestRuns.cmake]==])\n"
        "    include([==[${PROJECT_SOURCE_DIR}/cmake/VkGtestRuns.cmake]==])\n"
        "    vk_gtest_runs(EXECUTABLE [==[$<TARGET_FILE:${PROGRAM}>]==]\n"
        "                  EXECUTOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==]\n"
        "                  WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
        "                  CASES_PER_RUN ${VK_TEST_CASES_PER_RUN}\n"
        "                  DISCOVERY_TIMEOUT 120\n"
        "                  CTEST_FILE [==[${base}_runs.cmake]==]\n"
        "                  PROPERTIES [==[${props}]==])\n"
        "  endif()\n"
        "  include([==[${base}_runs.cmake]==])\n"
        "else()\n"
        "  add_test(${PROGRAM}_NOT_BUILT ${PROGRAM}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# The program name of a test folder: tests/gui/app gives GuiAppTests.
function(_vk_folder_program_name OUT)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" ";" parts "${folder}")
    set(name "")
    foreach(part IN LISTS parts)
        string(SUBSTRING ${part} 0 1 first)
        string(SUBSTRING ${part} 1 -1 rest)
        string(TOUPPER ${first} first)
        string(APPEND name ${first}${rest})
    endforeach()
    set(${OUT} ${name}Tests PARENT_SCOPE)
endfunction()

# vk_add_gtest_folder(LIBS lib ... [FIXTURES peer ...] [DEPENDS target ...] [PROGRAM name]
#                     [PROPERTIES name value ...])
# Every *Test.cpp of the calling folder joins the folder's test program (FoundationTests for
# tests/foundation), as a target named after the file.
function(vk_add_gtest_folder)
    cmake_parse_arguments(T "" "PROGRAM" "LIBS;FIXTURES;DEPENDS;PROPERTIES" ${ARGN})
    if(NOT T_PROGRAM)
        _vk_folder_program_name(T_PROGRAM)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME_WE)
        vk_add_gtest(${name} PROGRAM ${T_PROGRAM} SOURCES ${source} LIBS ${T_LIBS} FIXTURES ${T_FIXTURES}
                     DEPENDS ${T_DEPENDS} PROPERTIES ${T_PROPERTIES})
    endforeach()
endfunction()

# Extra definitions of a test folder live in *.cmake files of their own beside the tests.
macro(vk_include_test_fragments)
    file(GLOB fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
    foreach(fragment IN LISTS fragments)
        include(${fragment})
    endforeach()
endmacro()
