/*
 * Reads and writes single registry values as text or DWORD. RegValueInfo builds and trims the key
 * path, and CRegistryValue hands root, path and value name to the raw functions, which open the
 * key anew for each access. No handle is kept in between, so a value object may exist before its
 * key does. The assignment operators and the Read and Write methods are layers over the plain
 * getters and setters.
 */
#include "model/RegistryValue.h"

#include "foundation/AppPaths.h"
#include "foundation/RegistryKey.h"


namespace
{
std::string Trim(const char* pszText)
{
    std::string strText = pszText != nullptr ? pszText : "";
    const char* pszTrimmed = " /\\";
    size_t nFirst = strText.find_first_not_of(pszTrimmed);
    if (nFirst == std::string::npos)
        return std::string();
    return strText.substr(nFirst, strText.find_last_not_of(pszTrimmed) - nFirst + 1);
}
}

bool RegReadString(HKEY hRoot, const char* pszKey, const char* pszValueName, std::string& strText)
{
    CRegistryKey key;
    if (key.Open(hRoot, pszKey, KEY_QUERY_VALUE) != ERROR_SUCCESS)
        return false;
    DWORD dwType = 0;
    std::string strValue;
    // Another text type such as REG_EXPAND_SZ is refused too. The caller's strText is assigned
    // only after both tests, so a failure leaves it unchanged.
    if (key.QueryString(pszValueName, strValue, &dwType) != ERROR_SUCCESS || dwType != REG_SZ)
        return false;
    strText = strValue;
    return true;
}

namespace
{
// Opens the key, or creates it when it cannot be opened.
LONG OpenOrCreate(CRegistryKey& key, HKEY hRoot, const char* pszKey)
{
    LONG nResult = key.Open(hRoot, pszKey, KEY_SET_VALUE);
    // Tried after any failure to open, not just for a missing key; the caller then sees the result
    // of the creation.
    if (nResult != ERROR_SUCCESS)
        nResult = key.Create(hRoot, pszKey, KEY_SET_VALUE);
    return nResult;
}
}

bool RegWriteString(HKEY hRoot, const char* pszKey, const char* pszValueName, const char* pszText)
{
    CRegistryKey key;
    return OpenOrCreate(key, hRoot, pszKey) == ERROR_SUCCESS && key.SetString(pszValueName, pszText) == ERROR_SUCCESS;
}

bool RegReadDword(HKEY hRoot, const char* pszKey, const char* pszValueName, DWORD& dwValue)
{
    CRegistryKey key;
    return key.Open(hRoot, pszKey, KEY_QUERY_VALUE) == ERROR_SUCCESS &&
           key.QueryDword(pszValueName, dwValue) == ERROR_SUCCESS;
}

bool RegWriteDword(HKEY hRoot, const char* pszKey, const char* pszValueName, DWORD dwValue)
{
    CRegistryKey key;
    return OpenOrCreate(key, hRoot, pszKey) == ERROR_SUCCESS && key.SetDword(pszValueName, dwValue) == ERROR_SUCCESS;
}

LONG RegDeleteKeyTree(HKEY hRoot, const char* pszKey)
{
    return CRegistryKey::DeleteTree(hRoot, pszKey);
}

RegValueInfo::RegValueInfo(HKEY hKeyRoot, const char* pszMaker, const char* pszProduct, const char* pszSection,
                           const char* pszValueName)
{
    std::string strKey = "SOFTWARE\\" + Trim(pszMaker) + "\\" + Trim(pszProduct);
    std::string strSection = Trim(pszSection);
    // Without a section the value lies directly in the product's key: "Maker" and "App" give
    // "SOFTWARE\Maker\App".
    if (!strSection.empty())
        strKey += "\\" + strSection;
    Init(hKeyRoot, strKey.c_str(), pszValueName);
}

void RegValueInfo::Init(HKEY hKeyRoot, const char* pszKey, const char* pszValueName)
{
    hRoot = hKeyRoot;
    strKey = Trim(pszKey);
    strValueName = pszValueName != nullptr ? pszValueName : "";
}

LONG RegValueInfo::DeleteKey() const
{
    // Removes the whole key with its other values and sub-keys, not just the value named by
    // strValueName.
    return RegDeleteKeyTree(hRoot, strKey.c_str());
}

RegValueInfo GetAppRegValue(const char* pszSection, const char* pszValueName)
{
    // A null or empty section selects the product's key itself.
    return RegValueInfo(HKEY_CURRENT_USER, GetCompanyName(), GetProductName(), pszSection, pszValueName);
}

bool CRegistryValue::SetString(const char* pszText)
{
    return RegWriteString(hRoot, strKey.c_str(), Name(), pszText);
}

std::string CRegistryValue::GetString() const
{
    std::string strText;
    // A failed read and a stored empty text look the same to the caller; RegReadString tells them
    // apart.
    if (!RegReadString(hRoot, strKey.c_str(), Name(), strText))
        return std::string();
    return strText;
}

bool CRegistryValue::SetDword(DWORD dwValue)
{
    return RegWriteDword(hRoot, strKey.c_str(), Name(), dwValue);
}

bool CRegistryValue::GetDword(DWORD& dwValue) const
{
    return RegReadDword(hRoot, strKey.c_str(), Name(), dwValue);
}

DWORD CRegistryValue::GetDword() const
{
    DWORD dwValue = 0xFFFFFFFF;
    // A stored 0xFFFFFFFF cannot be told from a failed read here; the overload with a reference
    // reports the difference.
    return GetDword(dwValue) ? dwValue : 0xFFFFFFFF;
}

CRegistryValue& CRegistryValue::operator=(DWORD dwValue)
{
    // Assigning writes to the registry at once and drops the result; the object itself does not
    // change. Callers that must know of a failure use SetDword.
    SetDword(dwValue);
    return *this;
}

CRegistryValue& CRegistryValue::operator=(const std::string& strText)
{
    SetString(strText);
    return *this;
}

CRegistryValue& CRegistryValue::operator=(const char* pszText)
{
    SetString(pszText);
    return *this;
}

bool CRegistryValue::WriteDword(DWORD dwValue)
{
    SetDword(dwValue);
    return true;
}

bool CRegistryValue::WriteString(const char* pszText)
{
    SetString(pszText);
    return true;
}

bool CRegistryValue::ReadDword(DWORD& dwValue, DWORD dwDefault) const
{
    if (GetDword(dwValue))
        return true;
    // Set after the failed read, so the default replaces whatever the attempt left in dwValue.
    dwValue = dwDefault;
    return false;
}

bool CRegistryValue::ReadString(std::string& strText, const char* pszDefault) const
{
    try
    {
        strText = GetString();
    }
    catch (...)
    {
        strText = pszDefault != nullptr ? pszDefault : "";
    }
    return true;
}
