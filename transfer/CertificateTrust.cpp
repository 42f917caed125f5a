#include "transfer/CertificateTrust.h"

#include <algorithm>

namespace
{
std::string ValueName(const std::string& strHost, UINT nPort)
{
    std::string name = strHost;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)tolower(c); });
    return name + ":" + std::to_string(nPort);
}
}

const char* CCertificateTrust::KeyPath()
{
    return "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\TrustedCertificates";
}

bool CCertificateTrust::Get(const std::string& strHost, UINT nPort, std::string& strFingerprint)
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return false;
    char value[256] = {};
    DWORD type = 0, size = sizeof(value) - 1;
    LONG rc = RegQueryValueExA(hKey, ValueName(strHost, nPort).c_str(), NULL, &type, (BYTE*)value, &size);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return false;
    value[std::min<DWORD>(size, sizeof(value) - 1)] = 0;
    strFingerprint = value;
    return true;
}

bool CCertificateTrust::Set(const std::string& strHost, UINT nPort, const std::string& strFingerprint)
{
    HKEY hKey = NULL;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(), 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(hKey, ValueName(strHost, nPort).c_str(), 0, REG_SZ,
                             (const BYTE*)strFingerprint.c_str(), (DWORD)strFingerprint.size() + 1);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

bool CCertificateTrust::Forget(const std::string& strHost, UINT nPort)
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(), 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return true;
    LONG rc = RegDeleteValueA(hKey, ValueName(strHost, nPort).c_str());
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

CCertificateTrust::Verdict CCertificateTrust::Check(const std::string& strHost, UINT nPort,
                                                    const std::string& strFingerprint)
{
    std::string known;
    if (Get(strHost, nPort, known))
        return _stricmp(known.c_str(), strFingerprint.c_str()) == 0 ? Trusted : Changed;
    // A server whose fingerprint cannot be stored is still reached this once; it will be
    // treated as new again next time, which is the same as now.
    Set(strHost, nPort, strFingerprint);
    return FirstUse;
}
