#include "gui/app/LogLineParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const char kBannerPrefix[] = "#Software: ";

// The index of the digit that the field starts with, followed by a blank; -1 for anything else.
int ReadDigitField(const std::string& strLine, size_t nAt, int nLimit)
{
    if (nAt + 1 >= strLine.size() || strLine[nAt + 1] != ' ')
        return -1;
    int nValue = strLine[nAt] - '0';
    return nValue >= 0 && nValue < nLimit ? nValue : -1;
}

// Reads an unsigned decimal indent, bounded; false for no digits, other characters or an absurd value.
bool ReadIndent(const std::string& strField, unsigned& nIndent)
{
    if (strField.empty() || strField.size() > 9 || strField.find_first_not_of("0123456789") != std::string::npos)
        return false;
    nIndent = (unsigned)std::strtoul(strField.c_str(), nullptr, 10);
    return nIndent <= kMaxLogIndent;
}

// The text from the first to the last quote, which must end the line.
bool UnquoteLogText(const std::string& strQuoted, std::string& strText)
{
    if (strQuoted.size() < 2 || strQuoted.front() != '"' || strQuoted.back() != '"')
        return false;
    strText = strQuoted.substr(1, strQuoted.size() - 2);
    return true;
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
        if (strLine.compare(0, sizeof(kBannerPrefix) - 1, kBannerPrefix) != 0)
            return false;
        shown.strText = "----------- " + Cut(strLine.substr(sizeof(kBannerPrefix) - 1)) + " -----------";
        return true;
    }

    size_t nSpaces[4];
    size_t nFrom = 0;
    for (size_t& nSpace : nSpaces)
    {
        nSpace = strLine.find(' ', nFrom);
        if (nSpace == std::string::npos)
            return false;
        nFrom = nSpace + 1;
    }
    const int nKind = ReadDigitField(strLine, nSpaces[0] + 1, 3);
    const int nCategory = ReadDigitField(strLine, nSpaces[1] + 1, 10);
    if (nKind < 0 || nCategory < 0 || nSpaces[1] != nSpaces[0] + 2 || nSpaces[2] != nSpaces[1] + 2)
        return false;
    if (!ReadIndent(strLine.substr(nSpaces[2] + 1, nSpaces[3] - nSpaces[2] - 1), shown.nIndent) ||
        !UnquoteLogText(strLine.substr(nSpaces[3] + 1), shown.strText))
        return false;
    if (!IsLogLineAdmitted(nDetail, nKind, nCategory))
        return false;
    shown.strTime = Cut(strLine.substr(0, nSpaces[0]));
    shown.nColour = GetLogLineColour(nKind, nCategory);
    return true;
}

CLogLineParser::CLogLineParser(HANDLE hFile, int nDetail)
    : m_hFile(hFile), m_nDetail(nDetail), m_pBuffer(new (std::nothrow) char[kBufferSize + 1])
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
    if (m_runs.size() >= kMaxLogRuns)
        return false;
    std::string strLine;
    ShownLogLine shown;
    while (ReadLine(strLine))
    {
        if (!ParseLogLine(strLine, m_nDetail, shown))
            continue;
        m_strPending = shown.Format();
        m_nHandedOut = 0;
        AddRun((int)m_strPending.size(), shown.nColour);
        return true;
    }
    return false;
}

void CLogLineParser::AddRun(int nLength, int nColour)
{
    if (!m_runs.empty() && m_runs.back().nColour == nColour)
        m_runs.back().nLength += nLength;
    else
        m_runs.push_back(LogRun{nLength, nColour});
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
            // A zero or a lone CR would end or break the line inside the control and shift the colours.
            std::replace(strLine.begin(), strLine.end(), '\0', ' ');
            std::replace(strLine.begin(), strLine.end(), '\r', ' ');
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
    if (!::ReadFile(m_hFile, m_pBuffer.get() + m_nFilled, kBufferSize - m_nFilled, &nRead, nullptr))
    {
        m_dwError = ::GetLastError();
        return false;
    }
    m_nFilled += nRead;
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
