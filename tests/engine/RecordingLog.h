#pragma once
// A log that keeps its lines as "kind category text", for tests of what an operation logs.

#include "foundation/Log.h"

#include <string>
#include <vector>

// Its own namespace: the other recording logs of the tests share its name and a test program.
namespace LineLog
{
class CRecordingLog : public ILog
{
public:
    void Separator(int nFlags) override { lines.push_back("separator " + std::to_string(nFlags)); }
    void Write(int nKind, int nCategory, const char* pszText) override
    {
        lines.push_back(std::to_string(nKind) + " " + std::to_string(nCategory) + " " + pszText);
    }

    std::vector<std::string> lines;
};
}
using LineLog::CRecordingLog;
