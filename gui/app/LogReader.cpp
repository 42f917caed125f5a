#include "gui/app/LogReader.h"

#include "gui/app/LogTail.h"

#include <algorithm>
#include <cstring>

namespace
{
// New text longer than this many bytes per kept line may hold more lines than the control keeps:
// only its last ones are read.
const DWORD kShortLineBytes = 32;

double NowMs()
{
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

LRESULT Send(HWND hWnd, UINT nMessage, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return ::SendMessageA(hWnd, nMessage, wParam, lParam);
}

POINTL PositionOf(HWND hWnd, long nChar)
{
    POINTL pt = {0, 0};
    Send(hWnd, EM_POSFROMCHAR, (WPARAM)&pt, nChar);
    return pt;
}

// A shown control draws nothing while its text changes, and all of it once afterwards: its scroll
// bars too. With drawing off the control counts as hidden, so a bar that comes, goes or moves
// meanwhile is not drawn, and the display keeps what it showed there (old lines where a bar came,
// a thumb where it no longer is) until the frame is painted anew.
class CRedrawPause
{
public:
    explicit CRedrawPause(HWND hWnd) : m_hWnd(::IsWindowVisible(hWnd) ? hWnd : nullptr)
    {
        if (m_hWnd)
            Send(m_hWnd, WM_SETREDRAW, FALSE);
    }
    ~CRedrawPause()
    {
        if (!m_hWnd)
            return;
        Send(m_hWnd, WM_SETREDRAW, TRUE);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    }
    CRedrawPause(const CRedrawPause&) = delete;
    CRedrawPause& operator=(const CRedrawPause&) = delete;

private:
    HWND m_hWnd;
};
}   // namespace

CLogReader::CLogReader()
{
    static const COLORREF kColours[kLogAutoColour] = {RGB(0, 0, 255),   RGB(127, 0, 0), RGB(255, 0, 0),
                                                      RGB(31, 111, 31), RGB(0, 0, 255), RGB(255, 0, 0),
                                                      RGB(0, 255, 0),   RGB(0, 0, 255), RGB(255, 0, 255)};
    std::memcpy(m_colours, kColours, sizeof(m_colours));
    std::memset(&m_format, 0, sizeof(m_format));
    m_format.cbSize = sizeof(m_format);
}

void CLogReader::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    Send(hWnd, EM_SETTARGETDEVICE, 0, 1);
    // The default limit of 32K characters would cut a log of one backup short.
    Send(hWnd, EM_EXLIMITTEXT, 0, 0x7FFFFFF0);

    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    HDC hdc = ::GetDC(hWnd);
    const int nDpiY = ::GetDeviceCaps(hdc, LOGPIXELSY);
    ::ReleaseDC(hWnd, hdc);
    m_format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE | CFM_COLOR |
                      CFM_FACE | CFM_OFFSET | CFM_CHARSET;
    m_format.dwEffects = (font.lfWeight >= 600 ? CFE_BOLD : 0) | (font.lfItalic ? CFE_ITALIC : 0) |
                         (font.lfUnderline ? CFE_UNDERLINE : 0) | (font.lfStrikeOut ? CFE_STRIKEOUT : 0) |
                         CFE_AUTOCOLOR;
    m_format.yHeight = std::abs(font.lfHeight) * 1440 / nDpiY;
    m_format.yOffset = 0;
    m_format.bCharSet = font.lfCharSet;
    m_format.bPitchAndFamily = font.lfPitchAndFamily;
    m_layout.strFace = font.lfFaceName;
    m_layout.nCharSet = font.lfCharSet;
    m_layout.nHalfPoints = (m_format.yHeight + 5) / 10;
    lstrcpynA(m_format.szFaceName, font.lfFaceName, LF_FACESIZE);
    Send(hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&m_format);

    ::SetWindowTextA(hWnd, " \r\n ");
    Send(hWnd, EM_SETCHARFORMAT, SCF_ALL, (LPARAM)&m_format);
    const int nHeight = PositionOf(hWnd, 3).y - PositionOf(hWnd, 0).y;
    if (nHeight > 0)
        m_nLineHeight = nHeight;
    ::SetWindowTextA(hWnd, "");
}

void CLogReader::SetColumns(int nIndent, int nTimeStop, int nTextStop)
{
    m_layout.nIndent = nIndent;
    m_layout.nTabs[0] = nTimeStop;
    m_layout.nTabs[1] = nTextStop;
}

void CLogReader::SetFile(HANDLE hFile)
{
    m_hFile = hFile;
    m_bCreationKnown = false;
    DropOlderLines();
    m_strHead.clear();
    m_strBefore.clear();
    m_nBeforeEnd = 0;
}

void CLogReader::StartAt(DWORD nPosition)
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    FILETIME ftWrite = {0, 0};
    m_bCreationKnown = ::GetFileTime(m_hFile, &m_ftCreation, nullptr, &ftWrite) != FALSE;
    m_strHead = ReadBytesAt(0, kCompareBytes);
    if (::SetFilePointer(m_hFile, (LONG)nPosition, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        ::SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN);
    RememberBytesBeforePosition();
}

DWORD CLogReader::GetPosition() const
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD nPosition = ::SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    return nPosition == INVALID_SET_FILE_POINTER ? 0 : nPosition;
}

DWORD CLogReader::GetFileEnd() const
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD nSize = ::GetFileSize(m_hFile, nullptr);
    return nSize == INVALID_FILE_SIZE ? 0 : nSize;
}

DWORD CLogReader::Rewind()
{
    DropOlderLines();
    if (m_hWnd)
        ::SetWindowTextA(m_hWnd, "");
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    if (::SetFilePointer(m_hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return ::GetLastError();
    return 0;
}

// The creation time is looked at before the size: a new log of the same size as the old one
// (two runs that each only wrote "No changes noticed.") must still be shown. Some file systems
// (wine's on Linux) report the last write as the creation time: there a changed time only means
// a new log when the bytes seen before changed as well.
bool CLogReader::IsNewLog(DWORD nSize, DWORD nPosition)
{
    FILETIME ftCreation = {0, 0};
    FILETIME ftWrite = {0, 0};
    ::GetFileTime(m_hFile, &ftCreation, nullptr, &ftWrite);
    const bool bNewTime = !m_bCreationKnown || ::CompareFileTime(&ftCreation, &m_ftCreation) != 0;
    m_ftCreation = ftCreation;
    m_bCreationKnown = true;
    if (nSize < nPosition)
        return true;
    if (!bNewTime)
        return false;
    if (::CompareFileTime(&ftCreation, &ftWrite) != 0)
        return true;
    return HasOtherBytes(nPosition);
}

// Every log begins with a separator line stamped to the second, so two logs begun in the same
// second share their first line: the bytes just before the read position tell them apart too.
bool CLogReader::HasOtherBytes(DWORD nPosition)
{
    const std::string strHead = ReadBytesAt(0, kCompareBytes);
    bool bNew = strHead.compare(0, m_strHead.size(), m_strHead) != 0;
    m_strHead = strHead;
    if (!bNew && m_nBeforeEnd == nPosition && nPosition >= m_strBefore.size())
        bNew = ReadBytesAt(nPosition - (DWORD)m_strBefore.size(), (DWORD)m_strBefore.size()) != m_strBefore;
    ::SetFilePointer(m_hFile, (LONG)nPosition, nullptr, FILE_BEGIN);
    return bNew;
}

// Up to nBytes from nOffset on; fewer where the file ends sooner or cannot be read.
std::string CLogReader::ReadBytesAt(DWORD nOffset, DWORD nBytes)
{
    std::string strBytes(nBytes, '\0');
    DWORD nRead = 0;
    if (::SetFilePointer(m_hFile, (LONG)nOffset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !::ReadFile(m_hFile, &strBytes[0], nBytes, &nRead, nullptr))
        nRead = 0;
    strBytes.resize(nRead);
    return strBytes;
}

// The last bytes read, so that the next read can tell whether the file still holds them.
void CLogReader::RememberBytesBeforePosition()
{
    m_strBefore.clear();
    m_nBeforeEnd = 0;
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    const DWORD nPosition = ::SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    if (nPosition == INVALID_SET_FILE_POINTER)
        return;
    const DWORD nBytes = std::min(nPosition, kCompareBytes);
    m_strBefore = ReadBytesAt(nPosition - nBytes, nBytes);
    m_nBeforeEnd = nPosition;
    ::SetFilePointer(m_hFile, (LONG)nPosition, nullptr, FILE_BEGIN);
}

DWORD CLogReader::Read()
{
    const DWORD dwError = ReadNewText();
    RememberBytesBeforePosition();
    return dwError;
}

DWORD CLogReader::ReadNewText()
{
    const bool bCaughtUp = !m_bMore;
    m_bMore = false;
    m_bChanged = false;
    if (m_hFile == INVALID_HANDLE_VALUE || m_hWnd == nullptr)
        return 0;
    const DWORD nSize = ::GetFileSize(m_hFile, nullptr);
    if (nSize == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return ::GetLastError();
    DWORD nPosition = ::SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    if (nPosition == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return ::GetLastError();
    if (IsNewLog(nSize, nPosition))
    {
        m_bChanged = true;
        if (DWORD dwError = Rewind())
            return dwError;
        nPosition = 0;
    }
    // The older lines wait for a read that has no newer ones to catch up with.
    if (HasOlderLines() && bCaughtUp)
    {
        m_bChanged = true;
        const DWORD dwError = ReadOlderLines(nPosition);
        m_bMore = dwError == 0 && nSize != nPosition;
        return dwError;
    }
    if (nSize == nPosition)
        return 0;
    m_bChanged = true;
    if (nSize - nPosition > (DWORD)m_nMaxLines * kShortLineBytes)
    {
        if (DWORD dwError = SkipToTail(nPosition, nSize))
            return dwError;
    }

    const double dStart = NowMs();
    CLogLineParser parser(m_hFile, m_nDetail, m_nSliceLines);
    if (!parser.IsAllocated())
        return ERROR_NOT_ENOUGH_MEMORY;
    parser.SetRtfStyle(m_colours, &m_layout);
    DWORD dwError = 0;
    {
        CRedrawPause pause(m_hWnd);
        SavedView view;
        SaveView(view);
        SelectEnd();
        dwError = StreamIn(parser);
        TrimToLimit(view);
        RestoreView(view);
        m_bMore = dwError == 0 && parser.IsCut();
    }
    SizeNextSlice(NowMs() - dStart, parser.GetLineCount());
    return dwError;
}

// The parser's text in place of the selection; the lines it read but did not hand out go back to
// the file.
DWORD CLogReader::StreamIn(CLogLineParser& parser)
{
    EDITSTREAM stream = {(DWORD_PTR)&parser, 0, &CLogLineParser::StreamCallback};
    Send(m_hWnd, EM_STREAMIN, SFF_SELECTION | SF_RTF, (LPARAM)&stream);
    const DWORD dwError = stream.dwError ? stream.dwError : parser.GetError();
    return dwError != 0 ? dwError : parser.GiveBackUnread();
}

// The lines before the tail would only pass through the control to leave it again.
DWORD CLogReader::SkipToTail(DWORD nPosition, DWORD nSize)
{
    DWORD nTail = nPosition;
    DWORD dwError = FindLogTailStart(m_hFile, nPosition, nSize, m_nDetail, (size_t)m_nMaxLines, nTail);
    if (dwError == 0 && nTail > nPosition)
        ::SetWindowTextA(m_hWnd, "");
    if (dwError == 0 && Send(m_hWnd, WM_GETTEXTLENGTH) == 0)
    {
        DWORD nScreen = nTail;
        dwError = FindLogTailStart(m_hFile, nTail, nSize, m_nDetail, (size_t)ScreenLines(), nScreen);
        if (dwError == 0 && nScreen > nTail)
        {
            m_nOlderFrom = nTail;
            m_nOlderTo = nScreen;
            m_nOlderAt = 0;
            nTail = nScreen;
        }
    }
    if (::SetFilePointer(m_hFile, (LONG)nTail, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR && dwError == 0)
        dwError = ::GetLastError();
    return dwError;
}

// The lines that fill the view's height, and a few more: at least those of a small pane.
int CLogReader::ScreenLines() const
{
    const int kMinLines = 20;
    RECT rc = {0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &rc);
    return std::max(kMinLines, (int)(rc.bottom - rc.top) / m_nLineHeight + 2);
}

// Puts the older lines in above the shown ones, as many as the kept lines leave room for, and goes
// back to nPosition, where the newest lines go on. The view stays where it was: on the last line,
// or on the lines and the selection of the user.
DWORD CLogReader::ReadOlderLines(DWORD nPosition)
{
    DWORD dwError = 0;
    if (::SetFilePointer(m_hFile, (LONG)m_nOlderFrom, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR)
        dwError = ::GetLastError();
    else
        dwError = StreamOlderLines(m_nOlderTo - m_nOlderFrom);
    if (dwError != 0)
        DropOlderLines();
    if (::SetFilePointer(m_hFile, (LONG)nPosition, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        ::GetLastError() != NO_ERROR && dwError == 0)
        dwError = ::GetLastError();
    return dwError;
}

DWORD CLogReader::StreamOlderLines(DWORD nBytes)
{
    const int nShown = (int)Send(m_hWnd, EM_GETLINECOUNT) - 1;
    if (nShown >= m_nMaxLines)
    {
        DropOlderLines();
        return 0;
    }
    CLogLineParser parser(m_hFile, m_nDetail, (size_t)(m_nMaxLines - nShown));
    if (!parser.IsAllocated())
        return ERROR_NOT_ENOUGH_MEMORY;
    parser.SetRtfStyle(m_colours, &m_layout);
    parser.LimitRead(nBytes);
    CRedrawPause pause(m_hWnd);

    SavedView view;
    SaveView(view);
    const int nLineAt = (int)Send(m_hWnd, EM_EXLINEFROMCHAR, 0, m_nOlderAt);
    SelectRange(m_nOlderAt, m_nOlderAt);
    const DWORD dwError = StreamIn(parser);
    const int nAdded = (int)Send(m_hWnd, EM_GETLINECOUNT) - 1 - nShown;
    const long nChars = (long)Send(m_hWnd, EM_LINEINDEX, nLineAt + nAdded) - m_nOlderAt;
    view.selection.cpMin += nChars;
    view.selection.cpMax += nChars;
    view.nFirstLine += nAdded;
    RestoreView(view);
    if (dwError == 0 && parser.IsCut())
    {
        m_nOlderFrom = ::SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
        m_nOlderAt += nChars;
    }
    else
        DropOlderLines();
    return dwError;
}

// Most of the control's work on new text comes after the last of it is handed over (laying out
// the lines), so the slice is sized by lines from what the last one cost.
void CLogReader::SizeNextSlice(double dMs, size_t nLines)
{
    const size_t kMinLines = 20;
    if (nLines < kMinLines || dMs <= 0)
        return;
    const double dLines = kReadBudgetMs * (double)nLines / dMs;
    m_nSliceLines = (size_t)std::min(std::max(dLines, (double)kMinLines), (double)kMaxLogViewLines);
}

// The remembered selection and first line move up with the text.
void CLogReader::TrimToLimit(SavedView& view)
{
    const int nExcess = (int)Send(m_hWnd, EM_GETLINECOUNT) - 1 - m_nMaxLines;
    if (nExcess <= 0)
        return;
    // The kept lines are the newest now: older ones have no room left.
    DropOlderLines();
    const long nRemoved = (long)Send(m_hWnd, EM_LINEINDEX, nExcess);
    SelectRange(0, nRemoved);
    Send(m_hWnd, EM_REPLACESEL, FALSE, (LPARAM) "");
    view.selection.cpMin = std::max(0L, view.selection.cpMin - nRemoved);
    view.selection.cpMax = std::max(0L, view.selection.cpMax - nRemoved);
    view.nFirstLine = std::max(0, view.nFirstLine - nExcess);
}

void CLogReader::SelectRange(long nStart, long nEnd)
{
    CHARRANGE range = {nStart, nEnd};
    Send(m_hWnd, EM_EXSETSEL, 0, (LPARAM)&range);
}

void CLogReader::SaveView(SavedView& view)
{
    Send(m_hWnd, EM_EXGETSEL, 0, (LPARAM)&view.selection);
    const int nLines = (int)Send(m_hWnd, EM_GETLINECOUNT);
    const long nEmpty = (long)Send(m_hWnd, WM_GETTEXTLENGTH);
    view.bFollow = nEmpty == 0 || (int)Send(m_hWnd, EM_EXLINEFROMCHAR, 0, view.selection.cpMax) >= nLines - 1;
    if (!view.bFollow)
        view.nFirstLine = (int)Send(m_hWnd, EM_GETFIRSTVISIBLELINE);
}

long CLogReader::SelectEnd()
{
    const int nLines = (int)Send(m_hWnd, EM_GETLINECOUNT);
    SelectRange((long)Send(m_hWnd, EM_LINEINDEX, nLines > 0 ? nLines - 1 : 0), -1);
    CHARRANGE range = {0, 0};
    Send(m_hWnd, EM_EXGETSEL, 0, (LPARAM)&range);
    return range.cpMin;
}

void CLogReader::ShowEndAgain()
{
    if (m_hWnd == nullptr)
        return;
    SavedView view;
    SaveView(view);
    if (!view.bFollow)
        return;
    RestoreView(view);
    // By position: SB_LEFT scrolls the text to its top as well here.
    if (::GetScrollPos(m_hWnd, SB_HORZ) != 0)
        Send(m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
}

void CLogReader::RestoreView(const SavedView& view)
{
    int nFirst = view.nFirstLine;
    if (view.bFollow)
    {
        SelectEnd();
        nFirst = FirstLineOfLastScreen();
    }
    else
        Send(m_hWnd, EM_EXSETSEL, 0, (LPARAM)&view.selection);
    // A control scrolled to its very end by itself (a taller view), or whose lines above the
    // shown ones changed, shows part of a line at its top: scrolled by lines from there, whole
    // lines would not end at the bottom. From the top they do.
    if (!IsFirstLineWhole())
        Send(m_hWnd, EM_LINESCROLL, 0, -(int)Send(m_hWnd, EM_GETLINECOUNT));
    Send(m_hWnd, EM_LINESCROLL, 0, nFirst - (int)Send(m_hWnd, EM_GETFIRSTVISIBLELINE));
}

// The first line of the view that ends with the last line of text whole at its bottom. The line
// after the last line break is empty: it may fall below. The client area leaves out the scroll
// bars already; a view with no room (a collapsed pane) keeps the last line, or it would be
// scrolled past the end and show nothing once it has room again.
int CLogReader::FirstLineOfLastScreen() const
{
    RECT rc = {0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &rc);
    const int nVisible = std::max(1, (int)(rc.bottom - rc.top) / m_nLineHeight);
    int nLines = (int)Send(m_hWnd, EM_GETLINECOUNT);
    if (nLines > 1 && Send(m_hWnd, EM_LINELENGTH, Send(m_hWnd, EM_LINEINDEX, nLines - 1)) == 0)
        --nLines;
    return std::max(0, nLines - nVisible);
}

// Whether the first line shown starts at the top of the text's rectangle, not above it.
bool CLogReader::IsFirstLineWhole() const
{
    RECT rcText = {0, 0, 0, 0};
    Send(m_hWnd, EM_GETRECT, 0, (LPARAM)&rcText);
    const long nFirstChar = (long)Send(m_hWnd, EM_LINEINDEX, Send(m_hWnd, EM_GETFIRSTVISIBLELINE));
    return PositionOf(m_hWnd, nFirstChar).y >= rcText.top;
}
