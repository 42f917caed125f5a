# OpenSSL 3, static, from scripts/deps/openssl.sh. Reached only by the TLS engine and the SFTP engine.
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL 3 REQUIRED)

# The static libraries call into these system DLLs; the imported targets must carry them,
# since nothing else tells the linker.
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY
    INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt gdi32 user32 advapi32)
