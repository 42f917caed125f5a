#pragma once
// The extra header lines of a mail message, kept in the order they were added.

#include <string>
#include <vector>

class CMailHeaderList
{
public:
    // Appends one entry; false when memory runs out (nothing is added then).
    bool Add(const std::string& strName, const std::string& strValue);
    // Removes the first entry whose name matches exactly (case and length); the others keep their order.
    bool Remove(const std::string& strName);
    // Index of the first entry of that name, or -1.
    int Find(const std::string& strName) const;

    size_t GetCount() const { return m_names.size(); }
    const std::string& GetName(size_t nIndex) const { return m_names[nIndex]; }
    const std::string& GetValue(size_t nIndex) const { return m_values[nIndex]; }

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_values;
};
