#include "gui/app/LogTail.h"

#include "gui/app/LogLineParser.h"

#include <algorithm>
#include <string>

namespace
{
const DWORD kBlockSize = 65536;

DWORD ReadBlock(HANDLE hFile, DWORD nOffset, DWORD nSize, std::string& strBlock)
{
    strBlock.resize(nSize);
    DWORD nRead = 0;
    if (::SetFilePointer(hFile, (LONG)nOffset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        return ::GetLastError();
    if (!::ReadFile(hFile, &strBlock[0], nSize, &nRead, nullptr))
        return ::GetLastError();
    strBlock.resize(nRead);
    return nRead == nSize ? 0 : ERROR_HANDLE_EOF;
}

// Whether the line [nBegin, nEnd) of strData (its LF at nEnd) is shown; strLine is scratch space.
bool IsShownAt(const std::string& strData, size_t nBegin, size_t nEnd, int nDetail, std::string& strLine)
{
    if (nEnd > nBegin && strData[nEnd - 1] == '\r')
        --nEnd;
    strLine.assign(strData, nBegin, nEnd - nBegin);
    CleanLogLine(strLine);
    return IsLogLineShown(strLine, nDetail);
}
}   // namespace

// Reads blocks from the end towards nFrom. The bytes after the log's last LF are a line still being
// written, which no count includes; the bytes before the first LF of a block belong to a line
// that begins in an earlier block: they are carried over and read with it.
DWORD FindLogTailStart(HANDLE hFile, DWORD nFrom, DWORD nEnd, int nDetail, size_t nLines, DWORD& nStart)
{
    nStart = nFrom;
    std::string strCarry;
    std::string strData;
    std::string strLine;
    size_t nFound = 0;
    for (DWORD nOffset = nEnd; nOffset > nFrom;)
    {
        const DWORD nSize = std::min(kBlockSize, nOffset - nFrom);
        nOffset -= nSize;
        if (DWORD dwError = ReadBlock(hFile, nOffset, nSize, strData))
            return dwError;
        // A line longer than the parser's buffer is never shown: its bytes need not be kept.
        if (strCarry.size() > kBlockSize)
            strCarry.erase(0, strCarry.size() - 1);
        strData += strCarry;
        size_t nLineEnd = strData.rfind('\n');
        if (nLineEnd == std::string::npos)
        {
            strCarry.swap(strData);
            continue;
        }
        for (;;)
        {
            const size_t nLF = nLineEnd == 0 ? std::string::npos : strData.rfind('\n', nLineEnd - 1);
            const size_t nBegin = nLF == std::string::npos ? 0 : nLF + 1;
            if (nLF == std::string::npos && nOffset > nFrom)
                break;   // the line begins in an earlier block
            if (IsShownAt(strData, nBegin, nLineEnd, nDetail, strLine) && ++nFound == nLines)
            {
                nStart = nOffset + (DWORD)nBegin;
                return 0;
            }
            if (nLF == std::string::npos)
                break;
            nLineEnd = nLF;
        }
        strCarry.assign(strData, 0, nLineEnd + 1);
    }
    return 0;
}
