#include "ui/FrameWnd.h"

#include "ui/ResourceModule.h"
#include "ui/StatusBar.h"
#include "ui/WinApp.h"

#include <commctrl.h>

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_NCDESTROY()
    ON_WM_INITMENUPOPUP()
    ON_WM_SETFOCUS()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
    ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_NOTIFY_RANGE(TTN_GETDISPINFOA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_RANGE(TTN_GETDISPINFOW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

namespace
{
// The status prompt (before "\n") or the tooltip (after it) of a command's string.
const UINT_PTR kRetryCloseTimer = 0xE001;
const UINT kRetryCloseDelayMs = 50;

// A key that edits text (delete, copy, cut, paste, undo, select all) typed into an edit box that
// takes input: the box's own, never the frame's accelerator of the same key (Delete would remove
// items, Ctrl+C copy another pane's selection).
bool IsEditingKeyForEdit(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    char szClass[32] = "";
    ::GetClassNameA(msg.hwnd, szClass, sizeof(szClass));
    if (lstrcmpiA(szClass, "Edit") != 0 || (::GetWindowLongPtrA(msg.hwnd, GWL_STYLE) & ES_READONLY) != 0)
        return false;
    const bool bControl = ::GetKeyState(VK_CONTROL) < 0;
    const bool bAlt = ::GetKeyState(VK_MENU) < 0;
    switch (msg.wParam)
    {
    case VK_DELETE:
    case VK_INSERT: return !bAlt;
    case VK_BACK: return true;
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Z': return bControl && !bAlt;
    default: return false;
    }
}

CString CommandText(UINT nID, bool bTooltip)
{
    CString strText;
    if (!strText.LoadFromResource(nID))
        return CString();
    int nBreak = strText.Find('\n');
    if (nBreak < 0)
        return bTooltip ? CString() : strText;
    return bTooltip ? strText.Mid(nBreak + 1) : strText.Left(nBreak);
}
}

CFrameWnd::CFrameWnd() {}

CFrameWnd::~CFrameWnd()
{
    // The menu bar goes with the window (DestroyWindow destroys it); only an unused one is ours.
    if (m_menu.m_hMenu && m_hWnd && ::GetMenu(m_hWnd) == m_menu.m_hMenu)
        m_menu.Detach();
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void*)
{
    m_nIDResource = nIDResource;
    HINSTANCE hModule = GetResourceModule();
    m_strTitle.LoadFromResource(nIDResource);
    m_menu.LoadFromResource(nIDResource);
    m_hAccelTable = ::LoadAcceleratorsA(hModule, MAKEINTRESOURCEA(nIDResource));

    if (!CreateEx(0, nullptr, m_strTitle, dwDefaultStyle & ~FWS_ADDTOTITLE, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, SafeHwnd(pParentWnd), m_menu.m_hMenu))
        return FALSE;
    // The window owns its menu bar from now on.
    m_menu.Detach();
    RecalcLayout();
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
    {
        HICON hIcon = m_nIDResource ? ::LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(m_nIDResource)) : nullptr;
        cs.lpszClass = RegisterWindowClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1), hIcon);
    }
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo)
{
    CWnd* pView = GetActiveView();
    if (pView && pView != this && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = GetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_hAccelTable)
        return FALSE;
    if (IsEditingKeyForEdit(*pMsg))
        return FALSE;
    return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
}

void CFrameWnd::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

void CFrameWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        CControlBar* pBar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(hChild));
        // The bar's own style: before the frame is shown no child counts as visible, and the
        // frame's first layout would be undone, children and all, when it is shown.
        if (!pBar || !(pBar->GetStyle() & WS_VISIBLE))
            continue;
        pBar->RepositionBar();
        CRect bar;
        pBar->GetWindowRect(&bar);
        if (pBar->GetBarStyle() & CBRS_ALIGN_BOTTOM)
            client.bottom -= bar.Height();
        else
            client.top += bar.Height();
    }
    if (HWND hPane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
    {
        if (client.bottom < client.top)
            client.bottom = client.top;
        ::SetWindowPos(hPane, nullptr, client.left, client.top, client.Width(), client.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow)
{
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    return dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, nID)));
}

void CFrameWnd::SetMessageText(const char* pszText)
{
    // The message pane is the status bar's first pane (ID_SEPARATOR).
    if (CStatusBar* pBar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR)))
        pBar->SetPaneText(0, pszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    if (nID == AFX_IDS_IDLEMESSAGE)
    {
        SetMessageText(GetIdleMessage());
        return;
    }
    SetMessageText(CommandText(nID, false));
}

CString CFrameWnd::GetIdleMessage() const
{
    CString strReady;
    if (!strReady.LoadFromResource(AFX_IDS_IDLEMESSAGE))
        strReady = "Ready";
    return strReady;
}

void CFrameWnd::RefreshIdleMessage()
{
    // Also before the frame's first idle moment, which a program whose timers bring nothing new
    // may not have for a long time: the pane would stay blank until then.
    if (m_nPromptID == 0)
        m_nPromptID = AFX_IDS_IDLEMESSAGE;
    if (m_nPromptID == AFX_IDS_IDLEMESSAGE)
        SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnClose()
{
    if (PutOffCloseDuringModalLoop())
        return;
    DestroyWindow();
}

bool CFrameWnd::PutOffCloseDuringModalLoop()
{
    // A dialog, message box or menu running over the frame ends first (as if cancelled); the
    // frame closes once the code that opened it has returned, so that nothing after the loop
    // runs on a gone frame. The close is tried again on a timer, not by a posted message: a loop
    // that cannot be ended would take the message at once, again and again.
    if (!InModalRun() && GetThreadCallDepth() <= 1)
        return false;
    m_bClosePending = true;
    CancelModalRuns();
    ::SetTimer(m_hWnd, kRetryCloseTimer, kRetryCloseDelayMs, &CFrameWnd::RetryClose);
    return true;
}

void CALLBACK CFrameWnd::RetryClose(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD)
{
    ::KillTimer(hWnd, nIDEvent);
    ::SendMessageA(hWnd, WM_CLOSE, 0, 0);
}

void CFrameWnd::OnNcDestroy()
{
    CWinApp* pApp = GetApp();
    if (pApp && pApp->m_pMainWnd == this)
    {
        pApp->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    CWnd::OnNcDestroy();
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopup, nIndex, bSysMenu);
    if (!bSysMenu)
        UpdatePopupCommandUI(pPopup, this, m_bAutoMenuEnable);
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    UINT nItem = LOWORD(wParam), nFlags = HIWORD(wParam);
    // Closing the menu (no menu, flags 0xFFFF) and popups and separators show the idle text.
    if ((nFlags == 0xFFFF && !lParam) || (nFlags & (MF_POPUP | MF_SEPARATOR)) || nItem == 0)
        m_nPromptID = AFX_IDS_IDLEMESSAGE;
    else
        m_nPromptID = nItem;
    SetMessageText(m_nPromptID);
    return 0;
}

LRESULT CFrameWnd::OnExitMenuLoop(WPARAM, LPARAM)
{
    m_nPromptID = AFX_IDS_IDLEMESSAGE;
    SetMessageText(AFX_IDS_IDLEMESSAGE);
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // The message pane starts with the idle text.
    if (m_nPromptID == 0)
    {
        m_nPromptID = AFX_IDS_IDLEMESSAGE;
        SetMessageText(AFX_IDS_IDLEMESSAGE);
    }
    return 0;
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (HWND hPane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::SetFocus(hPane);
    else
        CWnd::OnSetFocus(pOldWnd);
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* pBar = GetControlBar(nID == ID_VIEW_TOOLBAR ? AFX_IDW_TOOLBAR : AFX_IDW_STATUS_BAR);
    if (!pBar)
        return FALSE;
    ShowControlBar(pBar, !pBar->IsWindowVisible());
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID == ID_VIEW_TOOLBAR ? AFX_IDW_TOOLBAR : AFX_IDW_STATUS_BAR);
    if (!pBar)
    {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(pBar->IsWindowVisible() ? 1 : 0);
}

void CFrameWnd::OnToolTipText(UINT nID, NMHDR* pHeader, LRESULT* pResult)
{
    CString strTip = CommandText(nID, true);
    if (pHeader->code == TTN_GETDISPINFOA)
    {
        NMTTDISPINFOA* pInfo = reinterpret_cast<NMTTDISPINFOA*>(pHeader);
        lstrcpynA(pInfo->szText, strTip, sizeof(pInfo->szText));
    }
    else
    {
        NMTTDISPINFOW* pInfo = reinterpret_cast<NMTTDISPINFOW*>(pHeader);
        ::MultiByteToWideChar(CP_ACP, 0, strTip, -1, pInfo->szText, sizeof(pInfo->szText) / sizeof(WCHAR));
    }
    *pResult = 0;
}
