# libssh2 (static, OpenSSL back end) from scripts/deps/libssh2.sh, for the SFTP engine.
# Found on its own rather than through libssh2's package files, which would look for OpenSSL
# again in their own way; the static libcrypto it was built against comes from the cache too.
# Found again at every configure: a cached path would keep an existing build folder on the
# library it found first after the dependency scripts moved on to a new build (a new cache key).
unset(VK_LIBSSH2_INCLUDE_DIR CACHE)
unset(VK_LIBSSH2_LIBRARY CACHE)
unset(VK_LIBSSH2_CRYPTO_LIBRARY CACHE)
find_path(VK_LIBSSH2_INCLUDE_DIR libssh2_sftp.h)
find_library(VK_LIBSSH2_LIBRARY NAMES libssh2.a)
find_library(VK_LIBSSH2_CRYPTO_LIBRARY NAMES libcrypto.a)

if(VK_LIBSSH2_INCLUDE_DIR AND VK_LIBSSH2_LIBRARY AND VK_LIBSSH2_CRYPTO_LIBRARY)
    add_library(vk_libssh2 INTERFACE IMPORTED GLOBAL)
    target_include_directories(vk_libssh2 INTERFACE ${VK_LIBSSH2_INCLUDE_DIR})
    target_link_libraries(vk_libssh2 INTERFACE ${VK_LIBSSH2_LIBRARY} ${VK_LIBSSH2_CRYPTO_LIBRARY}
                          ws2_32 crypt32 bcrypt gdi32 user32 advapi32)
    message(STATUS "libssh2: ${VK_LIBSSH2_LIBRARY}")
else()
    message(STATUS "libssh2 not found: SFTP is left out of the build")
endif()
