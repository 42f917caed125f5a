#pragma once
// Owner of one open registry key. Every call returns the system's result (ERROR_SUCCESS is 0);
// after a failure the outputs keep what they held before the call, so a caller may preset a default.

#include <windows.h>

#include <string>
#include <vector>

class CRegistryKey
{
public:
    CRegistryKey() : m_hKey(nullptr) {}
    ~CRegistryKey() { Close(); }

    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Each closes the key held before; no key is held after a failure.
    LONG Open(HKEY hParent, LPCSTR pszPath, REGSAM access = KEY_READ);
    // Opens the key, or creates it with the missing keys on its path; *pbCreated says which.
    LONG Create(HKEY hParent, LPCSTR pszPath, REGSAM access = KEY_READ | KEY_WRITE, bool* pbCreated = nullptr);
    void Close();

    // A null or empty name means the key's default value.
    LONG QueryValue(LPCSTR pszName, DWORD& dwType, std::vector<BYTE>& data) const;
    // REG_SZ and REG_EXPAND_SZ (not expanded), cut at the first zero; other types give
    // ERROR_UNSUPPORTED_TYPE. pdwType, when given, receives the type on success.
    LONG QueryString(LPCSTR pszName, std::string& strText, DWORD* pdwType = nullptr) const;
    // REG_DWORD only; other types give ERROR_UNSUPPORTED_TYPE.
    LONG QueryDword(LPCSTR pszName, DWORD& dwValue) const;
    LONG QueryValueCount(DWORD& dwCount) const;

    LONG SetValue(LPCSTR pszName, DWORD dwType, const void* pData, DWORD dwSize);
    LONG SetString(LPCSTR pszName, LPCSTR pszText);
    LONG SetDword(LPCSTR pszName, DWORD dwValue);

    // The name of the sub-key or value at the index; ERROR_NO_MORE_ITEMS past the last.
    LONG EnumKey(DWORD dwIndex, std::string& strName) const;
    LONG EnumValue(DWORD dwIndex, std::string& strName, DWORD& dwType) const;

    LONG DeleteValue(LPCSTR pszName);
    // Deletes a sub-key that has no sub-keys of its own.
    LONG DeleteSubKey(LPCSTR pszName);
    // Deletes a sub-key with everything below it; the result of the last delete. Stops at the first
    // sub-key that cannot be deleted (it would come back as number 0 for ever).
    static LONG DeleteTree(HKEY hParent, LPCSTR pszPath);

    HKEY Get() const { return m_hKey; }
    operator HKEY() const { return m_hKey; }
    bool IsOpen() const { return m_hKey != nullptr; }

private:
    HKEY m_hKey;
};
