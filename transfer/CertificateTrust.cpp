/*
 * Keeps one text per server in the registry and judges a certificate by it. Check drives the rest:
 * it reads the record through Get, compares, and on a first meeting stores one through Set.
 * Nothing is cached between calls, so each verdict rests on what the registry holds at that
 * moment.
 */
#include "transfer/CertificateTrust.h"
#include "foundation/RegistryKey.h"
#include "model/RegistryValue.h"

#include <algorithm>

namespace
{
const char* const Section = "Settings\\TrustedCertificates";

// The host is lower-cased so that its spelling cannot split a record: "FTP.Example.com" with port
// 21 becomes "ftp.example.com:21".
RegValueInfo ValueOf(const std::string& strHost, UINT nPort)
{
    std::string name = strHost;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)tolower(c); });
    name += ":" + std::to_string(nPort);
    return GetAppRegValue(Section, name.c_str());
}
}

bool CCertificateTrust::Get(const std::string& strHost, UINT nPort, std::string& strFingerprint)
{
    RegValueInfo value = ValueOf(strHost, nPort);
    // An empty value counts as no record, so Check treats that server as new.
    return RegReadString(value.hRoot, value.strKey.c_str(), value.strValueName.c_str(), strFingerprint) &&
           !strFingerprint.empty();
}

bool CCertificateTrust::Set(const std::string& strHost, UINT nPort, const std::string& strFingerprint)
{
    RegValueInfo value = ValueOf(strHost, nPort);
    return RegWriteString(value.hRoot, value.strKey.c_str(), value.strValueName.c_str(), strFingerprint.c_str());
}

bool CCertificateTrust::Forget(const std::string& strHost, UINT nPort)
{
    RegValueInfo value = ValueOf(strHost, nPort);
    CRegistryKey key;
    if (key.Open(value.hRoot, value.strKey.c_str(), KEY_SET_VALUE) != ERROR_SUCCESS)
        return true;
    LONG rc = key.DeleteValue(value.strValueName.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

const char* const CCertificateTrust::AuthorityRecord = "authority";

CCertificateTrust::Verdict CCertificateTrust::Check(const std::string& strHost, UINT nPort,
                                                    const std::string& strFingerprint, bool bAuthority)
{
    std::string known;
    if (Get(strHost, nPort, known))
    {
        // A stored fingerprint is not replaced by the authority record here; it stays as it was.
        if (bAuthority)
            return Trusted;
        // Once recorded as authority, a server cannot fall back to a fingerprint match.
        if (_stricmp(known.c_str(), AuthorityRecord) == 0)
            return Changed;
        return _stricmp(known.c_str(), strFingerprint.c_str()) == 0 ? Trusted : Changed;
    }
    const bool bStored = Set(strHost, nPort, bAuthority ? AuthorityRecord : strFingerprint.c_str());
    if (!bStored)
        return Unrecorded;
    return bAuthority ? Trusted : FirstUse;
}
