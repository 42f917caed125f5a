#pragma once
// Writes a log the way the engine does (a new log gets a fresh creation time), in pieces as the
// test chooses, while a reader holds the file open.

#include "engine/FileLog.h"
#include "foundation/FileStream.h"

#include <string>

class CLogTestWriter
{
public:
    explicit CLogTestWriter(const std::string& strPath) { m_nOpened = OpenLogFile(m_file, strPath, false); }
    bool IsOpen() const { return m_nOpened == ERR_OK; }
    bool Write(const std::string& strPiece)
    {
        Stream64::Size nWritten = 0;
        return m_file.Write(strPiece.data(), strPiece.size(), &nWritten) == ERR_OK && nWritten == strPiece.size();
    }

private:
    CFileStream m_file;
    ErrorID m_nOpened;
};

// A line of the engine's form at 10:00:ss.
inline std::string TestLogLine(const std::string& strText, int nKind = 0, int nCategory = 1, int nSecond = 1)
{
    char szTime[16];
    std::snprintf(szTime, sizeof(szTime), "10:00:%02d", nSecond);
    return std::string(szTime) + " " + std::to_string(nKind) + " " + std::to_string(nCategory) + " 0 \"" + strText +
           "\"\r\n";
}
