/*
 * The constructor saves the value's type and raw bytes, and the destructor writes them back or
 * deletes the value if none was read. In between, SetText, SetDword and Remove act on the registry
 * alone and leave the saved state as it is, so one restore undoes any number of changes. Two
 * objects on the same value must end in reverse order of creation.
 */
#pragma once
// A registry value that a test replaces for a while (the command of a URL scheme, say): the
// value as it was comes back, or goes away again, when the object ends.

#include <windows.h>

#include <string>
#include <vector>

class CSavedRegistryValue
{
public:
    // A null value name is the key's default value.
    CSavedRegistryValue(HKEY hRoot, const std::string& strKey, const char* pszValueName)
        : m_hRoot(hRoot), m_strKey(strKey), m_strValueName(pszValueName ? pszValueName : "")
    {
        DWORD nSize = 0;
        // Without RRF_NOEXPAND a REG_EXPAND_SZ value would be read, and later restored, with its
        // %variables% already replaced.
        if (::RegGetValueA(m_hRoot, m_strKey.c_str(), Name(), RRF_RT_ANY | RRF_NOEXPAND, &m_dwType, nullptr, &nSize) == ERROR_SUCCESS)
        {
            m_data.resize(nSize);
            m_bExisted = ::RegGetValueA(m_hRoot, m_strKey.c_str(), Name(), RRF_RT_ANY | RRF_NOEXPAND, &m_dwType,
                                        m_data.data(), &nSize) == ERROR_SUCCESS;
            // The size query may allow for an extra terminating null, so the buffer is cut to what
            // the second call returned.
            m_data.resize(nSize);
        }
    }
    ~CSavedRegistryValue()
    {
        HKEY hKey = nullptr;
        if (m_bExisted)
        {
            // Creates the key again if the test deleted it meanwhile.
            if (::RegCreateKeyExA(m_hRoot, m_strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) == ERROR_SUCCESS)
            {
                ::RegSetValueExA(hKey, Name(), 0, m_dwType, m_data.data(), (DWORD)m_data.size());
                ::RegCloseKey(hKey);
            }
        }
        else if (::RegOpenKeyExA(m_hRoot, m_strKey.c_str(), 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
        {
            ::RegDeleteValueA(hKey, Name());
            ::RegCloseKey(hKey);
        }
    }
    CSavedRegistryValue(const CSavedRegistryValue&) = delete;
    CSavedRegistryValue& operator=(const CSavedRegistryValue&) = delete;

    bool SetText(const std::string& strText, DWORD dwType = REG_SZ) const
    {
        HKEY hKey = nullptr;
        if (::RegCreateKeyExA(m_hRoot, m_strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
            return false;
        // The size counts the terminating null: "abc" is stored as 4 bytes.
        const bool bSet = ::RegSetValueExA(hKey, Name(), 0, dwType, reinterpret_cast<const BYTE*>(strText.c_str()),
                                           (DWORD)strText.size() + 1) == ERROR_SUCCESS;
        ::RegCloseKey(hKey);
        return bSet;
    }
    bool SetDword(DWORD dwValue) const
    {
        HKEY hKey = nullptr;
        if (::RegCreateKeyExA(m_hRoot, m_strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
            return false;
        const bool bSet = ::RegSetValueExA(hKey, Name(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue)) == ERROR_SUCCESS;
        ::RegCloseKey(hKey);
        return bSet;
    }
    bool Remove() const
    {
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(m_hRoot, m_strKey.c_str(), 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
            return true;
        const LONG nResult = ::RegDeleteValueA(hKey, Name());
        ::RegCloseKey(hKey);
        // A value that was already absent counts as removed.
        return nResult == ERROR_SUCCESS || nResult == ERROR_FILE_NOT_FOUND;
    }

private:
    // An empty name stands for the default value, as the constructor turns a null name into "".
    const char* Name() const { return m_strValueName.empty() ? nullptr : m_strValueName.c_str(); }

    // Not closed here, so a root the caller opened must outlive this object.
    HKEY m_hRoot;
    std::string m_strKey;
    std::string m_strValueName;
    DWORD m_dwType = REG_SZ;
    std::vector<BYTE> m_data;
    bool m_bExisted = false;
};
