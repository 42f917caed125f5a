#pragma once
// The fingerprints of server certificates that the user trusts, one per server and port, kept
// under the application's registry key in "Settings\TrustedCertificates" (value name
// "host:port", value the certificate's SHA-256 in hex). A certificate is remembered the first
// time its server is reached; to accept a server's new certificate the user deletes its value
// (or sets it to the new fingerprint).

#include <winsock2.h>
#include <windows.h>
#include <string>

class CCertificateTrust
{
public:
    enum Verdict { Trusted, FirstUse, Changed };

    // Compares with the remembered fingerprint and remembers it when there is none yet.
    static Verdict Check(const std::string& strHost, UINT nPort, const std::string& strFingerprint);

    static bool Get(const std::string& strHost, UINT nPort, std::string& strFingerprint);
    static bool Set(const std::string& strHost, UINT nPort, const std::string& strFingerprint);
    static bool Forget(const std::string& strHost, UINT nPort);
};
