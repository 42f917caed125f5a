# The TLS trust tests make their own certificates and serve them with OpenSSL.
target_link_libraries(TlsTrustTest PRIVATE OpenSSL::SSL OpenSSL::Crypto)
