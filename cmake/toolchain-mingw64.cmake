# Cross-compiling for Windows x64 with the mingw-w64 compilers built on POSIX threads
# (std::thread and std::mutex need them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${VK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${VK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test programs run under wine's 64-bit loader; plain `wine` picks a 32-bit one here.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
