/*
 * Holds a snapshot of one registry key's values, which Load refills and GetValues or the iterators
 * read; MakeValue joins the list's key with a value name and type.
 */
#include "model/RegistryValueList.h"

#include "foundation/RegistryKey.h"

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
    // Cleared before the key is opened, so a failed Load leaves an empty list and not the values
    // of an earlier call.
    m_values.clear();
    CRegistryKey key;
    if (key.Open(m_key.hRoot, m_key.strKey.c_str(), KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return -1;
    DWORD dwCount = 0;
    key.QueryValueCount(dwCount);
    for (DWORD dwIndex = 0; dwIndex < dwCount; ++dwIndex)
    {
        std::string strName;
        DWORD dwType = 0;
        if (key.EnumValue(dwIndex, strName, dwType) != ERROR_SUCCESS)
            continue;
        m_values[LowerCase(strName.c_str())] = MakeValue(strName.c_str(), dwType);
    }
    return (int)dwCount;
}

// False means only that the key did not open for querying: a key that exists but denies this
// access gives false too.
bool CRegistryValueList::KeyExists() const
{
    CRegistryKey key;
    return key.Open(m_key.hRoot, m_key.strKey.c_str(), KEY_QUERY_VALUE) == ERROR_SUCCESS;
}

LONG CRegistryValueList::DeleteKey() const
{
    return RegDeleteKeyTree(m_key.hRoot, m_key.strKey.c_str());
}

CRegistryValue CRegistryValueList::MakeValue(const char* pszValueName, DWORD dwType) const
{
    return CRegistryValue(RegValueInfo(m_key.hRoot, m_key.strKey.c_str(), pszValueName), dwType);
}
