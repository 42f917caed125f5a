/*
 * Wraps one Win32 registry handle: opening or creating a key stores the handle, and the query,
 * write and enumeration calls then work on it until Close or the destructor releases it. Opening
 * again first gives up the handle held before. Query and enumeration results are gathered in
 * locals and handed to the caller only after the system reports success. DeleteTree needs no
 * object of its own: it opens a temporary one on each level and recurses through it.
 */
#include "foundation/RegistryKey.h"

namespace
{
// The system's limits for the names of keys and values, with the terminator.
const DWORD MAX_KEY_NAME = 256;
const DWORD MAX_VALUE_NAME = 16384;

LPCSTR ValueName(LPCSTR pszName)
{
    return pszName != nullptr && *pszName != '\0' ? pszName : nullptr;
}
}

LONG CRegistryKey::Open(HKEY hParent, LPCSTR pszPath, REGSAM access)
{
    // The old handle goes first, so hParent must not be the key this object holds.
    Close();
    HKEY hKey = nullptr;
    LONG nResult = ::RegOpenKeyExA(hParent, pszPath, 0, access, &hKey);
    if (nResult == ERROR_SUCCESS)
        m_hKey = hKey;
    return nResult;
}

LONG CRegistryKey::Create(HKEY hParent, LPCSTR pszPath, REGSAM access, bool* pbCreated)
{
    Close();
    HKEY hKey = nullptr;
    DWORD dwDisposition = 0;
    LONG nResult = ::RegCreateKeyExA(hParent, pszPath, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &hKey,
                                     &dwDisposition);
    if (nResult != ERROR_SUCCESS)
        return nResult;
    m_hKey = hKey;
    // Written on success alone, so a caller's preset survives a failure.
    if (pbCreated != nullptr)
        *pbCreated = dwDisposition == REG_CREATED_NEW_KEY;
    return nResult;
}

void CRegistryKey::Close()
{
    if (m_hKey != nullptr)
        ::RegCloseKey(m_hKey);
    // Clearing the handle makes a second Close, such as the one in the destructor, do nothing.
    m_hKey = nullptr;
}

LONG CRegistryKey::QueryValue(LPCSTR pszName, DWORD& dwType, std::vector<BYTE>& data) const
{
    std::vector<BYTE> buffer(256);
    DWORD dwReadType = 0;
    DWORD dwSize = (DWORD)buffer.size();
    LONG nResult;
    // The value may grow between the size report and the read: ask again until it fits.
    while ((nResult = ::RegQueryValueExA(m_hKey, ValueName(pszName), nullptr, &dwReadType, buffer.data(), &dwSize)) ==
           ERROR_MORE_DATA)
    {
        // On ERROR_MORE_DATA dwSize holds the needed size. A 300-byte value fails with 256, is
        // read into 301 bytes, and the final resize trims the buffer to the 300 reported.
        buffer.resize(dwSize + 1);
        dwSize = (DWORD)buffer.size();
    }
    if (nResult != ERROR_SUCCESS)
        return nResult;
    buffer.resize(dwSize);
    dwType = dwReadType;
    data.swap(buffer);
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryString(LPCSTR pszName, std::string& strText, DWORD* pdwType) const
{
    DWORD dwType = 0;
    std::vector<BYTE> data;
    LONG nResult = QueryValue(pszName, dwType, data);
    if (nResult != ERROR_SUCCESS)
        return nResult;
    if (dwType != REG_SZ && dwType != REG_EXPAND_SZ)
        return ERROR_UNSUPPORTED_TYPE;
    std::string strValue(data.begin(), data.end());
    // The registry doesn't guarantee a terminator: without one, find gives npos and the whole data
    // is taken. The bytes "ab\0cd" give "ab".
    strText = strValue.substr(0, strValue.find('\0'));
    if (pdwType != nullptr)
        *pdwType = dwType;
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryDword(LPCSTR pszName, DWORD& dwValue) const
{
    DWORD dwType = 0, dwRead = 0, dwSize = sizeof(dwRead);
    LONG nResult = ::RegQueryValueExA(m_hKey, ValueName(pszName), nullptr, &dwType, (BYTE*)&dwRead, &dwSize);
    // More than four bytes cannot be a DWORD, so the caller sees a type mismatch rather than a
    // size error.
    if (nResult == ERROR_MORE_DATA)
        return ERROR_UNSUPPORTED_TYPE;
    if (nResult != ERROR_SUCCESS)
        return nResult;
    // A short string or binary value also fits into four bytes and reads without error, hence the
    // check of both type and size.
    if (dwType != REG_DWORD || dwSize != sizeof(dwRead))
        return ERROR_UNSUPPORTED_TYPE;
    dwValue = dwRead;
    return ERROR_SUCCESS;
}

LONG CRegistryKey::QueryValueCount(DWORD& dwCount) const
{
    DWORD dwValues = 0;
    LONG nResult = ::RegQueryInfoKeyA(m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwValues, nullptr,
                                      nullptr, nullptr, nullptr);
    if (nResult == ERROR_SUCCESS)
        dwCount = dwValues;
    return nResult;
}

LONG CRegistryKey::SetValue(LPCSTR pszName, DWORD dwType, const void* pData, DWORD dwSize)
{
    return ::RegSetValueExA(m_hKey, ValueName(pszName), 0, dwType, static_cast<const BYTE*>(pData), dwSize);
}

LONG CRegistryKey::SetString(LPCSTR pszName, LPCSTR pszText)
{
    std::string strText = pszText != nullptr ? pszText : "";
    // The stored size counts the terminator: "abc" takes 4 bytes, and a null text is stored as an
    // empty string of 1 byte.
    return SetValue(pszName, REG_SZ, strText.c_str(), (DWORD)strText.size() + 1);
}

LONG CRegistryKey::SetDword(LPCSTR pszName, DWORD dwValue)
{
    return SetValue(pszName, REG_DWORD, &dwValue, sizeof(dwValue));
}

LONG CRegistryKey::EnumKey(DWORD dwIndex, std::string& strName) const
{
    char szName[MAX_KEY_NAME];
    DWORD dwLength = sizeof(szName);
    LONG nResult = ::RegEnumKeyExA(m_hKey, dwIndex, szName, &dwLength, nullptr, nullptr, nullptr, nullptr);
    // dwLength goes in as the buffer size with the terminator and comes back as the length without
    // it.
    if (nResult == ERROR_SUCCESS)
        strName.assign(szName, dwLength);
    return nResult;
}

LONG CRegistryKey::EnumValue(DWORD dwIndex, std::string& strName, DWORD& dwType) const
{
    std::vector<char> name(MAX_VALUE_NAME);
    DWORD dwLength = (DWORD)name.size();
    DWORD dwReadType = 0;
    LONG nResult = ::RegEnumValueA(m_hKey, dwIndex, name.data(), &dwLength, nullptr, &dwReadType, nullptr, nullptr);
    if (nResult != ERROR_SUCCESS)
        return nResult;
    strName.assign(name.data(), dwLength);
    dwType = dwReadType;
    return ERROR_SUCCESS;
}

LONG CRegistryKey::DeleteValue(LPCSTR pszName)
{
    return ::RegDeleteValueA(m_hKey, ValueName(pszName));
}

LONG CRegistryKey::DeleteSubKey(LPCSTR pszName)
{
    return ::RegDeleteKeyA(m_hKey, pszName);
}

LONG CRegistryKey::DeleteTree(HKEY hParent, LPCSTR pszPath)
{
    {
        // The inner block closes this handle before the key itself is deleted below.
        CRegistryKey key;
        if (key.Open(hParent, pszPath, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE) == ERROR_SUCCESS)
        {
            std::string strSubKey;
            // Index 0 in each round, because a deletion moves the remaining sub-keys down.
            // Counting up would skip some: once the first of three is gone, index 1 is the former
            // third.
            while (key.EnumKey(0, strSubKey) == ERROR_SUCCESS)
            {
                if (DeleteTree(key, strSubKey.c_str()) != ERROR_SUCCESS)
                    break;
            }
        }
    }
    // Runs even if a sub-key was left; RegDeleteKeyA then refuses, and that error reaches the
    // caller.
    return ::RegDeleteKeyA(hParent, pszPath);
}
