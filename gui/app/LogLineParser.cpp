#include "gui/app/LogLineParser.h"

#include "gui/app/LogRtf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const char kBannerPrefix[] = "#Software: ";

// The index of the digit that the field starts with, followed by a blank; -1 for anything else.
int ReadDigitField(const char* pLine, size_t nLength, size_t nAt, int nLimit)
{
    if (nAt + 1 >= nLength || pLine[nAt + 1] != ' ')
        return -1;
    int nValue = pLine[nAt] - '0';
    return nValue >= 0 && nValue < nLimit ? nValue : -1;
}

// Reads an unsigned decimal indent, bounded; false for no digits, other characters or an absurd value.
bool ReadIndent(const char* pField, size_t nLength, unsigned& nIndent)
{
    if (nLength == 0 || nLength > 9)
        return false;
    nIndent = 0;
    for (size_t n = 0; n < nLength; ++n)
    {
        if (pField[n] < '0' || pField[n] > '9')
            return false;
        nIndent = nIndent * 10 + (unsigned)(pField[n] - '0');
    }
    return nIndent <= kMaxLogIndent;
}

// The fields of an entry line "T K C I "X"", found without copying the line.
struct LogEntryFields
{
    size_t nTimeEnd;
    int nKind;
    int nCategory;
    unsigned nIndent;
    size_t nTextStart;   // after the first quote
    size_t nTextEnd;     // at the last quote
};

// False for a line not of the entry form. The text runs from the first to the last quote, which
// must end the line.
bool SplitLogEntry(const char* pLine, size_t nLength, LogEntryFields& fields)
{
    size_t nSpaces[4];
    size_t nFrom = 0;
    for (size_t& nSpace : nSpaces)
    {
        const char* pSpace = static_cast<const char*>(std::memchr(pLine + nFrom, ' ', nLength - nFrom));
        if (pSpace == nullptr)
            return false;
        nSpace = (size_t)(pSpace - pLine);
        nFrom = nSpace + 1;
    }
    fields.nTimeEnd = nSpaces[0];
    fields.nKind = ReadDigitField(pLine, nLength, nSpaces[0] + 1, 3);
    fields.nCategory = ReadDigitField(pLine, nLength, nSpaces[1] + 1, 10);
    if (fields.nKind < 0 || fields.nCategory < 0 || nSpaces[1] != nSpaces[0] + 2 || nSpaces[2] != nSpaces[1] + 2)
        return false;
    if (!ReadIndent(pLine + nSpaces[2] + 1, nSpaces[3] - nSpaces[2] - 1, fields.nIndent))
        return false;
    fields.nTextStart = nSpaces[3] + 2;
    fields.nTextEnd = nLength - 1;
    return nLength - nSpaces[3] - 1 >= 2 && pLine[nSpaces[3] + 1] == '"' && pLine[nLength - 1] == '"';
}

bool IsBanner(const std::string& strLine)
{
    return strLine.compare(0, sizeof(kBannerPrefix) - 1, kBannerPrefix) == 0;
}

std::string Cut(const std::string& strText)
{
    return strText.size() > kMaxLogColumn ? strText.substr(0, kMaxLogColumn) : strText;
}
}   // namespace

std::string ShownLogLine::Format() const
{
    std::string strLine;
    if (!strTime.empty())
        strLine = strTime + "\t";
    strLine += "\t";
    strLine.append(2 * (size_t)nIndent, ' ');
    strLine += strText;
    strLine += "\r\n";
    return strLine;
}

bool IsLogLineAdmitted(int nDetail, int nKind, int nCategory)
{
    const bool bBasic = nKind == 2 || (nKind == 0 && (nCategory == 1 || nCategory == 2));
    switch (nDetail)
    {
    case kLogDetailBasic: return bBasic;
    case kLogDetailMedium: return bBasic || nKind == 1 || (nKind == 0 && nCategory == 3);
    default: return true;
    }
}

int GetLogLineColour(int nKind, int nCategory)
{
    if (nKind == 1 || nKind == 2)
        return nKind;
    static const int kByCategory[10] = {0, 4, 0, 0, 3, 3, 5, 6, 7, 8};
    return kByCategory[nCategory];
}

bool ParseLogLine(const std::string& strLine, int nDetail, ShownLogLine& shown)
{
    shown = ShownLogLine();
    if (!strLine.empty() && strLine[0] == '>')
        return true;
    if (!strLine.empty() && strLine[0] == '#')
    {
        if (!IsBanner(strLine))
            return false;
        shown.strText = "----------- " + Cut(strLine.substr(sizeof(kBannerPrefix) - 1)) + " -----------";
        return true;
    }
    LogEntryFields fields;
    if (!SplitLogEntry(strLine.data(), strLine.size(), fields) ||
        !IsLogLineAdmitted(nDetail, fields.nKind, fields.nCategory))
        return false;
    shown.strTime = Cut(strLine.substr(0, fields.nTimeEnd));
    shown.nIndent = fields.nIndent;
    shown.strText = strLine.substr(fields.nTextStart, fields.nTextEnd - fields.nTextStart);
    shown.nColour = GetLogLineColour(fields.nKind, fields.nCategory);
    return true;
}

bool IsLogLineShown(const std::string& strLine, int nDetail)
{
    if (!strLine.empty() && strLine[0] == '>')
        return true;
    if (!strLine.empty() && strLine[0] == '#')
        return IsBanner(strLine);
    LogEntryFields fields;
    return SplitLogEntry(strLine.data(), strLine.size(), fields) &&
           IsLogLineAdmitted(nDetail, fields.nKind, fields.nCategory);
}

void CleanLogLine(std::string& strLine)
{
    std::replace(strLine.begin(), strLine.end(), '\0', ' ');
    std::replace(strLine.begin(), strLine.end(), '\r', ' ');
}

CLogLineParser::CLogLineParser(HANDLE hFile, int nDetail, size_t nMaxLines)
    : m_hFile(hFile), m_nDetail(nDetail), m_nMaxLines(nMaxLines), m_pBuffer(new (std::nothrow) char[kBufferSize + 1])
{
    if (m_pBuffer)
        m_pBuffer[0] = 0;
    m_runs.reserve(kMaxLogRuns);
}

DWORD CALLBACK CLogLineParser::StreamCallback(DWORD_PTR dwCookie, LPBYTE pBuffer, LONG nRoom, LONG* pnDone)
{
    CLogLineParser* pParser = reinterpret_cast<CLogLineParser*>(dwCookie);
    *pnDone = pParser->Fill(reinterpret_cast<char*>(pBuffer), nRoom);
    return pParser->m_dwError;
}

LONG CLogLineParser::Fill(char* pBuffer, LONG nRoom)
{
    LONG nDone = 0;
    while (nDone < nRoom && NextShownLine())
    {
        const size_t nCount = std::min((size_t)(nRoom - nDone), m_strPending.size() - m_nHandedOut);
        std::memcpy(pBuffer + nDone, m_strPending.data() + m_nHandedOut, nCount);
        m_nHandedOut += nCount;
        nDone += (LONG)nCount;
    }
    return nDone;
}

bool CLogLineParser::NextShownLine()
{
    if (m_nHandedOut < m_strPending.size())
        return true;
    return TakeNextLine() || CloseRtf();
}

bool CLogLineParser::TakeNextLine()
{
    if (m_bRtfClosed)
        return false;
    if (m_runs.size() >= kMaxLogRuns || m_nTotalHandedOut >= kMaxLogPollBytes || m_nLines >= m_nMaxLines)
    {
        // A bound met at the very end of the log leaves nothing for a next poll.
        m_bCut = HasUnreadBytes();
        return false;
    }
    std::string strLine;
    ShownLogLine shown;
    while (ReadLine(strLine))
    {
        if (!ParseLogLine(strLine, m_nDetail, shown))
            continue;
        const std::string strText = shown.Format();
        m_nTotalHandedOut += strText.size();
        ++m_nLines;
        AddRun((int)strText.size(), shown.nColour);
        m_nHandedOut = 0;
        if (m_pRtfColours == nullptr)
        {
            m_strPending = strText;
            return true;
        }
        m_strPending.clear();
        if (!m_bRtfOpen)
            m_strPending = LogRtfHeader(m_pRtfColours, kLogAutoColour);
        m_bRtfOpen = true;
        AppendLogRtfLine(m_strPending, strText, shown.nColour, m_nRtfColour);
        return true;
    }
    return false;
}

bool CLogLineParser::CloseRtf()
{
    if (!m_bRtfOpen || m_bRtfClosed)
        return false;
    m_strPending = kLogRtfEnd;
    m_nHandedOut = 0;
    m_bRtfClosed = true;
    return true;
}

void CLogLineParser::AddRun(int nLength, int nColour)
{
    if (!m_runs.empty() && m_runs.back().nColour == nColour)
        m_runs.back().nLength += nLength;
    else
        m_runs.push_back(LogRun{nLength, nColour});
}

bool CLogLineParser::HasUnreadBytes() const
{
    if (m_nScan < m_nFilled)
        return true;
    if (m_bAtEnd || m_nReadLimit == 0)
        return false;
    LARGE_INTEGER nPosition = {}, nSize = {};
    const LARGE_INTEGER nHere = {};
    // A position that cannot be told counts as more to read: the next poll finds out.
    return !::SetFilePointerEx(m_hFile, nHere, &nPosition, FILE_CURRENT) || !::GetFileSizeEx(m_hFile, &nSize) ||
           nPosition.QuadPart < nSize.QuadPart;
}

bool CLogLineParser::ReadLine(std::string& strLine)
{
    if (!m_pBuffer)
        return false;
    for (;;)
    {
        char* pStart = m_pBuffer.get() + m_nScan;
        char* pEnd = static_cast<char*>(std::memchr(pStart, '\n', m_nFilled - m_nScan));
        if (pEnd != nullptr)
        {
            m_nScan = (DWORD)(pEnd - m_pBuffer.get()) + 1;
            if (m_bSkipToLineEnd)
            {
                m_bSkipToLineEnd = false;
                continue;
            }
            if (pEnd > pStart && pEnd[-1] == '\r')
                --pEnd;
            strLine.assign(pStart, pEnd);
            CleanLogLine(strLine);
            return true;
        }
        if (!Refill())
            return false;
    }
}

bool CLogLineParser::Refill()
{
    if (m_bAtEnd || m_dwError != 0)
        return false;
    if (m_nScan == 0 && m_nFilled == kBufferSize)
    {
        // A line longer than the buffer is no line of the engine's: drop it up to its end.
        m_nFilled = 0;
        m_bSkipToLineEnd = true;
    }
    std::memmove(m_pBuffer.get(), m_pBuffer.get() + m_nScan, m_nFilled - m_nScan);
    m_nFilled -= m_nScan;
    m_nScan = 0;
    DWORD nRead = 0;
    const DWORD nWanted = std::min(kBufferSize - m_nFilled, m_nReadLimit);
    if (!::ReadFile(m_hFile, m_pBuffer.get() + m_nFilled, nWanted, &nRead, nullptr))
    {
        m_dwError = ::GetLastError();
        return false;
    }
    m_nFilled += nRead;
    m_nReadLimit -= nRead;
    m_pBuffer[m_nFilled] = 0;
    m_bAtEnd = nRead == 0;
    return nRead != 0;
}

DWORD CLogLineParser::GiveBackUnread()
{
    const LONG nUnread = (LONG)(m_nFilled - m_nScan);
    if (nUnread == 0 || m_bSkipToLineEnd)
        return 0;
    m_nFilled = m_nScan;
    if (::SetFilePointer(m_hFile, -nUnread, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        return ::GetLastError();
    return 0;
}
