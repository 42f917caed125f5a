#pragma once
// A key of the test's own, HKEY_CURRENT_USER\Software\VaultkeepTest\<name>\<process id>, gone
// before and after the test, with text values: a registry item that a backup exports and a
// restore imports.

#include "tests/support/RegistryText.h"

#include <windows.h>

#include <string>

class CScratchRegistryKey
{
public:
    explicit CScratchRegistryKey(const std::string& strName)
        : m_strParent("Software\\VaultkeepTest\\" + strName),
          m_strSubKey(m_strParent + "\\" + std::to_string(::GetCurrentProcessId()))
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_strSubKey.c_str());
    }
    ~CScratchRegistryKey()
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_strSubKey.c_str());
        // These only go once no other test process has a key below them.
        ::RegDeleteKeyA(HKEY_CURRENT_USER, m_strParent.c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VaultkeepTest");
    }
    CScratchRegistryKey(const CScratchRegistryKey&) = delete;
    CScratchRegistryKey& operator=(const CScratchRegistryKey&) = delete;

    // The key path as a backup set names it.
    std::string Path() const { return "HKEY_CURRENT_USER\\" + m_strSubKey; }

    bool Set(const char* pszName, const std::string& strValue) const
    {
        HKEY hKey = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, m_strSubKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr) != ERROR_SUCCESS)
            return false;
        const LONG nResult =
            ::RegSetValueExA(hKey, pszName, 0, REG_SZ, (const BYTE*)strValue.c_str(), (DWORD)strValue.size() + 1);
        ::RegCloseKey(hKey);
        return nResult == ERROR_SUCCESS;
    }

    // The value's text, or "<missing>".
    std::string Get(const char* pszName) const { return ReadRegistryText(HKEY_CURRENT_USER, m_strSubKey, pszName); }

private:
    std::string m_strParent;
    std::string m_strSubKey;
};
