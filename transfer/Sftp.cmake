# The SFTP engine runs over libssh2 (cmake/deps/libssh2.cmake); nothing else here reaches it.
if(NOT TARGET vk_libssh2)
    message(FATAL_ERROR "libssh2 is missing: scripts/deps/libssh2.sh builds it")
endif()
target_link_libraries(vk_transfer PUBLIC vk_libssh2)
