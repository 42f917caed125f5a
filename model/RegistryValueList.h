#pragma once
// The values of one registry key, by lower-cased name.

#include "model/RegistryValue.h"

#include <map>
#include <string>

class CRegistryValueList
{
public:
    typedef std::map<std::string, CRegistryValue> ValueMap;

    // The key of the record is listed; its value name is not used.
    explicit CRegistryValueList(const RegValueInfo& key) : m_key(key) {}

    // -1 when the key cannot be opened, else the number of values of the key.
    int Load();
    bool KeyExists() const;
    LONG DeleteKey() const;
    CRegistryValue MakeValue(const char* pszValueName, DWORD dwType) const;

    // Keyed by the lower-cased name; each value keeps its name as the registry reports it.
    const ValueMap& GetValues() const { return m_values; }
    ValueMap::const_iterator begin() const { return m_values.begin(); }
    ValueMap::const_iterator end() const { return m_values.end(); }

private:
    RegValueInfo m_key;
    ValueMap m_values;
};
