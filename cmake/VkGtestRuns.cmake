# Run by ctest before it runs tests (see _vk_add_test_program in VkTesting.cmake): lists the
# cases of one GoogleTest program and writes the ctest tests that run them. Each wine process
# costs most of a second to start, so one ctest test runs up to CASES_PER_RUN cases of one suite:
# a suite of up to that many is the test "Suite", a longer one is split into even runs
# "Suite:1", "Suite:2", ... so that parallel slots stay busy. With CASES_PER_RUN 1 each case is
# the test "Suite.Case". A run's time-out is the per-case time-out times its number of cases.
# Each run goes through RUNNER (scripts/gtest_run.py), which fails it when the program did not
# print the end of each of its cases, or ended with an error after them.
# Cases named DISABLED_ (or of a suite so named) are not run; each is listed as a disabled test.
# A test name made twice, by two programs or by a program and a plain ctest test, stops ctest with
# both places named: ctest would take both, give the first the second's properties, and the
# results of one would hide the other's.

function(_vk_gtest_runs_command OUT)
    set(text "")
    foreach(word IN LISTS ARGN)
        string(APPEND text " [==[${word}]==]")
    endforeach()
    set(${OUT} "${text}" PARENT_SCOPE)
endfunction()

# The test properties with the time-out scaled to COUNT cases.
function(_vk_gtest_runs_properties OUT COUNT)
    set(result "")
    set(scale_next FALSE)
    foreach(item IN LISTS ARGN)
        if(scale_next)
            math(EXPR item "${item} * ${COUNT}")
            set(scale_next FALSE)
        elseif(item STREQUAL "TIMEOUT")
            set(scale_next TRUE)
        endif()
        list(APPEND result "${item}")
    endforeach()
    set(${OUT} "${result}" PARENT_SCOPE)
endfunction()

function(_vk_gtest_runs_add SCRIPT_VAR NAME FILTER COUNT DISABLED)
    set(script "${${SCRIPT_VAR}}")
    # The runner checks that the program printed the end of every case of the filter.
    _vk_gtest_runs_command(command ${_RUNNER} ${_EXECUTOR} ${_EXECUTABLE} "--gtest_filter=${FILTER}")
    string(APPEND script "add_test([==[${NAME}]==]${command})\n")
    _vk_gtest_runs_properties(properties ${COUNT} ${_PROPERTIES})
    # Without times of an earlier run, ctest starts the tests of most cases first.
    list(APPEND properties COST ${COUNT})
    # A run whose every case skipped is a skipped test (the runner's exit code 77); a run that
    # crashed after a skip is not.
    list(APPEND properties SKIP_RETURN_CODE 77)
    if(DISABLED)
        list(APPEND properties DISABLED TRUE)
    endif()
    _vk_gtest_runs_command(settings WORKING_DIRECTORY ${_WORKING_DIR} ${properties})
    string(APPEND script "set_tests_properties([==[${NAME}]==] PROPERTIES${settings})\n")
    set(${SCRIPT_VAR} "${script}" PARENT_SCOPE)
    set(_vk_suite_test_names ${_vk_suite_test_names} "${NAME}" PARENT_SCOPE)
endfunction()

# Adds the runs of one suite, given its runnable and disabled cases. Each disabled case stays
# listed as a disabled test "Suite.DISABLED_Case", so that no summary forgets it.
function(_vk_gtest_runs_of_suite SCRIPT_VAR SUITE CASES DISABLED_CASES)
    set(script "${${SCRIPT_VAR}}")
    set(_vk_suite_test_names "")
    foreach(case IN LISTS DISABLED_CASES)
        _vk_gtest_runs_add(script "${SUITE}.${case}" "${SUITE}.${case}" 1 TRUE)
    endforeach()
    list(LENGTH CASES count)
    if(count EQUAL 0)
        # Nothing but disabled cases.
    elseif(_CASES_PER_RUN EQUAL 1)
        foreach(case IN LISTS CASES)
            _vk_gtest_runs_add(script "${SUITE}.${case}" "${SUITE}.${case}" 1 FALSE)
        endforeach()
    elseif(count LESS_EQUAL _CASES_PER_RUN)
        # The cases by name, so that the runner knows each case the run must print.
        list(TRANSFORM CASES PREPEND "${SUITE}." OUTPUT_VARIABLE filter)
        list(JOIN filter ":" filter)
        _vk_gtest_runs_add(script "${SUITE}" "${filter}" ${count} FALSE)
    else()
        math(EXPR runs "(${count} + ${_CASES_PER_RUN} - 1) / ${_CASES_PER_RUN}")
        math(EXPR last_run "${runs} - 1")
        foreach(run RANGE ${last_run})
            math(EXPR begin "${run} * ${count} / ${runs}")
            math(EXPR end "(${run} + 1) * ${count} / ${runs} - 1")
            set(filter "")
            set(size 0)
            foreach(index RANGE ${begin} ${end})
                list(GET CASES ${index} case)
                list(APPEND filter "${SUITE}.${case}")
                math(EXPR size "${size} + 1")
            endforeach()
            list(JOIN filter ":" filter)
            math(EXPR number "${run} + 1")
            _vk_gtest_runs_add(script "${SUITE}:${number}" "${filter}" ${size} FALSE)
        endforeach()
    endif()
    get_filename_component(program "${_EXECUTABLE}" NAME_WE)
    _vk_gtest_runs_command(names "suite|${SUITE}|${program}|${_SOURCE_DIR}" ${_vk_suite_test_names})
    string(APPEND script "vk_claim_test_names(${names})\n")
    set(${SCRIPT_VAR} "${script}" PARENT_SCOPE)
endfunction()

# Where a test name comes from ("suite|SUITE|PROGRAM|SOURCE_FOLDER" or "plain|FOLDER"), in words.
function(_vk_test_name_place OUT PLACE)
    string(REPLACE "|" ";" parts "${PLACE}")
    list(GET parts 0 kind)
    list(GET parts 1 what)
    if(kind STREQUAL "plain")
        set(${OUT} "a ctest test added by the CMake files of ${what}" PARENT_SCOPE)
        return()
    endif()
    list(GET parts 2 program)
    list(GET parts 3 folder)
    set(files "")
    file(GLOB sources "${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" found REGEX "^ *(TEST|TEST_F|TEST_P|TYPED_TEST)\\( *${what} *,")
        if(found)
            list(APPEND files "${source}")
        endif()
    endforeach()
    list(JOIN files ", " files)
    set(${OUT} "the cases ${what}.* of the program ${program} (${files})" PARENT_SCOPE)
endfunction()

# Records the test names made at one PLACE (see _vk_test_name_place) and stops ctest when one of
# them was made before.
function(vk_claim_test_names PLACE)
    set(clashes "")
    foreach(name IN LISTS ARGN)
        get_property(other GLOBAL PROPERTY "VK_TEST_NAME_PLACE ${name}")
        if(other)
            _vk_test_name_place(first "${other}")
            _vk_test_name_place(second "${PLACE}")
            string(APPEND clashes "  \"${name}\": ${first}\n    and ${second}\n")
        endif()
        set_property(GLOBAL PROPERTY "VK_TEST_NAME_PLACE ${name}" "${PLACE}")
    endforeach()
    if(clashes)
        message(FATAL_ERROR "These ctest test names are made twice (ctest would merge their settings "
                            "and one test's result would hide the other's); rename one of each:\n${clashes}")
    endif()
endfunction()

function(vk_gtest_runs)
    cmake_parse_arguments("" "" "EXECUTABLE;WORKING_DIR;SOURCE_DIR;CASES_PER_RUN;CTEST_FILE;DISCOVERY_TIMEOUT"
                          "EXECUTOR;RUNNER;PROPERTIES" ${ARGN})
    # Under load a wine program now and then ends at start-up having printed nothing, whatever
    # its exit code, and a listing on a fresh prefix was seen cut off by a signal after its last
    # line: a listing without a single case, or one that did not end by itself, says nothing
    # about the program and is asked again. A program that still lists no case, or whose listing
    # still fails, fails the run by its name: its tests would otherwise vanish from it, and
    # nothing is written, so the next run asks again.
    get_filename_component(program "${_EXECUTABLE}" NAME)
    foreach(attempt RANGE 1 3)
        execute_process(COMMAND ${_EXECUTOR} "${_EXECUTABLE}" --gtest_list_tests
                        WORKING_DIRECTORY "${_WORKING_DIR}"
                        TIMEOUT ${_DISCOVERY_TIMEOUT}
                        OUTPUT_VARIABLE output
                        ERROR_VARIABLE errors
                        RESULT_VARIABLE result)
        # A case is a line that begins with two blanks, below its suite's line.
        if("\n${output}" MATCHES "\n  [^ #]" AND result EQUAL 0)
            break()
        endif()
        message(STATUS "Listing the tests of ${program} ended (${result}) with no case listed or "
                       "not by itself (try ${attempt} of 3)")
    endforeach()
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${program} (${_EXECUTABLE}) failed (${result}):\n"
                            "${output}\n${errors}")
    endif()
    if(NOT "\n${output}" MATCHES "\n  [^ #]")
        message(FATAL_ERROR "The test program ${program} (${_EXECUTABLE}) lists no test case; its "
                            "listing printed:\n${output}\n${errors}")
    endif()
    string(REPLACE ";" "\\;" output "${output}")
    string(REPLACE "\n" ";" lines "${output}")

    set(script "")
    set(suite "")
    set(cases "")
    set(disabled "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^  ([^ #]+)")
            set(case "${CMAKE_MATCH_1}")
            if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
                list(APPEND disabled "${case}")
            else()
                list(APPEND cases "${case}")
            endif()
        elseif(line MATCHES "^([^ #]+)\\.")
            if(suite)
                _vk_gtest_runs_of_suite(script "${suite}" "${cases}" "${disabled}")
            endif()
            set(suite "${CMAKE_MATCH_1}")
            set(cases "")
            set(disabled "")
        endif()
    endforeach()
    if(suite)
        _vk_gtest_runs_of_suite(script "${suite}" "${cases}" "${disabled}")
    endif()
    file(WRITE "${_CTEST_FILE}" "${script}")
endfunction()
