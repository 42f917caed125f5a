#pragma once
// The thin layer that every registry access goes through: raw functions that open and close
// their key, the record that names one value, and a value object with typed reads and writes.

#include <windows.h>

#include <string>

// Each opens and closes its key. A null value name means the key's default value.
// The string reader fails for anything but REG_SZ, the DWORD reader for anything but REG_DWORD.
bool RegReadString(HKEY hRoot, const char* pszKey, const char* pszValueName, std::string& strText);
bool RegWriteString(HKEY hRoot, const char* pszKey, const char* pszValueName, const char* pszText);
bool RegReadDword(HKEY hRoot, const char* pszKey, const char* pszValueName, DWORD& dwValue);
bool RegWriteDword(HKEY hRoot, const char* pszKey, const char* pszValueName, DWORD dwValue);
// Deletes the key with all its sub-keys and values; the result of the final delete (0: deleted).
LONG RegDeleteKeyTree(HKEY hRoot, const char* pszKey);

struct RegValueInfo
{
    RegValueInfo() : hRoot(HKEY_CURRENT_USER) {}
    RegValueInfo(HKEY hKeyRoot, const char* pszKey, const char* pszValueName) { Init(hKeyRoot, pszKey, pszValueName); }
    // A value of an application's key: SOFTWARE\<maker>\<product>[\<section>].
    RegValueInfo(HKEY hKeyRoot, const char* pszMaker, const char* pszProduct, const char* pszSection,
                 const char* pszValueName);

    // The key path is trimmed of blanks, "/" and "\" at both ends; a null name means the default value.
    void Init(HKEY hKeyRoot, const char* pszKey, const char* pszValueName);
    LONG DeleteKey() const;

    HKEY hRoot;
    std::string strKey;
    std::string strValueName;   // empty: the key's default value
};

// A value of HKEY_CURRENT_USER\SOFTWARE\Halvorix\Vaultkeep\<section>.
RegValueInfo GetAppRegValue(const char* pszSection, const char* pszValueName);

class CRegistryValue : public RegValueInfo
{
public:
    CRegistryValue() : dwType(0) {}
    explicit CRegistryValue(const RegValueInfo& info, DWORD dwValueType = 0) : RegValueInfo(info), dwType(dwValueType) {}

    bool SetString(const char* pszText);
    bool SetString(const std::string& strText) { return SetString(strText.c_str()); }
    // Empty when the value is missing, unreadable or not REG_SZ.
    std::string GetString() const;
    bool SetDword(DWORD dwValue);
    bool GetDword(DWORD& dwValue) const;
    // 0xFFFFFFFF when the value cannot be read, so a missing on/off flag reads as on.
    DWORD GetDword() const;

    CRegistryValue& operator=(DWORD dwValue);
    CRegistryValue& operator=(const std::string& strText);
    CRegistryValue& operator=(const char* pszText);
    operator std::string() const { return GetString(); }
    operator DWORD() const { return GetDword(); }

    // These report success whatever happened.
    bool WriteDword(DWORD dwValue);
    bool WriteString(const char* pszText);
    // The default when the value cannot be read; false then.
    bool ReadDword(DWORD& dwValue, DWORD dwDefault) const;
    // Missing values read as empty text; the default is for a read that throws.
    bool ReadString(std::string& strText, const char* pszDefault) const;

    DWORD dwType;   // the registry type when the value came from a listing, else 0

private:
    const char* Name() const { return strValueName.empty() ? nullptr : strValueName.c_str(); }
};
