#pragma once
// What the script and action tests share: a context with a real progress control and a log
// that keeps its lines.

#include "engine/BasicProgressControl.h"
#include "engine/ScriptContext.h"
#include "foundation/Log.h"

#include <string>
#include <vector>

// Its own namespace: the other recording logs of the tests share its name and a test program.
namespace ScriptLog
{
class CRecordingLog : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int, const char* pszText) override
    {
        lstLines.push_back((nKind == LOGGER_ERROR ? "E " : "I ") + std::string(pszText));
    }
    // Whether a line begins with the text.
    bool Has(const std::string& strStart) const
    {
        for (const std::string& strLine : lstLines)
            if (strLine.compare(0, strStart.size(), strStart) == 0)
                return true;
        return false;
    }

    std::vector<std::string> lstLines;
};
}
using ScriptLog::CRecordingLog;

struct CTestScriptContext : CScriptContext
{
    CTestScriptContext()
    {
        pProgressControl = &progress;
        pLog = &log;
    }

    CBasicProgressControl progress;
    CRecordingLog log;
};
