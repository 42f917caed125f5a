/*
 * Finds the reason for a failed operation in the stretch of log written since a marked offset.
 * Mark or MarkAt must come before the operation starts; afterwards ReadReason or
 * ReadFirstNamedReason reads that stretch anew on each call, splits it into entries and picks an
 * error. Nothing is kept between calls but the path and the mark, and a log that cannot be opened
 * gives an empty reason.
 */
#include "gui/wizard/LoggedFailure.h"

#include "foundation/FileHandle.h"
#include "gui/app/LogLineParser.h"

#include <algorithm>

namespace
{
// The reason is among the last lines of the operation: a longer stretch of log is not read.
const LONGLONG kMaxReadBytes = 256 * 1024;
// Eight characters and the closing null, hence the "sizeof - 1" where the label is skipped.
const char kReasonLabel[] = "Reason: ";

// The engine writes its log while the program reads it.
bool OpenLog(CFileHandle& file, const std::string& strPath)
{
    // Sharing for delete lets the log be renamed or removed while it is open here.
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
    // With no log yet the mark is 0, so one created later is read from its start.
    m_nMark = OpenLog(file, m_strLogPath) ? GetSize(file) : 0;
}

std::string CLoggedFailure::ReadSinceMark() const
{
    CFileHandle file;
    if (!OpenLog(file, m_strLogPath))
        return std::string();
    const LONGLONG nSize = GetSize(file);
    // A log shorter than the mark was started anew: mark 1000 and size 400 read from 0.
    LONGLONG nFrom = nSize < m_nMark ? 0 : m_nMark;
    // Keeps only the tail: size 1000000 with mark 100000 starts at 737856, possibly inside a line.
    // For a small log the difference is negative and the mark stands.
    nFrom = std::max(nFrom, nSize - kMaxReadBytes);
    LARGE_INTEGER position = {};
    position.QuadPart = nFrom;
    if (!::SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return std::string();
    std::string strText((size_t)(nSize - nFrom), '\0');
    DWORD nRead = 0;
    if (!strText.empty() && !::ReadFile(file, &strText[0], (DWORD)strText.size(), &nRead, nullptr))
        return std::string();
    // Drops the unfilled end when fewer bytes were read than asked for.
    strText.resize(nRead);
    return strText;
}

std::vector<CLoggedFailure::LoggedLine> CLoggedFailure::ReadLinesSinceMark() const
{
    const std::string strLogged = ReadSinceMark();
    std::vector<LoggedLine> lines;
    for (size_t nStart = 0; nStart < strLogged.size();)
    {
        size_t nEnd = strLogged.find('\n', nStart);
        // A last line without a line feed still counts; nStart then passes the end and the loop
        // stops.
        if (nEnd == std::string::npos)
            nEnd = strLogged.size();
        std::string strLine = strLogged.substr(nStart, nEnd - nStart);
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        LoggedLine line = {false, std::string()};
        if (ReadLoggedEntry(strLine, line.strText, line.bError))
            lines.push_back(std::move(line));
        nStart = nEnd + 1;
    }
    return lines;
}

std::string CLoggedFailure::ReadReason() const
{
    std::string strError;
    // Each error overwrites the one before, so the last remains.
    for (const LoggedLine& line : ReadLinesSinceMark())
        if (line.bError)
            strError = line.strText;
    // The last label counts: "A. Reason: B. Reason: C" gives "C".
    const size_t nReason = strError.rfind(kReasonLabel);
    return nReason == std::string::npos ? strError : strError.substr(nReason + sizeof(kReasonLabel) - 1);
}

std::string CLoggedFailure::ReadFirstNamedReason(const std::string& strOpening) const
{
    const std::vector<LoggedLine> lines = ReadLinesSinceMark();
    auto it =
        std::find_if(lines.rbegin(), lines.rend(), [&](const LoggedLine& line) { return line.strText == strOpening; });
    // base() of a reverse iterator is the element after the match: an opening at index 2 starts
    // the search at 3. Without an opening all lines are searched.
    for (auto line = it == lines.rend() ? lines.begin() : it.base(); line != lines.end(); ++line)
    {
        const size_t nReason = line->strText.rfind(kReasonLabel);
        // An error whose label has nothing behind it is passed over.
        if (line->bError && nReason != std::string::npos && nReason + sizeof(kReasonLabel) - 1 < line->strText.size())
            return line->strText.substr(nReason + sizeof(kReasonLabel) - 1);
    }
    return std::string();
}
