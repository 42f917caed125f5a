# Programs and DLLs are added from an explicit list of their files: the entry point, the resource
# script, the manifest and the export list are named, never found by scanning a folder, so that an
# entry point can never slip into a library or a second program.
#
#   vk_add_program(NAME [WIN32] SOURCES a.cpp ... [RC x.rc] [MANIFEST x.manifest]
#                  [RESOURCE_DEPENDS file ...] [LIBS lib ...])
#   vk_add_dll(NAME SOURCES a.cpp ... DEF x.def [RC x.rc] [MANIFEST x.manifest]
#              [RESOURCE_DEPENDS file ...] [LIBS lib ...])
#
# The resource script includes the manifest itself (`1 RT_MANIFEST "x.manifest"` for a program,
# `2 RT_MANIFEST` for a DLL); naming it here makes a change of the manifest rebuild the resources.
# RESOURCE_DEPENDS lists further files the script pulls in (icons, bitmaps, dialogs, type
# libraries). The resource compiler sees the product version as VK_VERSION_* definitions.

function(vk_set_resource_options TARGET RC)
    cmake_parse_arguments(R "" "MANIFEST" "RESOURCE_DEPENDS" ${ARGN})
    set(depends ${R_RESOURCE_DEPENDS})
    if(R_MANIFEST)
        list(APPEND depends ${R_MANIFEST})
    endif()
    if(depends)
        # Relative names are the calling folder's files, not outputs of the build.
        list(TRANSFORM depends PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
        set_source_files_properties(${RC} PROPERTIES OBJECT_DEPENDS "${depends}")
    endif()
    target_include_directories(${TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(vk_add_program NAME)
    cmake_parse_arguments(P "WIN32" "RC;MANIFEST" "SOURCES;RESOURCE_DEPENDS;LIBS" ${ARGN})
    if(NOT P_SOURCES)
        message(FATAL_ERROR "vk_add_program(${NAME}): SOURCES names the entry point and its files")
    endif()
    set(win32)
    if(P_WIN32)
        set(win32 WIN32)
    endif()
    add_executable(${NAME} ${win32} ${P_SOURCES} ${P_RC})
    if(P_RC)
        vk_set_resource_options(${NAME} ${P_RC} MANIFEST ${P_MANIFEST} RESOURCE_DEPENDS ${P_RESOURCE_DEPENDS})
    endif()
    target_link_libraries(${NAME} PRIVATE ${P_LIBS})
    _vk_note_product_part(${NAME})
endfunction()

function(vk_add_dll NAME)
    cmake_parse_arguments(D "" "DEF;RC;MANIFEST" "SOURCES;RESOURCE_DEPENDS;LIBS" ${ARGN})
    if(NOT D_SOURCES OR NOT D_DEF)
        message(FATAL_ERROR "vk_add_dll(${NAME}): SOURCES and DEF name the DLL's files and exports")
    endif()
    add_library(${NAME} SHARED ${D_SOURCES} ${D_DEF} ${D_RC})
    # The file is named as Windows loads it ("Faultview.dll"), without the "lib" prefix.
    set_target_properties(${NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${NAME})
    if(D_RC)
        vk_set_resource_options(${NAME} ${D_RC} MANIFEST ${D_MANIFEST} RESOURCE_DEPENDS ${D_RESOURCE_DEPENDS})
    endif()
    target_link_libraries(${NAME} PRIVATE ${D_LIBS})
    _vk_note_product_part(${NAME})
endfunction()

# The product is every program and DLL outside tests/ and benchmarks/, with the files it carries
# (vk_product_extras): the target vk_product builds them alone, so that scripts/run.sh starts the
# product without building the tests first.
function(_vk_note_product_part NAME)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT folder MATCHES "^(tests|benchmarks)(/|$)")
        set_property(GLOBAL APPEND PROPERTY VK_PRODUCT_PARTS ${NAME})
    endif()
endfunction()

function(vk_product_extras)
    set_property(GLOBAL APPEND PROPERTY VK_PRODUCT_PARTS ${ARGN})
endfunction()

# Called at the end of the top CMakeLists.txt, when every part is known.
function(vk_add_product_target)
    get_property(parts GLOBAL PROPERTY VK_PRODUCT_PARTS)
    add_custom_target(vk_product DEPENDS ${parts})
endfunction()

# The product version, for the resource compiler's version blocks. windres hands its -D options to
# the preprocessor through a shell, so the quotes of the text carry one more level of escaping.
add_compile_options(
    "$<$<COMPILE_LANGUAGE:RC>:-DVK_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}>"
    "$<$<COMPILE_LANGUAGE:RC>:-DVK_VERSION_MINOR=${PROJECT_VERSION_MINOR}>"
    "$<$<COMPILE_LANGUAGE:RC>:-DVK_VERSION_PATCH=${PROJECT_VERSION_PATCH}>"
    "$<$<COMPILE_LANGUAGE:RC>:-DVK_VERSION_TEXT=\\\"${PROJECT_VERSION}\\\">")
