#pragma once
// Turns the lines of the engine's log ("backup.log") into the text of the log view: one column
// for the time, one for the text, and a colour index per line. A line as the engine writes it:
//
//     T K C I "X" CR LF     time, kind 0-2, category 0-9, indent, text
//
// The text runs from the first to the last quote of the line; quotes inside it stand as they are
// (server replies such as 257 "/dir" created). A line ">" is an empty line, "#Software: name" a
// banner; other "#" lines are skipped. Lines of any other form, and lines too long for the reader,
// are left out with a notice in their place, so that a damaged log does not look complete.

#include "foundation/Log.h"
#include "gui/app/LogRtf.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Levels of detail: Basic shows failures and headlines, Medium adds warnings and steps, Full shows
// everything (as does any level beyond).
enum LogDetail
{
    kLogDetailBasic = 0,
    kLogDetailMedium = 1,
    kLogDetailFull = 2,
};

// The automatic (window text) colour; indices below it name the view's colour table.
const int kLogAutoColour = 9;
// A damaged or foreign log may carry any number here; beyond it the line is skipped.
const unsigned kMaxLogIndent = 64;
// Texts beyond this are cut (a banner, a time column).
const size_t kMaxLogColumn = 200;

struct ShownLogLine
{
    std::string strTime;    // empty: no time column (banners, empty lines)
    unsigned nIndent = 0;   // in units of two blanks
    std::string strText;
    int nColour = kLogAutoColour;

    // The line as the view gets it: "time<TAB><TAB>indent text" CR LF.
    std::string Format() const;
};

// The kind digit of a line in the log file: the engine's kind of log event.
using LogKind = LoggerEventID;

// The detail filters: whether a line of this kind and category shows at the level.
bool LogFilterBasic(LogKind nKind, int nCategory);
bool LogFilterMedium(LogKind nKind, int nCategory);
bool LogFilterFull(LogKind nKind, int nCategory);
bool IsLogLineAdmitted(int nDetail, LogKind nKind, int nCategory);
int GetLogLineColour(LogKind nKind, int nCategory);
// The index of the first of the prefixes that the text begins with; -1 for none.
int MatchPrefix(const char* pText, size_t nLength, const char* const* ppPrefixes, int nPrefixes);
// The text of a quoted field: it must begin and end with a double quote, which are taken off; the
// quotes inside stand as they are. False for a field of another form.
bool UnquoteLogText(const char* pField, size_t nLength, std::string& strText);

// False when the line is skipped at this level of detail (or is no log line).
bool ParseLogLine(const std::string& strLine, int nDetail, ShownLogLine& shown);
// Whether ParseLogLine would show the line, without building its text.
bool IsLogLineShown(const std::string& strLine, int nDetail);
// The text of an entry that the engine logged as an error; false for any other line.
bool ReadLoggedError(const std::string& strLine, std::string& strText);
// The text of any entry line, and whether the engine logged it as an error; false for a line that
// is no entry.
bool ReadLoggedEntry(const std::string& strLine, std::string& strText, bool& bError);
// Whether the line is of no form the log knows (neither an entry, nor ">", nor a "#" line).
bool IsLogLineUnreadable(const std::string& strLine);
// The line shown in place of nLines lines that were left out.
ShownLogLine LeftOutNotice(size_t nLines);
// A zero or a lone CR would end or break the line inside the control and shift the colours: both
// become blanks.
void CleanLogLine(std::string& strLine);

struct LogRun
{
    int nLength;   // characters in the control; a line break counts two
    int nColour;
};
const size_t kMaxLogRuns = 1024;
// A poll hands out at most this much text, so that it holds the window only briefly.
const size_t kMaxLogPollBytes = 256 * 1024;

// Reads lines from the log file's present position for one poll and hands out their text to an
// EM_STREAMIN. Bytes that make no whole line yet (a line the engine is still writing, or the lines
// beyond a full run table) go back to the file by GiveBackUnread, so they are read whole later.
class CLogLineParser
{
public:
    // nMaxLines bounds the shown lines of one poll.
    CLogLineParser(HANDLE hFile, int nDetail, size_t nMaxLines = SIZE_MAX);
    CLogLineParser(const CLogLineParser&) = delete;
    CLogLineParser& operator=(const CLogLineParser&) = delete;

    bool IsAllocated() const { return m_pBuffer != nullptr; }
    // Hands out RTF in the colours of this table (kLogAutoColour entries) and in the layout instead
    // of plain text; the runs still count the characters of the text in the control.
    void SetRtfStyle(const COLORREF* pColours, const LogRtfLayout* pLayout)
    {
        m_pRtfColours = pColours;
        m_pRtfLayout = pLayout;
    }
    // Reads no further than nBytes from the file's present position, as if the log ended there.
    void LimitRead(DWORD nBytes) { m_nReadLimit = nBytes; }

    // The EDITSTREAM callback; the cookie is the parser.
    static DWORD CALLBACK StreamCallback(DWORD_PTR dwCookie, LPBYTE pBuffer, LONG nRoom, LONG* pnDone);
    // Fills the buffer with the text of the next shown lines; 0 at the end of this poll.
    LONG Fill(char* pBuffer, LONG nRoom);
    // Moves the file position back over the bytes read but not taken into a line.
    DWORD GiveBackUnread();

    const std::vector<LogRun>& GetRuns() const { return m_runs; }
    DWORD GetError() const { return m_dwError; }
    // Whether the poll stopped at one of its bounds (runs, bytes, lines) rather than at the end of the log.
    bool IsCut() const { return m_bCut; }
    size_t GetLineCount() const { return m_nLines; }

private:
    bool NextShownLine();
    bool TakeNextLine();
    bool CloseRtf();
    bool ReadLine(std::string& strLine);
    bool HasUnreadBytes() const;
    bool Refill();
    void AddRun(int nLength, int nColour);
    void Pend(const ShownLogLine& shown);

    static const DWORD kBufferSize = 65536;

    HANDLE m_hFile;
    int m_nDetail;
    size_t m_nMaxLines;
    size_t m_nLines = 0;
    bool m_bCut = false;
    std::unique_ptr<char[]> m_pBuffer;
    DWORD m_nFilled = 0;
    DWORD m_nScan = 0;
    bool m_bAtEnd = false;
    DWORD m_nReadLimit = MAXDWORD;   // the bytes that may still be read
    bool m_bSkipToLineEnd = false;   // the rest of a line longer than the buffer is dropped
    size_t m_nLeftOut = 0;           // lines left out since the last shown one
    DWORD m_dwError = 0;
    std::string m_strPending;   // the shown line being handed out
    size_t m_nHandedOut = 0;
    size_t m_nTotalHandedOut = 0;
    std::vector<LogRun> m_runs;
    const COLORREF* m_pRtfColours = nullptr;
    const LogRtfLayout* m_pRtfLayout = nullptr;
    bool m_bRtfOpen = false;
    bool m_bRtfClosed = false;
    int m_nRtfColour = -1;
};
