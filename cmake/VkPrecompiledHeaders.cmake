# Every source of the project parses the same system and library headers (windows.h; GoogleTest,
# GoogleMock and the standard library in the tests), which costs more than most sources' own
# code: they are compiled once per kind of target and reused by every target of that kind. The
# product's targets share one set, the tests (built with their own flags) another.
#
# The sets begin with winsock2.h, which must come before windows.h wherever both are used. The
# product's set leaves the standard library out: optimised code inlined from a precompiled
# standard header loses its system-header mark, and GCC's false array-bounds warnings in it
# would then fail the build.
set(VK_PRODUCT_HEADERS <winsock2.h> <windows.h>)
set(VK_TEST_HEADERS ${VK_PRODUCT_HEADERS} <algorithm> <functional> <map> <memory> <string> <vector> <gtest/gtest.h>
                    <gmock/gmock.h>)

# vk_add_precompiled_headers(NAME HEADERS...): the target NAME that compiles HEADERS for the
# targets of the calling folder's flags.
function(vk_add_precompiled_headers NAME)
    add_library(${NAME} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/Empty.cpp)
    foreach(header IN LISTS ARGN)
        target_precompile_headers(${NAME} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
endfunction()

# vk_reuse_precompiled_headers(FOLDER PCH [LINKING library] [EXCEPT folder...]): every C++ target
# defined in FOLDER and below reuses PCH, except those in the EXCEPT folders; with LINKING, only
# the targets that link that library (whose headers the set holds).
function(vk_reuse_precompiled_headers FOLDER PCH)
    cmake_parse_arguments(R "" "LINKING" "EXCEPT" ${ARGN})
    if(FOLDER IN_LIST R_EXCEPT)
        return()
    endif()
    get_property(targets DIRECTORY ${FOLDER} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target STREQUAL PCH OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        if(R_LINKING)
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(NOT R_LINKING IN_LIST libraries)
                continue()
            endif()
        endif()
        get_target_property(sources ${target} SOURCES)
        # The sets are C++ only: a target that also compiles C (a type library's generated
        # interface code) keeps reading the headers.
        if(sources MATCHES "\\.cpp(;|$)" AND NOT sources MATCHES "\\.c(;|$)")
            target_precompile_headers(${target} REUSE_FROM ${PCH})
        endif()
    endforeach()
    get_property(folders DIRECTORY ${FOLDER} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        vk_reuse_precompiled_headers(${folder} ${PCH} LINKING ${R_LINKING} EXCEPT ${R_EXCEPT})
    endforeach()
endfunction()
