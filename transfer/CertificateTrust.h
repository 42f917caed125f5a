#pragma once
// The fingerprints of server certificates that the user trusts, one per server and port, kept
// under the application's registry key in "Settings\TrustedCertificates" (value name
// "host:port", value the certificate's SHA-256 in hex). A certificate is remembered the first
// time its server is reached; to accept a server's new certificate the user deletes its value
// (or sets it to the new fingerprint). A server whose certificate chained to a root of the
// system and named it is remembered as such ("authority"): from then on its certificates must
// keep doing so, so that a man in the middle with a certificate of his own is not taken for a
// first connection.

#include <winsock2.h>
#include <windows.h>
#include <string>

class CCertificateTrust
{
public:
    // Unrecorded: accepted as a first use, but the trust store could not be written.
    enum Verdict { Trusted, FirstUse, Changed, Unrecorded };

    // The record of a server known by a certificate that a system root vouched for.
    static const char* const AuthorityRecord;

    // Judges a certificate by what is remembered for the server and remembers it when nothing
    // is yet. bAuthority: it chains to a system root and names the server.
    static Verdict Check(const std::string& strHost, UINT nPort, const std::string& strFingerprint,
                         bool bAuthority);

    static bool Get(const std::string& strHost, UINT nPort, std::string& strFingerprint);
    static bool Set(const std::string& strHost, UINT nPort, const std::string& strFingerprint);
    static bool Forget(const std::string& strHost, UINT nPort);
};
