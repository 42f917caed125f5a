#include "model/RegistryValue.h"

#include "foundation/AppPaths.h"

#include <vector>

namespace
{
// Closes a key when it goes out of scope.
class CRegKey
{
public:
    CRegKey() : m_hKey(nullptr) {}
    ~CRegKey()
    {
        if (m_hKey != nullptr)
            ::RegCloseKey(m_hKey);
    }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    bool Open(HKEY hRoot, const char* pszKey, REGSAM access)
    {
        return ::RegOpenKeyExA(hRoot, pszKey, 0, access, &m_hKey) == ERROR_SUCCESS;
    }
    // Opens the key, or creates it when it cannot be opened.
    bool OpenOrCreate(HKEY hRoot, const char* pszKey)
    {
        return Open(hRoot, pszKey, KEY_SET_VALUE) ||
               ::RegCreateKeyExA(hRoot, pszKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &m_hKey, nullptr) ==
                   ERROR_SUCCESS;
    }
    operator HKEY() const { return m_hKey; }

private:
    HKEY m_hKey;
};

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
    CRegKey key;
    if (!key.Open(hRoot, pszKey, KEY_QUERY_VALUE))
        return false;
    std::vector<char> buffer(1024);
    DWORD dwType = 0;
    DWORD dwSize = (DWORD)buffer.size();
    LONG nResult;
    // The value may grow between the size query and the read: ask again until it fits.
    while ((nResult = ::RegQueryValueExA(key, pszValueName, nullptr, &dwType, (BYTE*)buffer.data(), &dwSize)) ==
           ERROR_MORE_DATA)
    {
        buffer.resize(dwSize + 1);
        dwSize = (DWORD)buffer.size();
    }
    if (nResult != ERROR_SUCCESS || dwType != REG_SZ)
        return false;
    std::string strValue(buffer.data(), dwSize);
    strText = strValue.substr(0, strValue.find('\0'));
    return true;
}

bool RegWriteString(HKEY hRoot, const char* pszKey, const char* pszValueName, const char* pszText)
{
    CRegKey key;
    if (!key.OpenOrCreate(hRoot, pszKey))
        return false;
    std::string strText = pszText != nullptr ? pszText : "";
    return ::RegSetValueExA(key, pszValueName, 0, REG_SZ, (const BYTE*)strText.c_str(), (DWORD)strText.size() + 1) ==
           ERROR_SUCCESS;
}

bool RegReadDword(HKEY hRoot, const char* pszKey, const char* pszValueName, DWORD& dwValue)
{
    CRegKey key;
    if (!key.Open(hRoot, pszKey, KEY_QUERY_VALUE))
        return false;
    DWORD dwType = 0, dwRead = 0, dwSize = sizeof(dwRead);
    if (::RegQueryValueExA(key, pszValueName, nullptr, &dwType, (BYTE*)&dwRead, &dwSize) != ERROR_SUCCESS ||
        dwType != REG_DWORD)
        return false;
    dwValue = dwRead;
    return true;
}

bool RegWriteDword(HKEY hRoot, const char* pszKey, const char* pszValueName, DWORD dwValue)
{
    CRegKey key;
    if (!key.OpenOrCreate(hRoot, pszKey))
        return false;
    return ::RegSetValueExA(key, pszValueName, 0, REG_DWORD, (const BYTE*)&dwValue, sizeof(dwValue)) == ERROR_SUCCESS;
}

LONG RegDeleteKeyTree(HKEY hRoot, const char* pszKey)
{
    {
        CRegKey key;
        if (key.Open(hRoot, pszKey, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE))
        {
            char szSubKey[4096];
            while (::RegEnumKeyA(key, 0, szSubKey, sizeof(szSubKey)) == ERROR_SUCCESS)
            {
                if (RegDeleteKeyTree(key, szSubKey) != ERROR_SUCCESS)
                    break;   // it would come back as number 0 for ever
            }
        }
    }
    return ::RegDeleteKeyA(hRoot, pszKey);
}

RegValueInfo::RegValueInfo(HKEY hKeyRoot, const char* pszMaker, const char* pszProduct, const char* pszSection,
                           const char* pszValueName)
{
    std::string strKey = "SOFTWARE\\" + Trim(pszMaker) + "\\" + Trim(pszProduct);
    std::string strSection = Trim(pszSection);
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
    return RegDeleteKeyTree(hRoot, strKey.c_str());
}

RegValueInfo GetAppRegValue(const char* pszSection, const char* pszValueName)
{
    return RegValueInfo(HKEY_CURRENT_USER, GetCompanyName(), GetProductName(), pszSection, pszValueName);
}

bool CRegistryValue::SetString(const char* pszText)
{
    return RegWriteString(hRoot, strKey.c_str(), Name(), pszText);
}

std::string CRegistryValue::GetString() const
{
    std::string strText;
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
    return GetDword(dwValue) ? dwValue : 0xFFFFFFFF;
}

CRegistryValue& CRegistryValue::operator=(DWORD dwValue)
{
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
