# minizip (static, from scripts/deps/minizip.sh) over the static mingw zlib: the zip archives of
# the backup. Reached only by the engine's archive writer and reader.
find_path(VK_MINIZIP_INCLUDE_DIR minizip/zip.h)
find_library(VK_MINIZIP_LIBRARY NAMES libminizip.a)

if(VK_MINIZIP_INCLUDE_DIR AND VK_MINIZIP_LIBRARY)
    add_library(vk_minizip INTERFACE IMPORTED GLOBAL)
    target_include_directories(vk_minizip INTERFACE ${VK_MINIZIP_INCLUDE_DIR})
    target_link_libraries(vk_minizip INTERFACE ${VK_MINIZIP_LIBRARY} ZLIB::ZLIB)
    message(STATUS "minizip: ${VK_MINIZIP_LIBRARY}")
else()
    message(FATAL_ERROR "minizip not found: run scripts/deps/minizip.sh (scripts/build.sh does)")
endif()
