#pragma once
// What the Simple MAPI stand-in (MapiStandIn.cpp) recorded beside itself in "MAPI32.DLL.txt".

#include "tests/support/FileContents.h"

#include <map>
#include <string>
#include <vector>

// The MAPI calls the stand-in in the folder recorded, each as its "name=value" lines.
inline std::vector<std::map<std::string, std::string>> ReadMapiCalls(const std::string& strFolder)
{
    std::vector<std::map<std::string, std::string>> calls(1);
    const std::string strRecord = ReadWholeFile(strFolder + "MAPI32.DLL.txt");
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strRecord.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
    {
        const std::string strLine = strRecord.substr(nStart, nEnd - nStart);
        if (strLine == "---")
            calls.emplace_back();
        else
            calls.back()[strLine.substr(0, strLine.find('='))] = strLine.substr(strLine.find('=') + 1);
    }
    calls.pop_back();
    return calls;
}
