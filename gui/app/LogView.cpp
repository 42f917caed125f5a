#include "gui/app/LogView.h"

#include "gui/app/LogViewIds.h"
#include "gui/controls/ContextMenu.h"
#include "ui/CommonControls.h"
#include "ui/WinApp.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CLogView, CRichEditCtrl)
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_NCPAINT()
END_MESSAGE_MAP()

CLogView::~CLogView()
{
    if (m_reader.GetFile() != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_reader.GetFile());
}

BOOL CLogView::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    static HMODULE hLibrary = LoadSystemLibrary("riched32.dll");
    if (hLibrary == nullptr)
        return FALSE;
    return CWnd::Create("RICHEDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CLogView::StartTail()
{
    m_reader.Attach(m_hWnd);
    m_nTimer = SetTimer(kTimerId, kTickMs);
    m_nInterval = kTickMs;
}

void CLogView::OpenFrom(const char* pszPath, DWORD nStart)
{
    m_strFileName = pszPath;
    HANDLE hFile = ::CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    AttachFile(hFile);
    if (nStart != 0)
        m_reader.StartAt(nStart);
    Poll();
}

void CLogView::OpenLater(const char* pszPath)
{
    m_strFileName = pszPath;
    // A timer's tick comes only after the paints that are due.
    SetTickInterval(kCatchUpMs);
}

void CLogView::AttachFile(HANDLE hFile)
{
    Reset(true);
    HANDLE hOld = m_reader.GetFile();
    m_reader.SetFile(hFile);
    if (hOld != INVALID_HANDLE_VALUE)
        ::CloseHandle(hOld);
}

void CLogView::Reset(bool bDefer)
{
    m_reader.Rewind();
    if (m_hWnd)
        SetColumns();
    if (!bDefer)
        Poll();
}

void CLogView::Poll()
{
    if (m_reader.GetFile() == INVALID_HANDLE_VALUE)
    {
        if (!m_strFileName.IsEmpty())
            Open(m_strFileName);
        m_bQuietPoll = m_reader.GetFile() == INVALID_HANDLE_VALUE;
        if (m_bQuietPoll)
            SetTickInterval(kTickMs);
        return;
    }
    const bool bFailed = m_reader.Read() != 0;
    if (bFailed)
        Close();
    m_bQuietPoll = !bFailed && !m_reader.HasLastReadChanged();
    SetTickInterval(m_reader.HasMore() ? kCatchUpMs : kTickMs);
    if (m_bNotifyReads && !m_bQuietPoll && m_hWnd != nullptr)
        ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), EN_CHANGE), (LPARAM)m_hWnd);
}

void CLogView::CatchUp()
{
    Poll();
    const DWORD nEnd = m_reader.GetFileEnd();
    // A read that left lines has moved on; one that did not ends the catch-up, never the window.
    for (DWORD nBefore = m_reader.GetPosition();
         m_reader.GetFile() != INVALID_HANDLE_VALUE && m_reader.HasMore() && nBefore < nEnd;)
    {
        Poll();
        const DWORD nAfter = m_reader.GetPosition();
        if (nAfter == nBefore)
            break;
        nBefore = nAfter;
    }
}

bool CLogView::IsQuietTick(UINT_PTR nIDEvent) const
{
    return nIDEvent == m_nTimer && m_bQuietPoll;
}

void CLogView::SetTickInterval(UINT nInterval)
{
    if (m_nTimer == 0 || m_hWnd == nullptr || nInterval == m_nInterval)
        return;
    m_nTimer = SetTimer(kTimerId, nInterval);
    m_nInterval = nInterval;
}

// A character follows the measured text: the position after the last character of a line is not
// always where that character ends (a trailing blank measures 0).
int CLogView::MeasureTwips(const char* pszText)
{
    SetText(CString(pszText) + "x");
    POINTL ptStart = {0, 0};
    POINTL ptEnd = {0, 0};
    SendMsg(EM_POSFROMCHAR, (WPARAM)&ptStart, 0);
    SendMsg(EM_POSFROMCHAR, (WPARAM)&ptEnd, (LPARAM)lstrlenA(pszText));
    HDC hdc = ::GetDC(m_hWnd);
    const int nDpiX = ::GetDeviceCaps(hdc, LOGPIXELSX);
    ::ReleaseDC(m_hWnd, hdc);
    return (ptEnd.x - ptStart.x) * 1440 / nDpiX;
}

// The time in the first column, the text at the second tab stop.
void CLogView::SetColumns()
{
    SetText("");
    const int nSpace = MeasureTwips(" ");
    const int nTime = MeasureTwips("12:12:12");
    SetText("");
    PARAFORMAT format = {};
    format.cbSize = sizeof(format);
    format.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS | PFM_NUMBERING |
                    PFM_OFFSETINDENT;
    format.wAlignment = PFA_LEFT;
    // The time stands a blank off the border: the text area starts there, rather than each line
    // with an indent, which the control leaves out of the width it scrolls (a line that passed the
    // border by less than the indent was cut there, with no scroll bar).
    HDC hdc = ::GetDC(m_hWnd);
    const int nDpiX = ::GetDeviceCaps(hdc, LOGPIXELSX);
    ::ReleaseDC(m_hWnd, hdc);
    m_nTextInset = std::max(1, nSpace * nDpiX / 1440);
    SetTextArea();
    format.dxStartIndent = 0;
    format.cTabCount = 2;
    format.rgxTabs[0] = nTime + 2 * nSpace;
    format.rgxTabs[1] = nTime + 7 * nSpace;
    SendMsg(EM_SETPARAFORMAT, 0, (LPARAM)&format);
    m_reader.SetColumns(format.dxStartIndent, format.rgxTabs[0], format.rgxTabs[1]);
}

void CLogView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == m_nTimer)
        Poll();
    Default();
}

void CLogView::OnContextMenu(CWnd*, CPoint point)
{
    TrackContextMenu(this, GetMainWnd(), &point, IDR_LOG_CONTEXT, FALSE);
}

void CLogView::OnDestroy()
{
    Default();
    m_reader.Detach();
}

void CLogView::OnSize(UINT, int, int)
{
    Default();
    SetTextArea();
    m_reader.ShowEndAgain();
}

// The client area but for the inset at the left.
void CLogView::SetTextArea()
{
    if (m_nTextInset == 0)
        return;
    RECT rc = {};
    GetClientRect(&rc);
    rc.left = std::min(rc.right, rc.left + m_nTextInset);
    SendMsg(EM_SETRECT, 0, (LPARAM)&rc);
}

BOOL CLogView::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CLogView::OnNcPaint()
{
    Default();
}
