/*
 * Builds the program's top-level window, keeps its settings between runs and passes input on to
 * the parts it owns. PreCreateWindow puts the stored placement into the creation data, then
 * OnCreate makes the balloon, the view and the bars and loads the saved bar state, which needs all
 * of them to exist. The view holds the engine's status; the frame asks it for the idle text and
 * gets title changes back through SetStateTitle. Closing runs the other way: state is saved while
 * the windows still exist, then the base class closes the frame.
 */
#include "gui/app/MainFrame.h"

#include "foundation/AppPaths.h"
#include "gui/app/DisplayFormat.h"
#include "gui/app/EngineClient.h"
#include "gui/app/HelpCommands.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/MainView.h"
#include "gui/app/ModuleFolder.h"
#include "gui/app/OperationStatusPoller.h"
#include "gui/app/StatusPads.h"
#include "gui/app/WindowPlacement.h"
#include "gui/controls/BitmapImageList.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"
#include "model/RegistryValue.h"
#include "ui/ResourceModule.h"
#include "ui/WinApp.h"

#include <exception>

namespace
{
const char kPlacementKey[] = "Settings\\Main";
const char kViewKey[] = "Settings\\View";
// A COLORREF keeps blue in its high byte, so 0xB4FFFF is red 255, green 255, blue 180, a pale
// yellow.
const COLORREF kBalloonIconMask = 0xB4FFFF;
const DWORD kToolBarStyle = TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_AUTOSIZE;
// The two added styles let the frame paint the bar's background itself, in OnToolBarCustomDraw.
const DWORD kThemedToolBarStyle = kToolBarStyle | TBSTYLE_TRANSPARENT | TBSTYLE_CUSTOMERASE;
// Pixels before the first button. The themed background starts 10 pixels further left to cover
// them, so a larger indent needs kToolBarBackgroundLead raised as well.
const int kToolBarIndent = 8;
// The widest state text.
const char kWidestState[] = "State: Cleaning up...";

// Measures in whatever font the DC holds, so the caller selects the pane's font first.
int TextWidth(CDC& dc, const char* pszText)
{
    return dc.GetTextExtent(pszText).cx;
}
}   // namespace

// WM_NCPAINT and WM_NCACTIVATE have no entry: WindowProc takes them before the map on high-colour
// displays.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_GETMINMAXINFO()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
ON_WM_NCCALCSIZE()
ON_WM_SIZE()
ON_WM_SYSCOLORCHANGE()
ON_WM_ERASEBKGND()
ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
ON_COMMAND(ID_HELP_WEB_PAGE, OnWebPage)
ON_COMMAND(ID_HELP_FEEDBACK, OnSendFeedback)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

// Defined here because the header only declares CMainView, and the unique_ptr needs the complete
// type to delete it.
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    CMenuXP::UpdateMenuBar(this);
    return TRUE;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    CWindowPlacement placement;
    placement.ApplyToCreateStruct(kPlacementKey, cs, GetApp()->m_nCmdShow);
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    // Class style 0 leaves out CS_HREDRAW and CS_VREDRAW, so a resize does not invalidate the
    // whole client area.
    cs.lpszClass = RegisterWindowClass(0);
    return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Relayed first, since the base class may consume the message and the balloon would then miss
    // it.
    m_wndBalloon.RelayEvent(pMsg);
    return CFrameWnd::PreTranslateMessage(pMsg);
}

CString CMainFrame::GetIdleMessage() const
{
    if (m_pView == nullptr || m_pView->m_hWnd == nullptr)
        return CFrameWnd::GetIdleMessage();
    // What the engine does cannot be told: the pane says so, as the status pad and the state pane do.
    if (!m_pView->IsStateKnown())
        return kUnknownStateText;
    // "Ready" is said of an engine that answers, never of one that went away.
    if (!m_pView->IsEngineReachable())
        return "No connection to the backup engine";
    // Reached only when the state is known and the last poll succeeded, so the operation named
    // here is not left over from a lost connection.
    if (IsBusyState(m_pView->GetStatus().nState))
        return GetOperationStateText(m_pView->GetStatus().nState);
    return CFrameWnd::GetIdleMessage();
}

// Starts from the plain title on every call, so state prefixes never pile up, and null brings the
// bare title back.
void CMainFrame::SetStateTitle(const char* pszState)
{
    CString strTitle = GetTitle();
    if (pszState != nullptr)
        strTitle = CString(pszState) + " - " + strTitle;
    // A new title paints the frame anew.
    if (GetText() != strTitle)
        SetText(strTitle);
}

CWnd* CMainFrame::CreateView()
{
    // Known before it is made: the new-set wizard runs while the view is created, and what
    // arrives meanwhile asks the view whether a sheet runs.
    m_pView.reset(new CMainView(&GetEngineClient()));
    if (!m_pView->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, AFX_IDW_PANE_FIRST))
    {
        // Dropping the failed view keeps the null checks on m_pView meaningful; on success the
        // caller gets a pointer it does not own.
        m_pView.reset();
        return nullptr;
    }
    return m_pView.get();
}

int CMainFrame::OnCreate(LPCREATESTRUCTA pCreate)
{
    if (CFrameWnd::OnCreate(pCreate) == -1)
        return -1;
    m_wndBalloon.Create(this);
    AddNewSetBalloon();
    HINSTANCE hModule = GetResourceModule();
    SetIcon((HICON)::LoadImageA(hModule, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, LR_SHARED), FALSE);
    SetIcon((HICON)::LoadImageA(hModule, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 32, 32, LR_SHARED), TRUE);

    CWnd* pView = CreateView();
    if (pView == nullptr)
        return -1;
    // Takes off the sunken edge that the view's own PreCreateWindow adds.
    pView->ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    SetActiveView(pView);
    CMenuXP::SetXPLook(this, TRUE);
    // With FALSE, GetSystemMenu returns this window's own copy of the system menu, so other
    // windows' menus are untouched.
    CMenuXP::SetOwnerDraw(this, ::GetSystemMenu(m_hWnd, FALSE), TRUE, FALSE);

    if (!CreateToolBar() || !CreateStatusBar())
        return -1;
    // The view was made first and may have asked for the idle text already, which then found no
    // bar to show it: with no news from the engine nothing would show it later.
    RefreshIdleMessage();
    LoadBarState();
    // The new-set wizard runs inside CreateView and may have set this flag. The balloon waits
    // until now because it needs the toolbar button's rectangle.
    if (m_bNewSetConfigured)
        ShowNewSetBalloon();
    return 0;
}

void CMainFrame::OnSetFocus(CWnd*)
{
    if (m_pView != nullptr && m_pView->m_hWnd != nullptr)
        m_pView->SetFocus();
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    // OnDeferredNcPaint stops the timer itself, so a burst of postponed paints ends in one tick.
    if (nIDEvent == NC_PAINT_TIMER)
    {
        OnDeferredNcPaint();
        return;
    }
    Default();
}

void CMainFrame::AddNewSetBalloon()
{
    // The balloon's icon is the Backup button's picture; the image list goes, the icon stays.
    HICON hIcon = nullptr;
    {
        CImageListEx images;
        // If the pictures cannot be loaded, hIcon stays null and the tool is added without an
        // icon.
        if (images.Create(IDB_MAIN_TOOLBAR, kBalloonIconMask, 32, 32, 10, 0))
            hIcon = ::ImageList_GetIcon(images.GetSafeHandle(), 0, ILD_NORMAL);
    }
    m_wndBalloon.m_regShowAgain.hRoot = HKEY_CURRENT_USER;
    m_wndBalloon.m_regShowAgain.strKeyPath =
        CString("SOFTWARE\\") + GetCompanyName() + "\\" + GetProductName() + "\\Info";
    m_wndBalloon.m_regShowAgain.strValuePattern = "%d";
    CString strText;
    strText.LoadFromResource(IDS_NEW_SET_BALLOON);
    m_wndBalloon.AddTool(ID_TOOL_NEW_SET, nullptr, strText, hIcon, TRUE, FALSE, "Hide", "Do not show this again.");
}

void CMainFrame::ShowNewSetBalloon()
{
    CRect rcButton;
    m_wndToolBar.GetItemRect(0, &rcButton);
    CPoint ptOrigin(0, 0);
    ClientToScreen(&ptOrigin);
    // Shifts the button by the screen position of the frame's client origin: a left edge of 8 with
    // the origin at x = 100 gives 108.
    rcButton.OffsetRect(ptOrigin.x, ptOrigin.y);
    m_wndBalloon.ShowTool(ID_TOOL_NEW_SET, &rcButton);
}

bool CMainFrame::CreateToolBar()
{
    // Must follow the same test as OnNotify, which custom-draws the bar only on high-colour
    // displays.
    const DWORD dwCtrlStyle = IsHighColorDisplay() ? kThemedToolBarStyle : kToolBarStyle;
    if (!m_wndToolBar.CreateEx(this, dwCtrlStyle, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR))
        return false;
    m_wndToolBar.LoadToolBarResource(IDR_MAIN_TOOLBAR);
    m_wndToolBar.CreateImageList(0, IDB_MAIN_TOOLBAR);
    m_wndToolBar.CreateImageList(1, IDB_MAIN_TOOLBAR_DISABLED);
    m_wndToolBar.SendMsg(TB_SETINDENT, kToolBarIndent);
    m_wndToolBar.LoadButtonTexts(IDS_TOOLBAR_TEXTS);
    m_wndToolBar.SetupButtons();
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_STATE, ID_INDICATOR_LAST_RUN};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, 3))
        return false;
    CClientDC dc(this);
    // The GUI font has to be selected before the TextWidth calls below, or the panes get widths
    // for another font.
    CGdiSelection font(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    FILETIME ftNow = {};
    ::GetSystemTimeAsFileTime(&ftNow);
    // The current time serves only as sample text for the width; OnUpdateLastRunPane supplies the
    // real one.
    const std::string strLastRun = "Last Run: " + FormatFileTime(WinFileTime(ftNow, false));
    // Pane numbers follow the order of kIndicators; 0 is the separator pane.
    m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_STATE, SBPS_NOBORDERS, TextWidth(dc, kWidestState));
    m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_LAST_RUN, SBPS_NOBORDERS, TextWidth(dc, strLastRun.c_str()));
    return true;
}

void CMainFrame::LoadBarState()
{
    // Only a stored 0 hides a bar. If the first read throws, the second is skipped and both bars
    // stay visible.
    DWORD dwToolBar = 0xFFFFFFFF, dwStatusBar = 0xFFFFFFFF;
    try
    {
        dwToolBar = CRegistryValue(GetAppRegValue(kViewKey, "ToolBar"));
        dwStatusBar = CRegistryValue(GetAppRegValue(kViewKey, "StatusBar"));
    }
    catch (const std::exception&)
    {
    }
    if (dwToolBar == 0)
        ShowControlBar(&m_wndToolBar, FALSE);
    if (dwStatusBar == 0)
        ShowControlBar(&m_wndStatusBar, FALSE);
    if (m_pView != nullptr)
        m_pView->LoadSettings();
}

void CMainFrame::SaveBarState()
{
    CWindowPlacement placement;
    placement.SaveWindow(kPlacementKey, m_hWnd);
    // A registry failure is swallowed so that it cannot stop the close; the view's settings are
    // still saved afterwards.
    try
    {
        CRegistryValue(GetAppRegValue(kViewKey, "ToolBar")) = (DWORD)(m_wndToolBar.IsWindowVisible() ? 1 : 0);
        CRegistryValue(GetAppRegValue(kViewKey, "StatusBar")) = (DWORD)(m_wndStatusBar.IsWindowVisible() ? 1 : 0);
    }
    catch (const std::exception&)
    {
    }
    if (m_pView != nullptr)
        m_pView->SaveSettings();
}

void CMainFrame::OnClose()
{
    // A close asked for while a dialog, box or menu runs (the engine went away) waits until the
    // code that opened it has returned: nothing is saved or destroyed under it.
    if (PutOffCloseDuringModalLoop())
        return;
    // Saved before the base handler, which may destroy the windows whose placement and visibility
    // are read.
    SaveBarState();
    CFrameWnd::OnClose();
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* pInfo)
{
    // Default handling goes first so that it cannot overwrite the minimum size of 440 by 300.
    Default();
    pInfo->ptMinTrackSize.x = MIN_TRACK_CX;
    pInfo->ptMinTrackSize.y = MIN_TRACK_CY;
}

void CMainFrame::OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu)
{
    CFrameWnd::OnInitMenuPopup(pPopup, nIndex, bSysMenu);
    // Applied at every opening, after the base class, so items added to the popup since the last
    // time are covered too.
    CMenuXP::SetOwnerDraw(this, pPopup->m_hMenu, CMenuXP::HasXPLook(this) ? TRUE : FALSE, FALSE);
}

void CMainFrame::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasure)
{
    CMenuXP::OnMeasureItem(this, nIDCtl, pMeasure);
}

void CMainFrame::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw)
{
    CMenuXP::OnDrawItem(this, nIDCtl, pDraw);
}

// Windows cannot match access keys against owner-drawn items, so the menu code has to find the
// item for the typed character.
LRESULT CMainFrame::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    return CMenuXP::OnMenuChar(this, nChar, nFlags, pMenu);
}

void CMainFrame::OnHelpContents()
{
    // The name is appended without a separator, so GetModuleFolder has to return a path ending in
    // a backslash.
    ShowHelpContents(GetModuleFolder() + "vk.chm");
}

void CMainFrame::OnWebPage()
{
    CString strAddress;
    // Without the address string in the resources the command does nothing.
    if (strAddress.LoadFromResource(IDS_WEB_PAGE_ADDRESS))
        OpenWebPage(strAddress);
}

void CMainFrame::OnSendFeedback()
{
    OpenFeedbackMail(m_hWnd);
}
