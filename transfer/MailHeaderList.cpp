/*
 * Keeps header names and values in two vectors where one index belongs to one entry, so Add and
 * Remove change both together, and Remove takes its position from Find.
 */
#include "transfer/MailHeaderList.h"

#include <new>

bool CMailHeaderList::Add(const std::string& strName, const std::string& strValue)
{
    try
    {
        m_names.push_back(strName);
        try
        {
            m_values.push_back(strValue);
        }
        catch (const std::bad_alloc&)
        {
            m_names.pop_back();   // the two arrays stay parallel
            // Passed on so that the outer handler turns it into the false result.
            throw;
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool CMailHeaderList::Remove(const std::string& strName)
{
    int nIndex = Find(strName);
    if (nIndex < 0)
        return false;
    m_names.erase(m_names.begin() + nIndex);
    m_values.erase(m_values.begin() + nIndex);
    return true;
}

int CMailHeaderList::Find(const std::string& strName) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == strName)
            return (int)i;
    return -1;
}
