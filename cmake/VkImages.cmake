# Icons and bitmaps are drawn at build time by resources/draw_images.py, so the sources keep no
# binary images.
#
#   vk_draw_images(VAR name.ico name.bmp ...)
#
# writes the named drawings into ${CMAKE_CURRENT_BINARY_DIR}/images and sets VAR to their paths
# (for RESOURCE_DEPENDS); a resource script names them as "images/name.ico".
find_package(Python3 COMPONENTS Interpreter REQUIRED)

function(vk_draw_images VAR)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/images)
    set(outputs)
    foreach(name IN LISTS ARGN)
        list(APPEND outputs ${folder}/${name})
    endforeach()
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/resources/draw_images.py ${folder} ${ARGN}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/draw_images.py
        COMMENT "Drawing ${ARGN}"
        VERBATIM)
    set(${VAR} ${outputs} PARENT_SCOPE)
endfunction()
