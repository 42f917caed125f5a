# Type libraries are compiled from IDL with widl (Debian's mingw-w64-tools). The system's IDL files
# (oaidl.idl, ocidl.idl, ...) come with Debian's libwine-dev, and the standard OLE type library
# that a library block imports (importlib("stdole2.tlb")) with wine itself.
#
#   vk_add_type_library(VAR IDL x.idl)
#
# writes x.tlb (for the resource script: `1 TYPELIB "x.tlb"`), x.h (the interfaces for C++) and
# x_i.c (their identifiers) into ${CMAKE_CURRENT_BINARY_DIR} and sets VAR to the three paths; add
# the .c file to the DLL's sources and the .tlb to its RESOURCE_DEPENDS.
find_program(VK_WIDL x86_64-w64-mingw32-widl REQUIRED)

function(vk_add_type_library VAR)
    cmake_parse_arguments(T "" "IDL" "" ${ARGN})
    get_filename_component(name ${T_IDL} NAME_WE)
    get_filename_component(idl ${T_IDL} ABSOLUTE)
    set(out ${CMAKE_CURRENT_BINARY_DIR})
    set(options --win64 -I /usr/include/wine/wine/windows -L /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
    add_custom_command(
        OUTPUT ${out}/${name}.tlb ${out}/${name}.h ${out}/${name}_i.c
        COMMAND ${VK_WIDL} ${options} -t -o ${out}/${name}.tlb ${idl}
        COMMAND ${VK_WIDL} ${options} -h -o ${out}/${name}.h ${idl}
        COMMAND ${VK_WIDL} ${options} -u -o ${out}/${name}_i.c ${idl}
        DEPENDS ${idl}
        COMMENT "Compiling the type library ${name}"
        VERBATIM)
    set(${VAR} ${out}/${name}.tlb ${out}/${name}.h ${out}/${name}_i.c PARENT_SCOPE)
endfunction()
