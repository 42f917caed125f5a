#pragma once
// An ILog that keeps every line and separator, for tests that check what an operation logged.
// Transfers log from their own threads, so it guards its lines.

#include "foundation/CritSec.h"
#include "foundation/Log.h"

#include <string>
#include <vector>

class CRecordingLog : public ILog
{
public:
    struct Line
    {
        int nKind;
        int nCategory;
        std::string strText;
    };

    void Separator(int nFlags) override
    {
        CCritSecLock lock(m_lock);
        m_separators.push_back(nFlags);
    }
    void Write(int nKind, int nCategory, const char* pszText) override
    {
        CCritSecLock lock(m_lock);
        m_lines.push_back({nKind, nCategory, pszText != nullptr ? pszText : ""});
    }

    std::vector<Line> Lines()
    {
        CCritSecLock lock(m_lock);
        return m_lines;
    }
    std::vector<int> Separators()
    {
        CCritSecLock lock(m_lock);
        return m_separators;
    }
    // True when some line holds the text.
    bool Contains(const std::string& strPart)
    {
        CCritSecLock lock(m_lock);
        for (const Line& line : m_lines)
        {
            if (line.strText.find(strPart) != std::string::npos)
                return true;
        }
        return false;
    }

    // Every line with its kind and category, for the message of a failing check.
    std::string All()
    {
        std::string strAll;
        for (const Line& line : Lines())
            strAll += std::to_string(line.nKind) + " " + std::to_string(line.nCategory) + " " + line.strText + "\n";
        return strAll;
    }

private:
    CCritSec m_lock;
    std::vector<Line> m_lines;
    std::vector<int> m_separators;
};
