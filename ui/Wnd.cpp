#include "ui/Wnd.h"

#include "ui/CmdUI.h"
#include "ui/CommonControls.h"
#include "ui/ResourceModule.h"
#include "ui/TempObjects.h"
#include "ui/WinApp.h"

#include "foundation/Tracer.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
// The window property that leads from a window to its object.
const char* const kObjectProperty = "VkWndObject";
// The procedure under ours, kept on the window while another subclass sits on top of ours, so
// that our procedure can still pass messages down after its object let go of the window.
const char* const kSuperProperty = "VkWndSuper";

struct CreationHook
{
    CWnd* pPending = nullptr;
    HHOOK hHook = nullptr;
    int nDepth = 0;
};

CreationHook& ThreadCreationHook()
{
    thread_local CreationHook hook;
    return hook;
}

std::vector<CWnd*>& ThreadModalRuns()
{
    thread_local std::vector<CWnd*> runs;
    return runs;
}

// Calls of our window procedures on the thread's stack that have not returned yet.
int& ThreadCallDepth()
{
    thread_local int nDepth = 0;
    return nDepth;
}

const char kDialogClass[] = "#32770";

bool IsSystemDialog(HWND hWnd)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    return lstrcmpA(szClass, kDialogClass) == 0 && CWnd::FromHandlePermanent(hWnd) == nullptr;
}

BOOL CALLBACK FindSystemDialog(HWND hWnd, LPARAM lParam)
{
    if (!IsSystemDialog(hWnd))
        return TRUE;
    *reinterpret_cast<bool*>(lParam) = true;
    return FALSE;
}

// The file dialogs and the folder browser take any end but their own Cancel's as a choice (the
// highlighted folder, the typed name): each is cancelled through its Cancel command. A dialog
// that has no cancel of its own (a Yes/No message box) ignores that and is ended with IDCANCEL.
BOOL CALLBACK EndSystemDialog(HWND hWnd, LPARAM)
{
    if (!IsSystemDialog(hWnd))
        return TRUE;
    ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)::GetDlgItem(hWnd, IDCANCEL));
    // An ended dialog is hidden at once, though its loop has not returned yet.
    if (::IsWindow(hWnd) && ::IsWindowVisible(hWnd))
        ::EndDialog(hWnd, IDCANCEL);
    return TRUE;
}

bool& ThreadClosingBegun()
{
    thread_local bool bBegun = false;
    return bBegun;
}

bool IsControlColorMessage(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}
}

// ---- Objects and handles -----------------------------------------------------------------------

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_bCreatedHere(false), m_currentMsg() {}

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    if (!m_bChained && FromHandlePermanent(m_hWnd) != this)
    {
        Detach();
        return;
    }
    // The derived parts are gone already: the window gets only the library's default handling.
    if (m_bCreatedHere && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    if (m_hWnd)
        UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    return static_cast<CWnd*>(::GetPropA(hWnd, kObjectProperty));
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    return TempObjects::Get<CWnd>(hWnd);
}

bool CWnd::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    return hWnd != nullptr;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::AttachProcedure(HWND hWnd)
{
    m_hWnd = hWnd;
    ::SetPropA(hWnd, kObjectProperty, this);
    m_pfnSuper = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)&CWnd::StaticWindowProc);
    ::SetPropA(hWnd, kSuperProperty, (HANDLE)m_pfnSuper);
    RunPreSubclassWindow();
}

void CWnd::AttachToChain(HWND hWnd)
{
    m_hWnd = hWnd;
    m_bChained = true;
    ::SetWindowSubclass(hWnd, &CWnd::ChainedWindowProc, (UINT_PTR)this, (DWORD_PTR)this);
    RunPreSubclassWindow();
}

void CWnd::RunPreSubclassWindow()
{
    // Runs inside a window creation or a dialog's set-up: no exception may leave it.
    try
    {
        PreSubclassWindow();
    }
    catch (...)
    {
        MSG msg = {};
        msg.hwnd = m_hWnd;
        ReportWindowProcException(std::current_exception(), msg);
    }
}

bool CWnd::SubclassWindow(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd) || m_hWnd)
        return false;
    // A window that is (or was) an object's keeps that object's procedure where it is.
    if (FromHandlePermanent(hWnd) || ::GetPropA(hWnd, kSuperProperty))
        AttachToChain(hWnd);
    else
        AttachProcedure(hWnd);
    return true;
}

bool CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    return pParent && SubclassWindow(::GetDlgItem(pParent->m_hWnd, nID));
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd)
        return nullptr;
    if (m_bChained)
    {
        ::RemoveWindowSubclass(hWnd, &CWnd::ChainedWindowProc, (UINT_PTR)this);
        m_bChained = false;
    }
    else
    {
        // Another subclass on top of ours keeps its place: our procedure stays under it and
        // passes everything down through the kept property.
        bool bOnTop = (WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == &CWnd::StaticWindowProc;
        if (m_pfnSuper && bOnTop)
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        if (bOnTop)
            ::RemovePropA(hWnd, kSuperProperty);
        if (FromHandlePermanent(hWnd) == this)
            ::RemovePropA(hWnd, kObjectProperty);
    }
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
    m_bCreatedHere = false;
    return hWnd;
}

void CWnd::DetachAfterLastMessage()
{
    UnsubclassWindow();
}

// ---- Creation ----------------------------------------------------------------------------------

LRESULT CALLBACK CWnd::CreationHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    CreationHook& hook = ThreadCreationHook();
    // The first window made after HookCreation is the object's own; the windows it makes while
    // it is being created (children, a dialog's controls) are not.
    if (nCode == HCBT_CREATEWND && hook.pPending)
    {
        CWnd* pWnd = hook.pPending;
        hook.pPending = nullptr;
        pWnd->AttachProcedure((HWND)wParam);   // its PreSubclassWindow has a boundary of its own
    }
    return ::CallNextHookEx(hook.hHook, nCode, wParam, lParam);
}

void CWnd::HookCreation(CWnd* pWnd)
{
    EnsureCommonControls();
    CreationHook& hook = ThreadCreationHook();
    if (hook.nDepth++ == 0)
        hook.hHook = ::SetWindowsHookExA(WH_CBT, &CWnd::CreationHookProc, nullptr, ::GetCurrentThreadId());
    hook.pPending = pWnd;
}

void CWnd::UnhookCreation()
{
    CreationHook& hook = ThreadCreationHook();
    hook.pPending = nullptr;
    if (--hook.nDepth == 0 && hook.hHook)
    {
        ::UnhookWindowsHookEx(hook.hHook);
        hook.hHook = nullptr;
    }
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = GetDefaultWindowClass();
    return TRUE;
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                    DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, SafeHwnd(pParentWnd),
                    (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                    DWORD dwStyle, int x, int y, int cx, int cy, HWND hWndParent, HMENU nIDorHMenu,
                    void* lpParam)
{
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = GetWindowClassModule();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs))
        return FALSE;

    HookCreation(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    UnhookCreation();
    if (!hWnd)
        return FALSE;
    m_bCreatedHere = true;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    if (m_bChained || FromHandlePermanent(m_hWnd) == this)
        return ::DestroyWindow(m_hWnd);
    // A wrapper without our procedure learns nothing of WM_NCDESTROY: let go of the handle here.
    BOOL bDestroyed = ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return bDestroyed;
}

namespace
{
void ActivateOwner(HWND hOwner)
{
    ::SetForegroundWindow(hOwner);
    ::SetActiveWindow(hOwner);
}
}   // namespace

int CWnd::ShowMessageBox(HWND hOwner, const char* pszText, const char* pszCaption, UINT nType)
{
    const int nResult = ::MessageBoxA(hOwner, pszText, pszCaption, nType);
    // The box had the activation while it was answered; wine without a window manager gives it
    // to another program's window when the box goes.
    const HWND hRoot = hOwner != nullptr ? ::GetAncestor(hOwner, GA_ROOT) : nullptr;
    DWORD dwForeground = 0;
    ::GetWindowThreadProcessId(::GetForegroundWindow(), &dwForeground);
    if (hRoot != nullptr && ::IsWindowVisible(hRoot) && ::IsWindowEnabled(hRoot) &&
        dwForeground != ::GetCurrentProcessId())
        ActivateOwner(hRoot);
    return nResult;
}

void CWnd::EndModalRun(HWND hOwner, bool bOwnerWasEnabled, bool bWasActive)
{
    // Windows hands the activation of a closing modal window back to its owner. Wine framing its
    // windows itself (no window manager, Managed=N) hands it to the next window in its order,
    // such as its own notification area's: the owner's keys then went nowhere until a click.
    const bool bGiveBack = hOwner && (bWasActive || ::GetActiveWindow() == m_hWnd);
    if (bOwnerWasEnabled)
        ::EnableWindow(hOwner, TRUE);
    if (bGiveBack)
        ActivateOwner(hOwner);
    if (m_hWnd)
        DestroyWindow();
}

void CWnd::HideForOwner(HWND hOwner, bool bEnableOwner)
{
    // Hidden the plain way while its owner is still disabled, an active window hands the
    // activation to the next window in the system's order: another program's, such as wine's
    // notification-area window. Wine framing its windows itself (no window manager) then leaves the
    // display's keyboard focus off the owner, though it reports the owner active once it is given
    // the activation back: the owner's keys went nowhere until a click.
    const bool bWasActive = m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd;
    if (bEnableOwner)
        ::EnableWindow(hOwner, TRUE);
    if (m_hWnd == nullptr)
        return;
    if (hOwner == nullptr)
    {
        ShowWindow(SW_HIDE);   // no owner to take the activation: the system picks the next window
        return;
    }
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (bWasActive)
        ActivateOwner(hOwner);
}

bool CWnd::InModalRun()
{
    if (!ThreadModalRuns().empty())
        return true;
    bool bFound = false;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindSystemDialog, (LPARAM)&bFound);
    return bFound;
}

int CWnd::GetThreadCallDepth()
{
    return ThreadCallDepth();
}

bool CWnd::HasClosingBegun()
{
    return ThreadClosingBegun();
}

void CWnd::CancelModalRuns()
{
    ThreadClosingBegun() = true;
    std::vector<CWnd*> runs = ThreadModalRuns();
    for (CWnd* pRun : runs)
        pRun->EndModalLoop(IDCANCEL);
    // The system's own loops end as if cancelled too: the menu being tracked, and the message
    // boxes and common dialogs (file, folder) of the thread.
    ::EndMenu();
    ::EnumThreadWindows(::GetCurrentThreadId(), &EndSystemDialog, 0);
}

void CWnd::EnterModalRun()
{
    ThreadModalRuns().push_back(this);
}

void CWnd::LeaveModalRun()
{
    std::vector<CWnd*>& runs = ThreadModalRuns();
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
    // Wrappers handed out during the run may not outlive it.
    TempObjects::Purge();
}

// ---- Message processing ------------------------------------------------------------------------

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd)
        return pWnd->CallWindowProcedure(message, wParam, lParam);
    // An object that let go while another subclass sat on top of it: pass everything down.
    if (WNDPROC pfnSuper = (WNDPROC)::GetPropA(hWnd, kSuperProperty))
    {
        if (message == WM_NCDESTROY)
            ::RemovePropA(hWnd, kSuperProperty);
        return ::CallWindowProcA(pfnSuper, hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CWnd::ChainedWindowProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR pRefData)
{
    return reinterpret_cast<CWnd*>(pRefData)->CallWindowProcedure(message, wParam, lParam);
}

LRESULT CWnd::CallWindowProcedure(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG saved = m_currentMsg;
    m_currentMsg.hwnd = m_hWnd;
    m_currentMsg.message = message;
    m_currentMsg.wParam = wParam;
    m_currentMsg.lParam = lParam;
    ++m_nCallDepth;
    ++ThreadCallDepth();

    LRESULT nResult = 0;
    try
    {
        nResult = WindowProc(message, wParam, lParam);
    }
    catch (...)
    {
        // No exception may unwind into the system's code that called the window procedure.
        nResult = ReportWindowProcException(std::current_exception(), m_currentMsg);
    }

    if (message == WM_NCDESTROY)
    {
        DetachAfterLastMessage();
        m_bFinalPending = true;
    }
    m_currentMsg = saved;
    --ThreadCallDepth();
    // The window may go inside any handler (its close box, a command, a dialog's OK): the
    // object is finished only when the outermost call on it unwinds, never under a running one.
    if (--m_nCallDepth == 0 && m_bFinalPending)
    {
        m_bFinalPending = false;
        PostNcDestroy();   // may delete this object
    }
    return nResult;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT nResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &nResult))
        nResult = DefaultWindowProc(message, wParam, lParam);
    return nResult;
}

LRESULT CWnd::DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_bChained)
        return ::DefSubclassProc(m_hWnd, message, wParam, lParam);
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    return DefaultWindowProc(m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    *pResult = 0;
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    if (message == WM_NOTIFY)
    {
        const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        return pHeader && OnNotify(wParam, lParam, pResult);
    }

    const MessageMapEntry* pEntry = FindEntry(GetMessageMap(), message, 0, 0);
    if (pEntry && pEntry->pfnMessage)
    {
        MessageArgs args = { message, wParam, lParam };
        *pResult = pEntry->pfnMessage(this, args);
        return TRUE;
    }

    // Without a handler of the parent, controls still handle what they reflect.
    if (IsControlColorMessage(message))
        return ReflectToChild((HWND)lParam, message, wParam, lParam, pResult);
    if (message == WM_DRAWITEM)
    {
        const DRAWITEMSTRUCT* pDrawItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return pDrawItem->CtlType != ODT_MENU && ReflectToChild(pDrawItem->hwndItem, message, wParam, lParam, pResult);
    }
    if (message == WM_MEASUREITEM)
    {
        const MEASUREITEMSTRUCT* pMeasure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        return pMeasure->CtlType != ODT_MENU &&
               ReflectToChild(::GetDlgItem(m_hWnd, pMeasure->CtlID), message, wParam, lParam, pResult);
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hControl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    if (hControl)
    {
        LRESULT nResult = 0;
        if (ReflectToChild(hControl, WM_COMMAND, wParam, lParam, &nResult))
            return TRUE;
    }
    else
    {
        // Menu (0) and accelerator (1) commands: a command its update handler disables is dropped,
        // so an accelerator cannot do what the greyed menu item would not.
        CTestCmdUI state(nID);
        state.DoUpdate(this, FALSE);
        if (!state.m_bEnabled)
            return TRUE;
        nCode = CN_COMMAND;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHeader = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectToChild(pHeader->hwndFrom, WM_NOTIFY, (WPARAM)pHeader->idFrom, lParam, pResult))
        return TRUE;
    NotifyArgs args = { pHeader, pResult };
    return OnCmdMsg((UINT)pHeader->idFrom, MakeNotifyCode((int)pHeader->code), &args, nullptr);
}

BOOL CWnd::ReflectToChild(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    CWnd* pChild = FromHandlePermanent(hChild);
    return pChild && pChild->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const MessageMap* pMap = GetMessageMap();
    if (message == WM_COMMAND)
    {
        const MessageMapEntry* pEntry = FindEntry(pMap, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
        if (!pEntry || !pEntry->pfnCommand)
            return FALSE;
        *pResult = 0;
        return pEntry->pfnCommand(this, LOWORD(wParam), HIWORD(wParam), nullptr);
    }
    if (message == WM_NOTIFY)
    {
        NMHDR* pHeader = reinterpret_cast<NMHDR*>(lParam);
        const MessageMapEntry* pEntry = FindEntry(pMap, WM_REFLECT_BASE + WM_NOTIFY, (int)pHeader->code, (UINT)pHeader->idFrom);
        if (!pEntry || !pEntry->pfnCommand)
            return FALSE;
        *pResult = 0;
        NotifyArgs args = { pHeader, pResult };
        return pEntry->pfnCommand(this, (UINT)pHeader->idFrom, (int)pHeader->code, &args);
    }
    const MessageMapEntry* pEntry = FindEntry(pMap, WM_REFLECT_BASE + message, 0, 0);
    if (!pEntry || !pEntry->pfnMessage)
        return FALSE;
    MessageArgs args = { WM_REFLECT_BASE + message, wParam, lParam };
    *pResult = pEntry->pfnMessage(this, args);
    // A control that answers a colour request with no brush leaves the colours to its parent.
    return IsControlColorMessage(message) ? *pResult != 0 : TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT nResult = 0;
    if (ReflectToChild(SafeHwnd(pWnd), m_currentMsg.message, m_currentMsg.wParam, m_currentMsg.lParam, &nResult))
        return (HBRUSH)nResult;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT pDrawItem)
{
    LRESULT nResult = 0;
    if (pDrawItem->CtlType != ODT_MENU &&
        ReflectToChild(pDrawItem->hwndItem, WM_DRAWITEM, m_currentMsg.wParam, (LPARAM)pDrawItem, &nResult))
        return;
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT pMeasureItem)
{
    LRESULT nResult = 0;
    if (pMeasureItem->CtlType != ODT_MENU &&
        ReflectToChild(::GetDlgItem(m_hWnd, pMeasureItem->CtlID), WM_MEASUREITEM, m_currentMsg.wParam,
                       (LPARAM)pMeasureItem, &nResult))
        return;
    Default();
}

void CWnd::OnSysColorChange()
{
    // Child windows get no WM_SYSCOLORCHANGE from the system; the top-level window passes it on.
    if (!(GetStyle() & WS_CHILD))
        SendToDescendants(WM_SYSCOLORCHANGE, 0, 0, true);
    Default();
}

// ---- Wrappers ----------------------------------------------------------------------------------

namespace
{
void SendToChildren(HWND hParent, UINT message, WPARAM wParam, LPARAM lParam, bool bDeep)
{
    for (HWND hChild = ::GetWindow(hParent, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        ::SendMessageA(hChild, message, wParam, lParam);
        if (bDeep)
            SendToChildren(hChild, message, wParam, lParam, true);
    }
}
}   // namespace

void CWnd::SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam, bool bDeep) const
{
    SendToChildren(m_hWnd, message, wParam, lParam, bDeep);
}

CString CWnd::GetText() const
{
    CString strText;
    int nLength = ::GetWindowTextLengthA(m_hWnd);
    if (nLength > 0)
    {
        char* pBuffer = strText.GetBuffer(nLength + 1);
        int nRead = ::GetWindowTextA(m_hWnd, pBuffer, nLength + 1);
        strText.ReleaseBuffer(nRead);
    }
    return strText;
}

CString CWnd::GetItemText(int nID) const
{
    HWND hItem = ::GetDlgItem(m_hWnd, nID);
    return hItem ? CWnd::FromHandle(hItem)->GetText() : CString();
}

CString CWnd::GetClassNameText() const
{
    char szName[256] = "";
    ::GetClassNameA(m_hWnd, szName, sizeof(szName));
    return CString(szName);
}

int CWnd::MsgBox(const char* pszText, const char* pszCaption, UINT nType)
{
    if (HasClosingBegun())
        return IDCANCEL;
    CString strCaption = pszCaption ? CString(pszCaption) : GetAppTitle();
    return ShowMessageBox(m_hWnd, pszText, strCaption, nType);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = GetStyle();
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    if (dwNew == dwStyle)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, dwNew);
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = GetExStyle();
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    if (dwNew == dwStyle)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, dwNew);
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::ClientToScreen(RECT* pRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&pRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&pRect->right));
}

void CWnd::ScreenToClient(RECT* pRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&pRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&pRect->right));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    HWND hOwner = pAlternateOwner ? pAlternateOwner->m_hWnd
                : (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoA(::MonitorFromWindow(hOwner ? hOwner : m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    CRect rcArea = monitor.rcWork;
    CRect rcCenter = rcArea;
    if (hOwner && ::IsWindowVisible(hOwner) && !::IsIconic(hOwner))
        ::GetWindowRect(hOwner, &rcCenter);

    CRect rcWindow;
    GetWindowRect(&rcWindow);
    int x = rcCenter.left + (rcCenter.Width() - rcWindow.Width()) / 2;
    int y = rcCenter.top + (rcCenter.Height() - rcWindow.Height()) / 2;
    // Inside the work area: the right and bottom edges first, so that the top-left corner wins
    // for a window larger than the area.
    if (x + rcWindow.Width() > rcArea.right)
        x = rcArea.right - rcWindow.Width();
    if (y + rcWindow.Height() > rcArea.bottom)
        y = rcArea.bottom - rcWindow.Height();
    if (x < rcArea.left)
        x = rcArea.left;
    if (y < rcArea.top)
        y = rcArea.top;

    if (GetStyle() & WS_CHILD)
    {
        POINT point = { x, y };
        ::ScreenToClient(::GetParent(m_hWnd), &point);
        x = point.x;
        y = point.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Window classes ----------------------------------------------------------------------------

HINSTANCE GetWindowClassModule()
{
    // The module that holds this code, found once. Not the resource module: the classes are
    // registered once per process, and a class of one module is not found for another, so every
    // window made after the resource module changed would fail to be created.
    static const HINSTANCE hModule = [] {
        HMODULE hFound = nullptr;
        if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  reinterpret_cast<LPCSTR>(&GetWindowClassModule), &hFound))
            hFound = ::GetModuleHandleA(nullptr);
        return hFound;
    }();
    return hModule;
}

const char* RegisterWindowClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hBackground, HICON hIcon)
{
    // Any thread may make windows of the library's classes.
    static std::mutex lock;
    static std::set<std::string> registered;
    std::lock_guard<std::mutex> guard(lock);
    char szName[96];
    std::snprintf(szName, sizeof(szName), "VkWnd:%x:%p:%p:%p", nClassStyle, (void*)hCursor, (void*)hBackground, (void*)hIcon);
    auto it = registered.find(szName);
    if (it != registered.end())
        return it->c_str();

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = nClassStyle;
    wc.lpfnWndProc = ::DefWindowProcA;   // each window gets the library's procedure at creation
    wc.hInstance = GetWindowClassModule();
    wc.hCursor = hCursor;
    wc.hbrBackground = hBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = szName;
    if (!::RegisterClassExA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return registered.insert(szName).first->c_str();
}

const char* GetDefaultWindowClass()
{
    static const char* pszName = RegisterWindowClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW));
    return pszName;
}
