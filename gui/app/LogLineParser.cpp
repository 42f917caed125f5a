/*
 * Reads log lines from a file, filters and formats them, and hands the text out piecemeal to a
 * rich edit control. The control pulls: StreamCallback calls Fill, which asks NextShownLine for
 * text until the buffer is full, and that goes down through TakeNextLine and ReadLine to Refill,
 * the one place that reads the file. ParseLogLine decides whether a line shows, and Pend puts its
 * text into m_strPending and records its length and colour. A parser serves one poll, since its
 * end, error and closed states are not reset. GiveBackUnread belongs after the streaming, so that
 * the next poll starts at the first byte not taken.
 */
#include "gui/app/LogLineParser.h"

#include "gui/app/LogRtf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const char kBannerPrefix[] = "#Software: ";

// The position in these tables is the value of the digit. The blank belongs to the prefix, so a
// field of two digits such as "12 " matches none.
const char* const kKindPrefixes[] = {"0 ", "1 ", "2 "};
const char* const kCategoryPrefixes[] = {"0 ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 "};

// Reads an unsigned decimal indent, bounded; false for no digits, other characters or an absurd value.
bool ReadIndent(const char* pField, size_t nLength, unsigned& nIndent)
{
    // Nine digits give at most 999999999, which fits 32 bits, so the sum below cannot wrap round
    // before it is compared with the bound.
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
    LogKind nKind;
    int nCategory;
    unsigned nIndent;
    size_t nTextField;   // the quoted text, to the end of the line
};

// False for a line not of the entry form (the quoted text is looked at by UnquoteLogText).
bool SplitLogEntry(const char* pLine, size_t nLength, LogEntryFields& fields)
{
    size_t nSpaces[4];
    size_t nFrom = 0;
    for (size_t& nSpace : nSpaces)
    {
        // A blank at the very end makes nFrom equal to nLength; the next search then covers zero
        // bytes and finds nothing.
        const char* pSpace = static_cast<const char*>(std::memchr(pLine + nFrom, ' ', nLength - nFrom));
        if (pSpace == nullptr)
            return false;
        nSpace = (size_t)(pSpace - pLine);
        nFrom = nSpace + 1;
    }
    fields.nTimeEnd = nSpaces[0];
    const int nKind = MatchPrefix(pLine + nSpaces[0] + 1, nLength - nSpaces[0] - 1, kKindPrefixes, 3);
    fields.nCategory = MatchPrefix(pLine + nSpaces[1] + 1, nLength - nSpaces[1] - 1, kCategoryPrefixes, 10);
    if (nKind < 0 || fields.nCategory < 0 || nSpaces[1] != nSpaces[0] + 2 || nSpaces[2] != nSpaces[1] + 2)
        return false;
    fields.nKind = (LogKind)nKind;
    fields.nTextField = nSpaces[3] + 1;
    return ReadIndent(pLine + nSpaces[2] + 1, nSpaces[3] - nSpaces[2] - 1, fields.nIndent);
}

// An entry line whose fields and quoted text are both sound.
bool ReadLogEntry(const std::string& strLine, LogEntryFields& fields, std::string& strText)
{
    // The order matters: nTextField is set only once the split has got past its checks. It can
    // equal the line's length, and the empty field is then refused by UnquoteLogText.
    return SplitLogEntry(strLine.data(), strLine.size(), fields) &&
           UnquoteLogText(strLine.data() + fields.nTextField, strLine.size() - fields.nTextField, strText);
}

bool IsBanner(const std::string& strLine)
{
    // On a line shorter than the prefix, compare looks at what there is and reports a difference,
    // so no length test is needed.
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
    // Time "12:00", indent 2 and text "X" give 5 characters, two tabs, 4 blanks, 1 character and
    // CR LF: 14 in all, the length that Pend records for the run.
    strLine.append(2 * (size_t)nIndent, ' ');
    strLine += strText;
    strLine += "\r\n";
    return strLine;
}

bool LogFilterBasic(LogKind nKind, int nCategory)
{
    return nKind == LOGGER_ERROR || (nKind == LOGGER_INFO && (nCategory == 1 || nCategory == 2));
}

bool LogFilterMedium(LogKind nKind, int nCategory)
{
    // Builds on the Basic filter, so a higher level never hides a line that a lower one shows.
    return LogFilterBasic(nKind, nCategory) || nKind == LOGGER_WARNING || (nKind == LOGGER_INFO && nCategory == 3);
}

bool LogFilterFull(LogKind, int)
{
    return true;
}

bool IsLogLineAdmitted(int nDetail, LogKind nKind, int nCategory)
{
    switch (nDetail)
    {
    case kLogDetailBasic: return LogFilterBasic(nKind, nCategory);
    case kLogDetailMedium: return LogFilterMedium(nKind, nCategory);
    default: return LogFilterFull(nKind, nCategory);
    }
}

int MatchPrefix(const char* pText, size_t nLength, const char* const* ppPrefixes, int nPrefixes)
{
    for (int n = 0; n < nPrefixes; ++n)
    {
        const size_t nPrefix = std::strlen(ppPrefixes[n]);
        // The length is tested first because the text need not end in a zero. The first match
        // wins, so a longer prefix has to stand before one that it begins with.
        if (nPrefix <= nLength && std::memcmp(pText, ppPrefixes[n], nPrefix) == 0)
            return n;
    }
    return -1;
}

bool UnquoteLogText(const char* pField, size_t nLength, std::string& strText)
{
    // The minimum of 2 keeps a single quote from serving as both the opening and the closing one;
    // two quotes alone give an empty text.
    if (nLength < 2 || pField[0] != '"' || pField[nLength - 1] != '"')
        return false;
    strText.assign(pField + 1, nLength - 2);
    return true;
}

int GetLogLineColour(LogKind nKind, int nCategory)
{
    // Warnings and errors use their kind number as the colour index, whatever the category. For
    // the rest the category must be 0 to 9, which SplitLogEntry ensures; category 5, for example,
    // gives colour 3.
    if (nKind == LOGGER_WARNING || nKind == LOGGER_ERROR)
        return nKind;
    static const int kByCategory[10] = {0, 4, 0, 0, 3, 3, 5, 6, 7, 8};
    return kByCategory[nCategory];
}

bool ParseLogLine(const std::string& strLine, int nDetail, ShownLogLine& shown)
{
    // Callers reuse the object from line to line, so the previous line's fields must go. The fresh
    // state is also the whole result for a ">" line.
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
    // False covers both a damaged line and one below the level of detail; TakeNextLine tells them
    // apart by IsLogLineUnreadable. The text may already be set in either case of an entry that is
    // filtered out.
    if (!ReadLogEntry(strLine, fields, shown.strText) || !IsLogLineAdmitted(nDetail, fields.nKind, fields.nCategory))
        return false;
    shown.strTime = Cut(strLine.substr(0, fields.nTimeEnd));
    shown.nIndent = fields.nIndent;
    shown.nColour = GetLogLineColour(fields.nKind, fields.nCategory);
    return true;
}

// These tests must stay in step with those of ParseLogLine, or the two disagree about which lines
// show.
bool IsLogLineShown(const std::string& strLine, int nDetail)
{
    if (!strLine.empty() && strLine[0] == '>')
        return true;
    if (!strLine.empty() && strLine[0] == '#')
        return IsBanner(strLine);
    LogEntryFields fields;
    std::string strText;
    return ReadLogEntry(strLine, fields, strText) && IsLogLineAdmitted(nDetail, fields.nKind, fields.nCategory);
}

bool ReadLoggedError(const std::string& strLine, std::string& strText)
{
    LogEntryFields fields;
    // The text is also overwritten by an entry that is no error, so only the result tells whether
    // it counts.
    return ReadLogEntry(strLine, fields, strText) && fields.nKind == LOGGER_ERROR;
}

bool ReadLoggedEntry(const std::string& strLine, std::string& strText, bool& bError)
{
    LogEntryFields fields;
    if (!ReadLogEntry(strLine, fields, strText))
        return false;
    bError = fields.nKind == LOGGER_ERROR;
    return true;
}

bool IsLogLineUnreadable(const std::string& strLine)
{
    // A "#" line that is no banner is skipped on purpose and must not raise a notice. An empty
    // line does count as unreadable, as it has no fields.
    if (!strLine.empty() && (strLine[0] == '>' || strLine[0] == '#'))
        return false;
    LogEntryFields fields;
    std::string strText;
    return !ReadLogEntry(strLine, fields, strText);
}

ShownLogLine LeftOutNotice(size_t nLines)
{
    ShownLogLine notice;
    notice.strText = nLines == 1
                         ? std::string("[1 line of the log could not be read and was left out]")
                         : "[" + std::to_string(nLines) + " lines of the log could not be read and were left out]";
    notice.nColour = GetLogLineColour(LOGGER_WARNING, 0);
    return notice;
}

void CleanLogLine(std::string& strLine)
{
    std::replace(strLine.begin(), strLine.end(), '\0', ' ');
    std::replace(strLine.begin(), strLine.end(), '\r', ' ');
}

CLogLineParser::CLogLineParser(HANDLE hFile, int nDetail, size_t nMaxLines)
    : m_hFile(hFile), m_nDetail(nDetail), m_nMaxLines(nMaxLines), m_pBuffer(new (std::nothrow) char[kBufferSize + 1])
{
    // If the allocation failed, ReadLine yields no lines; IsAllocated lets the caller tell this
    // from an empty log.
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
        // A line may be spread over several calls: with 50 bytes pending and room for 30, this
        // call copies 30 and the next one continues at offset 30 with the other 20.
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
    // After the RTF end nothing may follow. A line that reaches the file meanwhile waits for the
    // next poll.
    if (m_bRtfClosed)
        return false;
    // The bounds are tested before a line is taken, so a poll can pass them by what one turn adds:
    // a notice and a shown line.
    if (m_runs.size() >= kMaxLogRuns || m_nTotalHandedOut >= kMaxLogPollBytes || m_nLines >= m_nMaxLines)
    {
        // A bound met at the very end of the log leaves nothing for a next poll.
        m_bCut = HasUnreadBytes();
        return false;
    }
    std::string strLine;
    ShownLogLine shown;
    m_strPending.clear();
    m_nHandedOut = 0;
    while (ReadLine(strLine))
    {
        if (!ParseLogLine(strLine, m_nDetail, shown))
        {
            // Lines hidden by the level of detail are passed over silently; only unreadable ones
            // are counted.
            m_nLeftOut += IsLogLineUnreadable(strLine) ? 1 : 0;
            continue;
        }
        // Three damaged lines before an entry give one notice for 3 lines and then the entry, both
        // in the same pending text; the line count grows by 2.
        if (m_nLeftOut != 0)
            Pend(LeftOutNotice(m_nLeftOut));
        m_nLeftOut = 0;
        Pend(shown);
        return true;
    }
    // The lines left out at the end of what there is to read.
    if (m_nLeftOut == 0)
        return false;
    Pend(LeftOutNotice(m_nLeftOut));
    m_nLeftOut = 0;
    return true;
}

// Appends a shown line to the text being handed out.
void CLogLineParser::Pend(const ShownLogLine& shown)
{
    const std::string strText = shown.Format();
    // Counts the plain text, so RTF codes do not use up the byte bound of the poll.
    m_nTotalHandedOut += strText.size();
    ++m_nLines;
    AddRun((int)strText.size(), shown.nColour);
    if (m_pRtfColours == nullptr)
    {
        m_strPending += strText;
        return;
    }
    // The header waits for the first shown line, so a poll without one hands out no RTF at all,
    // and CloseRtf then has nothing to close.
    if (!m_bRtfOpen)
        m_strPending += LogRtfHeader(m_pRtfColours, kLogAutoColour, m_pRtfLayout ? *m_pRtfLayout : LogRtfLayout());
    m_bRtfOpen = true;
    AppendLogRtfLine(m_strPending, strText, shown.nColour, m_nRtfColour);
}

bool CLogLineParser::CloseRtf()
{
    if (!m_bRtfOpen || m_bRtfClosed)
        return false;
    // Replacing the pending text loses nothing, because NextShownLine gets here only after all of
    // it was handed out.
    m_strPending = kLogRtfEnd;
    m_nHandedOut = 0;
    m_bRtfClosed = true;
    return true;
}

void CLogLineParser::AddRun(int nLength, int nColour)
{
    // Neighbours of one colour share a run: lines of 14 and 20 characters become one run of 34.
    // The run bound therefore limits colour changes, not lines.
    if (!m_runs.empty() && m_runs.back().nColour == nColour)
        m_runs.back().nLength += nLength;
    else
        m_runs.push_back(LogRun{nLength, nColour});
}

bool CLogLineParser::HasUnreadBytes() const
{
    if (m_nScan < m_nFilled)
        return true;
    // A used-up read limit counts as the end of the log, even if the file goes on.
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
            // The CR must go before CleanLogLine turns it into a blank; otherwise the closing
            // quote would not be the last character and the entry would be refused.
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
    // Only a full buffer with the line at its very start is hopeless; otherwise the move below
    // makes room. A line of 150000 bytes fills the buffer twice, is counted the first time only,
    // and its last 18928 bytes are dropped by ReadLine at the line break.
    if (m_nScan == 0 && m_nFilled == kBufferSize)
    {
        // A line longer than the buffer is no line of the engine's: drop it up to its end.
        m_nLeftOut += m_bSkipToLineEnd ? 0 : 1;
        m_nFilled = 0;
        m_bSkipToLineEnd = true;
    }
    // Moves the unfinished line to the front, which is why ReadLine works out its pointers anew on
    // each turn.
    std::memmove(m_pBuffer.get(), m_pBuffer.get() + m_nScan, m_nFilled - m_nScan);
    m_nFilled -= m_nScan;
    m_nScan = 0;
    DWORD nRead = 0;
    // There is room in the buffer here, so zero bytes are wanted only when the read limit is used
    // up; the read then returns none and sets the end.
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
    // The rest of an overlong line stays consumed, since that line was already counted as left
    // out.
    if (nUnread == 0 || m_bSkipToLineEnd)
        return 0;
    // With 500 bytes filled and 420 scanned, the file goes back 80. Dropping them here as well
    // keeps a second call from moving it again.
    m_nFilled = m_nScan;
    // The failure value can also be a real position, so the last error has to confirm it.
    if (::SetFilePointer(m_hFile, -nUnread, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        return ::GetLastError();
    return 0;
}
