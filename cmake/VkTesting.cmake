# Test programs are GoogleTest executables run by ctest under wine64 (the cross emulator).
# scripts/test.sh prepares the wine prefixes and displays before ctest runs.
#
# Linking is the dear part of a test build: a program links every static library it uses. So
# the tests of one folder, and the tests of a fragment that share peers and settings, are built
# into one program per group. Each test file stays a target of its own (an object library named
# after the file), so a fragment can still give it definitions, include folders, libraries and
# dependencies by that name. A ctest test runs one suite's cases, or a part of a long suite.
enable_testing()
set(VK_GTEST_RUNS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VkGtestRuns.cmake)
# Every run of a GoogleTest program goes through this runner (see VkGtestRuns.cmake). It starts
# once per test: Debian's interpreter first, which starts at once where a version manager's shim
# on the PATH takes a second or more.
find_program(VK_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VK_PYTHON3 python3 REQUIRED)
get_filename_component(VK_GTEST_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../scripts/gtest_run.py ABSOLUTE)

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
        "include([==[${VK_GTEST_RUNS_SCRIPT}]==])\n"
        "if(EXISTS [==[$<TARGET_FILE:${PROGRAM}>]==])\n"
        "  if(NOT EXISTS [==[${base}_runs.cmake]==] OR\n"
        "     NOT [==[${base}_runs.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${PROGRAM}>]==] OR\n"
        "     NOT [==[${base}_runs.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
        "     NOT [==[${base}_runs.cmake]==] IS_NEWER_THAN [==[${VK_GTEST_RUNS_SCRIPT}]==])\n"
        "    vk_gtest_runs(EXECUTABLE [==[$<TARGET_FILE:${PROGRAM}>]==]\n"
        "                  EXECUTOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==]\n"
        "                  RUNNER [==[${VK_PYTHON3}]==] [==[${VK_GTEST_RUNNER}]==]\n"
        "                  WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
        "                  SOURCE_DIR [==[${CMAKE_CURRENT_SOURCE_DIR}]==]\n"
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

function(_vk_folders_below OUT FOLDER)
    set(folders "${FOLDER}")
    get_property(children DIRECTORY "${FOLDER}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        _vk_folders_below(below "${child}")
        list(APPEND folders ${below})
    endforeach()
    set(${OUT} "${folders}" PARENT_SCOPE)
endfunction()

# Called at the end of the top CMakeLists.txt. CMake refuses a test name made twice in one folder
# only: a name of a plain ctest test (add_test in a CMake file) that another folder made too stops
# the configure step. ctest checks the names again when it lists the GoogleTest programs' runs, so
# that no run may take a plain test's name either.
function(vk_claim_plain_test_names)
    include(${VK_GTEST_RUNS_SCRIPT})
    set(content "include([==[${VK_GTEST_RUNS_SCRIPT}]==])\n")
    _vk_folders_below(folders "${PROJECT_SOURCE_DIR}")
    foreach(folder IN LISTS folders)
        get_property(tests DIRECTORY "${folder}" PROPERTY TESTS)
        if(tests)
            file(RELATIVE_PATH place "${PROJECT_SOURCE_DIR}" "${folder}")
            vk_claim_test_names("plain|${place}" ${tests})
            list(JOIN tests "]==] [==[" names)
            string(APPEND content "vk_claim_test_names([==[plain|${place}]==] [==[${names}]==])\n")
        endif()
    endforeach()
    file(WRITE "${PROJECT_BINARY_DIR}/vk_plain_test_names.cmake" "${content}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY TEST_INCLUDE_FILES
                 "${PROJECT_BINARY_DIR}/vk_plain_test_names.cmake")
endfunction()
