#include "gui/app/TaskPanel.h"

#include "gui/controls/HandCursor.h"
#include "gui/controls/ColorHLS.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"
#include "ui/CmdUI.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const int kGroupGap = 4;
const int kItemIndent = 10;
const int kImageWidth = 20;
const int kLogoGap = 10;
// One step of the scroll bar's arrows; a notch of the wheel scrolls three.
const int kScrollLine = 20;
// A hot caption or link also looks for the pointer itself: under wine a pointer that goes where no
// window of the program is may bring no WM_MOUSELEAVE.
const UINT_PTR kPanelHoverTimer = 1;
const UINT kPanelHoverCheckMs = 250;

int FontKindOf(const TaskItem& item)
{
    switch (item.nKind)
    {
    case TaskItemKind::Link: return !item.bEnabled ? kFontDisabledLink : item.bHot ? kFontHotLink : kFontLink;
    case TaskItemKind::BoldText: return kFontBold;
    default: return kFontText;
    }
}

int CommandOf(const TaskItem& item)
{
    return item.nKind == TaskItemKind::Link ? item.nValue : 0;
}

// Only a link whose command is enabled reacts to the mouse.
bool IsActiveLink(const TaskItem& item)
{
    return item.nKind == TaskItemKind::Link && item.bEnabled;
}

// Texts are wrapped to the panel's width; links, bars and lines are not.
bool IsWrapped(TaskItemKind nKind)
{
    return nKind == TaskItemKind::Text || nKind == TaskItemKind::BoldText;
}

bool IsDigitAt(const std::string& strText, size_t n)
{
    return n < strText.size() && strText[n] >= '0' && strText[n] <= '9';
}

// A date and time stays whole ("12/16/2026 10:58:58 PM"): no break at a slash or blank between
// digits, nor before the AM or PM of a time.
bool IsInsideDateTime(const std::string& strText, size_t n)
{
    if (n == 0 || !IsDigitAt(strText, n - 1))
        return false;
    if (IsDigitAt(strText, n + 1))
        return true;
    return strText[n] == ' ' && (strText.compare(n + 1, 2, "AM") == 0 || strText.compare(n + 1, 2, "PM") == 0);
}

bool IsBreakAt(const std::string& strText, size_t n)
{
    const char c = strText[n];
    return (c == ' ' || c == '/' || c == '\\') && !IsInsideDateTime(strText, n);
}

class CSelectedFont
{
public:
    CSelectedFont(HDC hdc, int nFontKind) : m_hdc(hdc)
    {
        HFONT hFont = CThemeManager::Instance().GetFont(hdc, nFontKind);
        if (hFont)
            m_hOld = ::SelectObject(hdc, hFont);
    }
    ~CSelectedFont()
    {
        if (m_hOld)
            ::SelectObject(m_hdc, m_hOld);
    }

private:
    HDC m_hdc;
    HGDIOBJ m_hOld = nullptr;
};

int TextWidth(HDC hdc, const char* pszText, int nLength)
{
    SIZE size = {0, 0};
    ::GetTextExtentPoint32A(hdc, pszText, nLength, &size);
    return size.cx;
}
}   // namespace

BEGIN_MESSAGE_MAP(CTaskPanel, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

int CTaskPanel::AddGroup(const CString& strCaption)
{
    TaskGroup group;
    group.strCaption = strCaption;
    m_vecGroups.push_back(group);
    m_bAdded = true;
    return (int)m_vecGroups.size() - 1;
}

void CTaskPanel::AddItem(int nGroup, TaskItemKind nKind, const CString& strText, int nValue, int nLines)
{
    TaskItem item;
    item.nKind = nKind;
    item.strSource = strText;
    item.nLines = nLines;
    item.strText = IsWrapped(nKind) ? WrapText(strText, nLines) : strText;
    item.nValue = nValue;
    m_vecGroups[nGroup].lstItems.push_back(item);
    if (!m_vecGroups[nGroup].bRefilling)
        m_bAdded = true;
}

void CTaskPanel::AddLink(int nGroup, int nCommand, const char* pszText)
{
    AddItem(nGroup, TaskItemKind::Link, pszText, nCommand);
}

void CTaskPanel::AddText(int nGroup, const CString& strText, bool bBold, int nLines)
{
    AddItem(nGroup, bBold ? TaskItemKind::BoldText : TaskItemKind::Text, strText, 0, nLines);
}

void CTaskPanel::AddProgress(int nGroup, int nPercent)
{
    AddItem(nGroup, TaskItemKind::Progress, "", std::min(nPercent, 100));
}

void CTaskPanel::AddSeparator(int nGroup)
{
    AddItem(nGroup, TaskItemKind::Separator, "", 0);
}

void CTaskPanel::ClearGroup(int nGroup)
{
    TaskGroup& group = m_vecGroups[nGroup];
    if (!group.bRefilling)
        group.lstShown.swap(group.lstItems);
    group.bRefilling = true;
    group.lstItems.clear();
}

namespace
{
bool HasSameContent(const TaskItem& first, const TaskItem& second)
{
    return first.nKind == second.nKind && first.nValue == second.nValue && first.strText == second.strText;
}

bool HaveSameContent(const std::list<TaskItem>& first, const std::list<TaskItem>& second)
{
    return std::equal(first.begin(), first.end(), second.begin(), second.end(), HasSameContent);
}
}   // namespace

// Whether groups were refilled, each with the items it had: the shown ones, with their places and
// hot state, are then kept.
bool CTaskPanel::KeepUnchangedItems()
{
    bool bRefilled = false;
    bool bSame = m_bRefreshed && !m_bAdded;
    m_bAdded = false;
    for (const TaskGroup& group : m_vecGroups)
    {
        bRefilled = bRefilled || group.bRefilling;
        if (group.bRefilling && !HaveSameContent(group.lstItems, group.lstShown))
            bSame = false;
    }
    bSame = bSame && bRefilled;
    for (TaskGroup& group : m_vecGroups)
    {
        if (bSame && group.bRefilling)
            group.lstItems.swap(group.lstShown);
        group.lstShown.clear();
        group.bRefilling = false;
    }
    return bSame;
}

void CTaskPanel::Refresh()
{
    const bool bKept = KeepUnchangedItems();
    const bool bStatesChanged = ReadLinkStates();
    if (bKept)
    {
        if (bStatesChanged)
            RedrawAll();
        return;
    }
    m_bRefreshed = true;
    Layout();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The update handlers that enable the main window's menu items and toolbar buttons, asked as the
// window asks them before it carries out a command: one without a handler is not held back.
bool CTaskPanel::ReadLinkStates()
{
    CWnd* pMain = GetMainWnd();
    bool bChanged = false;
    for (TaskGroup& group : m_vecGroups)
        for (TaskItem& item : group.Shown())
        {
            if (item.nKind != TaskItemKind::Link)
                continue;
            CTestCmdUI state((UINT)item.nValue);
            state.DoUpdate(pMain, FALSE);
            const bool bEnabled = state.m_bEnabled != FALSE;
            if (bEnabled == item.bEnabled)
                continue;
            item.bEnabled = bEnabled;
            item.bHot = item.bHot && bEnabled;
            bChanged = true;
        }
    return bChanged;
}

// Between a group's ClearGroup and the Refresh that lays out its new items, the shown items are
// the ones read and drawn: the new ones have no places yet.
void CTaskPanel::UpdateLinkStates()
{
    if (ReadLinkStates())
        RedrawAll();
}

// The items keep their places; the back buffer is drawn again.
void CTaskPanel::RedrawAll()
{
    m_bmpBuffer.DeleteObject();
    if (m_hWnd != nullptr)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

bool CTaskPanel::SetImage(UINT nBitmapId)
{
    if (!IsHighColorDisplay())
        return false;
    CBitmap bitmap;
    if (!bitmap.LoadFromResource(nBitmapId))
        return false;
    BITMAP info = {};
    ::GetObjectA(bitmap.m_hObject, sizeof(info), &info);
    const bool bCreated = m_imgLogo.Create(nBitmapId, GetThemeBkColor(), info.bmWidth, info.bmHeight, 1, 0);
    m_sizeImage = {info.bmWidth, info.bmHeight + kLogoGap};
    return bCreated;
}

bool CTaskPanel::GetItemRect(int nCommand, RECT* pRect) const
{
    for (const TaskGroup& group : m_vecGroups)
        for (const TaskItem& item : group.Shown())
            if (item.nKind == TaskItemKind::Link && item.nValue == nCommand)
            {
                *pRect = item.rcItem;
                ::MapWindowPoints(m_hWnd, nullptr, (POINT*)pRect, 2);
                return true;
            }
    return false;
}

// Breaks after the last blank, slash or backslash that keeps a line within the panel's width
// less 24 (dates and times stay whole); a text without such a break stays one line.
static CString WrapTextTo(HDC hdc, const CString& strText, int nWidth)
{
    std::string strWrapped = strText.GetString();
    size_t nLineStart = 0;
    while (TextWidth(hdc, strWrapped.c_str() + nLineStart, (int)(strWrapped.size() - nLineStart)) > nWidth)
    {
        size_t nBreak = std::string::npos;
        for (size_t n = nLineStart; n < strWrapped.size(); ++n)
        {
            if (!IsBreakAt(strWrapped, n))
                continue;
            if (TextWidth(hdc, strWrapped.c_str() + nLineStart, (int)(n - nLineStart)) > nWidth)
                break;
            nBreak = n;
        }
        // A break after the last character would only add an empty line.
        if (nBreak == std::string::npos || nBreak + 1 >= strWrapped.size())
            break;
        strWrapped.insert(nBreak + 1, "\n");
        nLineStart = nBreak + 1;
    }
    return strWrapped.c_str();
}

// A wrapped text cut after its nLines-th line, which then ends in "..." within the width, or
// filled up with blank lines.
static CString HoldToLines(HDC hdc, const CString& strWrapped, int nLines, int nWidth)
{
    std::vector<std::string> lines;
    const std::string strText = strWrapped.GetString();
    for (size_t nStart = 0;;)
    {
        const size_t nEnd = strText.find('\n', nStart);
        lines.push_back(strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart));
        if (nEnd == std::string::npos)
            break;
        nStart = nEnd + 1;
    }
    if ((int)lines.size() > nLines)
    {
        lines.resize(nLines);
        std::string& strLast = lines.back();
        while (!strLast.empty() && TextWidth(hdc, (strLast + "...").c_str(), (int)strLast.size() + 3) > nWidth)
            strLast.pop_back();
        strLast += "...";
    }
    // A blank keeps an empty last line counted.
    while ((int)lines.size() < nLines)
        lines.push_back(" ");
    std::string strHeld;
    for (const std::string& strLine : lines)
        strHeld += (strHeld.empty() ? "" : "\n") + strLine;
    return strHeld.c_str();
}

// Texts added before the panel had its width, or wrapped to another one, are wrapped anew.
void CTaskPanel::RewrapTexts(const CRect& rcClient)
{
    m_rcExtent.left = rcClient.left;
    m_rcExtent.right = rcClient.right;
    for (TaskGroup& group : m_vecGroups)
        for (std::list<TaskItem>* pItems : {&group.lstItems, &group.lstShown})
            for (TaskItem& item : *pItems)
                if (IsWrapped(item.nKind))
                    item.strText = WrapText(item.strSource, item.nLines);
}

CString CTaskPanel::WrapText(const CString& strText, int nLines)
{
    const int nWidth = m_rcExtent.right - m_rcExtent.left - 24;
    if (nWidth < 0 || m_hWnd == nullptr)
        return strText;
    CClientDC dc(this);
    CSelectedFont font(dc.m_hDC, kFontText);
    const CString strWrapped = WrapTextTo(dc.m_hDC, strText, nWidth);
    return nLines > 0 ? HoldToLines(dc.m_hDC, strWrapped, nLines, nWidth) : strWrapped;
}

int CTaskPanel::MeasureItem(CDC& dc, TaskItem& item, const RECT& rcMeasure)
{
    switch (item.nKind)
    {
    case TaskItemKind::Progress:
    {
        CSelectedFont font(dc.m_hDC, kFontText);
        SIZE size = {0, 0};
        ::GetTextExtentPoint32A(dc.m_hDC, "1234567890", 10, &size);
        item.nTextHeight = size.cy;
        return size.cy + 8;
    }
    case TaskItemKind::Separator: item.nTextHeight = 0; return 8;
    default:
    {
        CSelectedFont font(dc.m_hDC, FontKindOf(item));
        RECT rc = rcMeasure;
        item.nTextHeight = ::DrawTextA(dc.m_hDC, item.strText, -1, &rc, DT_CALCRECT | DT_NOPREFIX);
        const int nImage = CMenuXP::GetCommandImage(CommandOf(item)) >= 0 ? 20 : 0;
        return std::max(nImage, item.nTextHeight) + 8;
    }
    }
}

// Places the groups one below the other in rcArea's width, from its top, texts wrapped to that
// width; answers the bottom of the last group and its gap.
int CTaskPanel::PlaceGroups(CDC& dc, const CRect& rcArea)
{
    if (rcArea.Width() != m_rcExtent.right - m_rcExtent.left)
        RewrapTexts(rcArea);
    int y = rcArea.top;
    for (TaskGroup& group : m_vecGroups)
    {
        const RECT rcMeasure = {rcArea.left + 20, y, rcArea.right - 1, y};
        std::vector<int> heights;
        int nBody = 0;
        if (group.bExpanded)
            for (TaskItem& item : group.Shown())
            {
                heights.push_back(MeasureItem(dc, item, rcMeasure));
                nBody += heights.back();
            }
        const int nHeight = group.bExpanded ? kHeaderHeight + nBody + 4 : kHeaderHeight;
        group.rcGroup = {rcArea.left, y, rcArea.right - 1, y + nHeight};
        group.rcHeader = {group.rcGroup.left, group.rcGroup.top, group.rcGroup.right,
                          group.rcGroup.top + kHeaderHeight};
        if (group.bExpanded)
        {
            int nTop = group.rcHeader.bottom;
            size_t n = 0;
            for (TaskItem& item : group.Shown())
            {
                item.rcItem = {group.rcGroup.left + kItemIndent, nTop, group.rcGroup.right - kItemIndent,
                               nTop + heights[n]};
                nTop += heights[n++];
            }
        }
        y = group.rcGroup.bottom + kGroupGap;
    }
    return y;
}

void CTaskPanel::Layout()
{
    CRect rcClient;
    GetClientRect(&rcClient);
    // Whether the groups fit is told at the width they have without a scroll bar: told at the
    // narrower width beside a bar, texts wrapped to it would keep the bar although they fit.
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CRect rcArea(rcClient.left, rcClient.top, rcClient.left + rcWindow.Width(), rcClient.bottom);
    CClientDC dc(this);
    int nGroupsBottom = PlaceGroups(dc, rcArea);
    const bool bScrolls = nGroupsBottom - rcArea.top > rcArea.Height();
    if (bScrolls)
    {
        rcArea.right = std::max(rcArea.left, rcArea.right - ::GetSystemMetrics(SM_CXVSCROLL));
        nGroupsBottom = PlaceGroups(dc, rcArea);
    }
    // The logo shows where the groups leave room for it; it never makes the panel scroll.
    m_bLogoShown = m_sizeImage.cx != 0 && !bScrolls && nGroupsBottom + m_sizeImage.cy <= rcArea.bottom;
    const int nContent = bScrolls ? nGroupsBottom - rcArea.top : rcArea.Height();
    m_nScroll = std::max(0, std::min(m_nScroll, nContent - rcArea.Height()));
    for (TaskGroup& group : m_vecGroups)
    {
        ::OffsetRect(&group.rcGroup, 0, -m_nScroll);
        ::OffsetRect(&group.rcHeader, 0, -m_nScroll);
        for (TaskItem& item : group.Shown())
            ::OffsetRect(&item.rcItem, 0, -m_nScroll);
    }
    // Laid out and rendered at the width the client has once the bar came or went.
    m_rcExtent = rcArea;
    m_rcExtent.bottom = std::max(rcArea.bottom, (LONG)(rcArea.top + nContent - m_nScroll));
    m_bmpBuffer.DeleteObject();
    // Last: a scroll bar that comes or goes resizes the panel, which lays it out again.
    ScrollContent(nContent, rcArea.Height());
}

void CTaskPanel::ScrollContent(int nContentHeight, int nClientHeight)
{
    SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (nContentHeight > nClientHeight)
    {
        info.nMax = nContentHeight - 1;
        info.nPage = (UINT)std::max(nClientHeight, 0);
        info.nPos = m_nScroll;
    }
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

// The position that a scroll bar's request asks for.
int CTaskPanel::ScrollTarget(int nCode) const
{
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    switch (nCode)
    {
    case SB_LINEUP: return m_nScroll - kScrollLine;
    case SB_LINEDOWN: return m_nScroll + kScrollLine;
    case SB_PAGEUP: return m_nScroll - (int)info.nPage;
    case SB_PAGEDOWN: return m_nScroll + (int)info.nPage;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return info.nTrackPos;
    case SB_TOP: return 0;
    case SB_BOTTOM: return info.nMax;
    default: return m_nScroll;
    }
}

void CTaskPanel::ScrollTo(int nPosition)
{
    if (nPosition == m_nScroll)
        return;
    ClearHot();
    m_nScroll = nPosition;
    Layout();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CTaskPanel::ScrollIntoView(int nCommand)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    for (const TaskGroup& group : m_vecGroups)
    {
        if (!group.bExpanded)
            continue;
        for (const TaskItem& item : group.Shown())
        {
            if (item.nKind != TaskItemKind::Link || item.nValue != nCommand)
                continue;
            // The group's lower edge comes along, so that the link does not stand cut at the border.
            if (group.rcGroup.bottom > rcClient.bottom)
                ScrollTo(m_nScroll + std::min(group.rcGroup.bottom - rcClient.bottom, item.rcItem.top - rcClient.top));
            else if (item.rcItem.top < rcClient.top)
                ScrollTo(m_nScroll + item.rcItem.top - rcClient.top);
            return;
        }
    }
}

LRESULT CTaskPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL)
    {
        ScrollTo(ScrollTarget(LOWORD(wParam)));
        return 0;
    }
    // The system tells when the mouse leaves a hot caption or link, also for a pointer that goes
    // where no window of this program is, or under a dialog a link's command opened. The mouse is
    // not captured for it: the accelerators (F1, Ctrl+B) do nothing while a window holds the
    // capture, and the display may send no move that would release it.
    if (message == WM_MOUSELEAVE || (message == WM_TIMER && wParam == kPanelHoverTimer && !IsPointerOver()))
        ClearHot();
    // A window that takes the mouse (a dialog a link's command opened) leaves the links plain.
    if (message == WM_CAPTURECHANGED && (HWND)lParam != m_hWnd)
        ClearHot();
    if (message == WM_TIMER && wParam == kPanelHoverTimer)
        return 0;
    if (message == WM_MOUSEWHEEL)
    {
        ScrollTo(m_nScroll - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * kScrollLine / WHEEL_DELTA);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CTaskPanel::DrawItem(CDC& dc, const TaskItem& item)
{
    RECT rc = item.rcItem;
    switch (item.nKind)
    {
    case TaskItemKind::Progress:
    {
        dc.FillSolidRect(&rc, RGB(0, 0, 0));
        ::InflateRect(&rc, -1, -1);
        dc.FillSolidRect(&rc, RGB(255, 255, 255));
        ::InflateRect(&rc, -1, -1);
        rc.right = rc.left + (rc.right - rc.left) * item.nValue / 100;
        dc.FillSolidRect(&rc, RGB(0, 255, 0));
        char szPercent[16];
        std::snprintf(szPercent, sizeof(szPercent), "%d%%", item.nValue);
        RECT rcText = item.rcItem;
        CThemeManager::Instance().DrawItemText(dc.m_hDC, &rcText, szPercent, kFontText,
                                               DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        break;
    }
    case TaskItemKind::Separator:
    {
        const int m = (rc.top + rc.bottom) / 2;
        CPen pen(PS_SOLID, 1, AdjustColorHLS(GetThemeFaceColor(), -18, 0));
        CGdiSelection selection(dc.m_hDC, pen.m_hObject);
        ::MoveToEx(dc.m_hDC, rc.left + 2, m, nullptr);
        ::LineTo(dc.m_hDC, rc.right - 2, m);
        break;
    }
    default:
    {
        const int nImage = CMenuXP::GetCommandImage(CommandOf(item));
        if (nImage >= 0)
        {
            const BOOL bDisabled = item.nKind == TaskItemKind::Link && !item.bEnabled;
            if (CImageListEx* pImages = CMenuXP::GetImageList(FALSE, bDisabled))
                pImages->Draw(&dc, nImage, rc.left, (rc.top + rc.bottom) / 2 - 8, ILD_TRANSPARENT);
            rc.left += kImageWidth;
        }
        if (rc.bottom - rc.top > item.nTextHeight)
        {
            rc.top = (rc.top + rc.bottom) / 2 - item.nTextHeight / 2;
            rc.bottom = rc.top + item.nTextHeight;
        }
        CThemeManager::Instance().DrawItemText(dc.m_hDC, &rc, item.strText, FontKindOf(item), 0);
        break;
    }
    }
}

void CTaskPanel::DrawGroup(CDC& dc, const TaskGroup& group, bool bHeaderOnly)
{
    CThemeManager& theme = CThemeManager::Instance();
    theme.DrawGroupHeader(dc.m_hDC, &group.rcGroup, group.strCaption, !group.bExpanded, group.bHot, false, bHeaderOnly);
    CBrush border(theme.GetThemeBorderColor());
    dc.FrameRect(&group.rcGroup, &border);
    if (!bHeaderOnly && group.bExpanded)
        for (const TaskItem& item : group.Shown())
            DrawItem(dc, item);
}

void CTaskPanel::Render(CDC& dc)
{
    const int cx = m_rcExtent.right - m_rcExtent.left;
    const int cy = m_rcExtent.bottom - m_rcExtent.top;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    m_bmpBuffer.CreateCompatibleBitmap(dc.m_hDC, cx, cy);
    CGdiSelection bitmap(memory.m_hDC, m_bmpBuffer.m_hObject);
    const RECT rcAll = {0, 0, cx, cy};
    memory.FillSolidRect(&rcAll, GetThemeBkColor());
    if (m_bLogoShown)
        m_imgLogo.Draw(&memory, 0, (cx - m_sizeImage.cx) / 2, m_rcExtent.bottom - m_sizeImage.cy - 4, ILD_TRANSPARENT);
    for (const TaskGroup& group : m_vecGroups)
    {
        HRGN hClip = ::CreateRectRgnIndirect(&group.rcGroup);
        ::SelectClipRgn(memory.m_hDC, hClip);
        DrawGroup(memory, group, false);
        ::SelectClipRgn(memory.m_hDC, nullptr);
        ::DeleteObject(hClip);
    }
}

BOOL CTaskPanel::OnEraseBkgnd(CDC* pDC)
{
    if (m_bmpBuffer.m_hObject == nullptr)
        Render(*pDC);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CGdiSelection bitmap(memory.m_hDC, m_bmpBuffer.m_hObject);
    ::BitBlt(pDC->m_hDC, 0, 0, m_rcExtent.right - m_rcExtent.left, m_rcExtent.bottom - m_rcExtent.top, memory.m_hDC, 0,
             0, SRCCOPY);
    return TRUE;
}

void CTaskPanel::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

void CTaskPanel::OnSysColorChange()
{
    Default();
    Layout();
}

void CTaskPanel::RedrawClipped(const TaskGroup& group, const RECT& rcClip, bool bHeaderOnly)
{
    CClientDC dc(this);
    HRGN hClip = ::CreateRectRgnIndirect(&rcClip);
    ::SelectClipRgn(dc.m_hDC, hClip);
    DrawGroup(dc, group, bHeaderOnly);
    ::SelectClipRgn(dc.m_hDC, nullptr);
    ::DeleteObject(hClip);
}

void CTaskPanel::ClearHot()
{
    if (m_hWnd != nullptr)
        KillTimer(kPanelHoverTimer);
    for (TaskGroup& group : m_vecGroups)
    {
        if (group.bHot)
        {
            group.bHot = false;
            RedrawClipped(group, group.rcGroup, true);
            return;
        }
        if (!group.bExpanded)
            continue;
        for (TaskItem& item : group.Shown())
            if (item.bHot)
            {
                item.bHot = false;
                RedrawClipped(group, item.rcItem, false);
                return;
            }
    }
}

void CTaskPanel::OnMouseMove(UINT, CPoint point)
{
    for (TaskGroup& group : m_vecGroups)
    {
        if (::PtInRect(&group.rcHeader, point))
        {
            if (!group.bHot)
            {
                ClearHot();
                group.bHot = true;
                TrackMouseLeave();
                SetTimer(kPanelHoverTimer, kPanelHoverCheckMs);
                RedrawClipped(group, group.rcGroup, true);
            }
            return;
        }
        if (!group.bExpanded)
            continue;
        for (TaskItem& item : group.Shown())
            if (IsActiveLink(item) && ::PtInRect(&item.rcItem, point))
            {
                if (!item.bHot)
                {
                    ClearHot();
                    item.bHot = true;
                    TrackMouseLeave();
                    SetTimer(kPanelHoverTimer, kPanelHoverCheckMs);
                    RedrawClipped(group, item.rcItem, false);
                }
                return;
            }
    }
    ClearHot();
    Default();
}

void CTaskPanel::OnLButtonDown(UINT, CPoint point)
{
    m_nPressedGroup = -1;
    m_nPressedId = -1;
    for (size_t i = 0; i < m_vecGroups.size(); ++i)
    {
        TaskGroup& group = m_vecGroups[i];
        if (::PtInRect(&group.rcHeader, point))
        {
            m_nPressedGroup = (int)i;
            CClientDC dc(this);
            HRGN hClip = ::CreateRectRgnIndirect(&group.rcGroup);
            ::SelectClipRgn(dc.m_hDC, hClip);
            CThemeManager& theme = CThemeManager::Instance();
            theme.DrawGroupHeader(dc.m_hDC, &group.rcGroup, group.strCaption, !group.bExpanded, true, true, true);
            CBrush border(theme.GetThemeBorderColor());
            dc.FrameRect(&group.rcGroup, &border);
            ::SelectClipRgn(dc.m_hDC, nullptr);
            ::DeleteObject(hClip);
            return;
        }
        if (!group.bExpanded)
            continue;
        for (const TaskItem& item : group.Shown())
            if (IsActiveLink(item) && ::PtInRect(&item.rcItem, point))
            {
                m_nPressedId = item.nValue;
                return;
            }
    }
    Default();
}

// A press acts once: the second release of a double-click finds nothing pressed, so a link's
// command (Properties..., say) is not posted twice.
void CTaskPanel::OnLButtonUp(UINT, CPoint point)
{
    const int nPressedGroup = m_nPressedGroup;
    const int nPressedId = m_nPressedId;
    m_nPressedGroup = -1;
    m_nPressedId = -1;
    if (nPressedGroup != -1 || nPressedId != -1)
        for (size_t i = 0; i < m_vecGroups.size(); ++i)
        {
            TaskGroup& group = m_vecGroups[i];
            if (::PtInRect(&group.rcHeader, point))
            {
                if ((int)i == nPressedGroup)
                {
                    group.bExpanded = !group.bExpanded;
                    Refresh();
                }
                return;
            }
            if (!group.bExpanded)
                continue;
            for (const TaskItem& item : group.Shown())
                if (IsActiveLink(item) && ::PtInRect(&item.rcItem, point))
                {
                    if (item.nValue == nPressedId)
                        if (CWnd* pMain = GetMainWnd())
                            pMain->PostMsg(WM_COMMAND, MAKEWPARAM(item.nValue, 0), 0);
                    return;
                }
        }
    Default();
}

bool CTaskPanel::IsOverTarget(CPoint point) const
{
    for (const TaskGroup& group : m_vecGroups)
    {
        if (::PtInRect(&group.rcHeader, point))
            return true;
        if (group.bExpanded)
            for (const TaskItem& item : group.Shown())
                if (IsActiveLink(item) && ::PtInRect(&item.rcItem, point))
                    return true;
    }
    return false;
}

BOOL CTaskPanel::OnSetCursor(CWnd*, UINT, UINT)
{
    CPoint point;
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    if (!IsOverTarget(point))
        return (BOOL)Default();
    SetHandCursor();
    return FALSE;
}
