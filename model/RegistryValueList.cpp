#include "model/RegistryValueList.h"

namespace
{
// Value names compare without case in the system's code page, so the map does too.
std::string LowerCase(const char* pszText)
{
    std::string strText = pszText;
    if (!strText.empty())
        ::CharLowerBuffA(&strText[0], (DWORD)strText.size());
    return strText;
}
}

int CRegistryValueList::Load()
{
    m_values.clear();
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(m_key.hRoot, m_key.strKey.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return -1;
    DWORD dwCount = 0;
    if (::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwCount, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS)
        dwCount = 0;
    for (DWORD dwIndex = 0; dwIndex < dwCount; ++dwIndex)
    {
        char szName[260];
        DWORD dwNameLength = sizeof(szName);
        DWORD dwType = 0;
        if (::RegEnumValueA(hKey, dwIndex, szName, &dwNameLength, nullptr, &dwType, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        m_values[LowerCase(szName)] = MakeValue(szName, dwType);
    }
    ::RegCloseKey(hKey);
    return (int)dwCount;
}

bool CRegistryValueList::KeyExists() const
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(m_key.hRoot, m_key.strKey.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}

LONG CRegistryValueList::DeleteKey() const
{
    return RegDeleteKeyTree(m_key.hRoot, m_key.strKey.c_str());
}

CRegistryValue CRegistryValueList::MakeValue(const char* pszValueName, DWORD dwType) const
{
    return CRegistryValue(RegValueInfo(m_key.hRoot, m_key.strKey.c_str(), pszValueName), dwType);
}
