# The TLS engine is the one place that reaches OpenSSL for the FTP client.
target_link_libraries(vk_transfer PRIVATE OpenSSL::SSL OpenSSL::Crypto crypt32)
