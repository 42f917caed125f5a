#include "gui/wizard/LoggedFailure.h"

#include "foundation/FileHandle.h"
#include "gui/app/LogLineParser.h"

#include <algorithm>

namespace
{
// The reason is among the last lines of the operation: a longer stretch of log is not read.
const LONGLONG kMaxReadBytes = 256 * 1024;
const char kReasonLabel[] = "Reason: ";

// The engine writes its log while the program reads it.
bool OpenLog(CFileHandle& file, const std::string& strPath)
{
    return file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr) == ERR_OK;
}

LONGLONG GetSize(HANDLE hFile)
{
    LARGE_INTEGER size = {};
    return ::GetFileSizeEx(hFile, &size) ? size.QuadPart : 0;
}
}   // namespace

void CLoggedFailure::Mark()
{
    CFileHandle file;
    m_nMark = OpenLog(file, m_strLogPath) ? GetSize(file) : 0;
}

std::string CLoggedFailure::ReadSinceMark() const
{
    CFileHandle file;
    if (!OpenLog(file, m_strLogPath))
        return std::string();
    const LONGLONG nSize = GetSize(file);
    LONGLONG nFrom = nSize < m_nMark ? 0 : m_nMark;
    nFrom = std::max(nFrom, nSize - kMaxReadBytes);
    LARGE_INTEGER position = {};
    position.QuadPart = nFrom;
    if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return std::string();
    std::string strText((size_t)(nSize - nFrom), '\0');
    DWORD nRead = 0;
    if (!strText.empty() && !::ReadFile(file, &strText[0], (DWORD)strText.size(), &nRead, nullptr))
        return std::string();
    strText.resize(nRead);
    return strText;
}

std::string CLoggedFailure::ReadReason() const
{
    const std::string strLogged = ReadSinceMark();
    std::string strError;
    for (size_t nStart = 0; nStart < strLogged.size();)
    {
        size_t nEnd = strLogged.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strLogged.size();
        std::string strLine = strLogged.substr(nStart, nEnd - nStart);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        std::string strText;
        if (ReadLoggedError(strLine, strText))
            strError = strText;
        nStart = nEnd + 1;
    }
    const size_t nReason = strError.rfind(kReasonLabel);
    return nReason == std::string::npos ? strError : strError.substr(nReason + sizeof(kReasonLabel) - 1);
}
