# Compiler and linker settings shared by every Vaultkeep target.

# ANSI Win32 throughout; Windows 7 is the oldest system the programs call into.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX STRICT)

add_compile_options(
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall>
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
)
option(VK_WARNINGS_AS_ERRORS "Fail the build on warnings in the project's own code" ON)
if(VK_WARNINGS_AS_ERRORS)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

# The programs carry their runtime inside: no libgcc, libstdc++ or winpthread DLLs beside them.
add_link_options(-static -static-libgcc -static-libstdc++)
# Sections on page boundaries in the file, so that a loader maps them as they are. With the
# linker's default of 512 bytes wine's loader reads every section into memory at start instead,
# the debugging information too.
add_link_options(-Wl,--file-alignment,0x1000)

include_directories(${PROJECT_SOURCE_DIR})

# Programs, libraries and test programs side by side, as they are installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
