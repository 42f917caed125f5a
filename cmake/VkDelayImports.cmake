# Libraries a program needs only for some commands are loaded at their first call instead of at
# the program's start, where each costs the user time before the first window shows.
#
#   vk_delay_imports(TARGET LIBRARIES crypt32 comdlg32 ...)
#
# makes a delay-load import library for each (dlltool --output-delaylib, from the functions that
# mingw's own import library names) in a folder that the target's link searches first, so every
# `-lcrypt32` of the target and of the libraries it links resolves to it. The program itself sets
# __pfnDliNotifyHook2 to load them from the system folder (gui/app/vk/DelayedImports.h).
#
# Run as a script (cmake -P) it writes one such library:
#   -DIMPORT_LIBRARY=<mingw's lib*.a> -DDLL=<name.dll> -DOUTPUT=<lib*.a> -DNM=<nm> -DDLLTOOL=<dlltool>
if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND ${NM} --defined-only -g ${IMPORT_LIBRARY}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} ${IMPORT_LIBRARY} failed")
    endif()
    # Functions have a thunk (T) beside their __imp_ pointer; data exports, which cannot be
    # loaded late, have only the pointer.
    string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
    set(exports)
    foreach(thunk IN LISTS thunks)
        string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${thunk}")
        list(APPEND exports "${name}")
    endforeach()
    list(REMOVE_DUPLICATES exports)
    list(JOIN exports "\n" export_lines)
    file(WRITE ${OUTPUT}.def "LIBRARY ${DLL}\nEXPORTS\n${export_lines}\n")
    execute_process(COMMAND ${DLLTOOL} --input-def ${OUTPUT}.def --dllname ${DLL} --output-delaylib ${OUTPUT}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${DLLTOOL} could not write ${OUTPUT}")
    endif()
    return()
endif()

find_program(VK_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
find_program(VK_NM x86_64-w64-mingw32-nm REQUIRED)
set(VK_DELAY_IMPORTS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vk_delay_imports TARGET)
    cmake_parse_arguments(D "" "" "LIBRARIES" ${ARGN})
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}-delayed)
    set(outputs)
    foreach(library IN LISTS D_LIBRARIES)
        find_library(VK_IMPORT_${library} NAMES lib${library}.a REQUIRED)
        set(output ${folder}/lib${library}.a)
        add_custom_command(
            OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${CMAKE_COMMAND} -DIMPORT_LIBRARY=${VK_IMPORT_${library}} -DDLL=${library}.dll
                    -DOUTPUT=${output} -DNM=${VK_NM} -DDLLTOOL=${VK_DLLTOOL} -P ${VK_DELAY_IMPORTS_SCRIPT}
            DEPENDS ${VK_IMPORT_${library}} ${VK_DELAY_IMPORTS_SCRIPT}
            COMMENT "Writing the delay-load import library of ${library}.dll"
            VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    # A library no longer delayed must not stay in the folder that the link searches first.
    file(GLOB left_over ${folder}/lib*.a)
    list(REMOVE_ITEM left_over ${outputs})
    if(left_over)
        file(REMOVE ${left_over})
    endif()
    add_custom_target(${TARGET}_delayed_imports DEPENDS ${outputs})
    add_dependencies(${TARGET} ${TARGET}_delayed_imports)
    target_link_directories(${TARGET} BEFORE PRIVATE ${folder})
    set_property(TARGET ${TARGET} APPEND PROPERTY LINK_DEPENDS ${outputs})
endfunction()
