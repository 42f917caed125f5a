#pragma once
// The messages that the SMTP test server (aiosmtpd, started by the fixture of the transfer tests)
// recorded, for the mail tests of the engine.

#include "foundation/FindHandle.h"
#include "tests/support/FileContents.h"

#include <string>

// build/peers/smtp/plain, found from build/bin where the test program is. The fixture writes the
// port there: wine does not pass variables named VK_* on to Windows programs.
inline std::string SmtpPeerFolder()
{
    char szPath[MAX_PATH];
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath = szPath;
    strPath.erase(strPath.find_last_of('\\'));
    strPath.erase(strPath.find_last_of('\\'));
    return strPath + "\\peers\\smtp\\plain";
}

// The recorded message that holds the marker; the server has written it before it answered.
inline std::string FindRecordedMail(const std::string& strMarker)
{
    const std::string strFolder = SmtpPeerFolder() + "\\mail\\";
    WIN32_FIND_DATAA found;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + "*.eml").c_str(), found); bFound; bFound = find.FindNext(found))
    {
        const std::string strData = ReadWholeFile(strFolder + found.cFileName);
        if (strData.find(strMarker) != std::string::npos)
            return strData;
    }
    return "";
}
