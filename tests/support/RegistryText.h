#pragma once
// What a test reads back from the registry: a text value, or whether a key is there.

#include <windows.h>

#include <string>

// The text of a value (null: the key's default value), or "<missing>".
inline std::string ReadRegistryText(HKEY hRoot, const std::string& strKey, const char* pszValue)
{
    char szData[2048] = "";
    DWORD nSize = sizeof(szData);
    if (::RegGetValueA(hRoot, strKey.c_str(), pszValue, RRF_RT_REG_SZ, nullptr, szData, &nSize) != ERROR_SUCCESS)
        return "<missing>";
    return szData;
}

inline bool RegistryKeyExists(HKEY hRoot, const std::string& strKey)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}
