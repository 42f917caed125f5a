/*
 * Runs the program around a single application object held in g_pApp. RunWinApp fills in that
 * object and calls InitInstance, then Run alternates idle work with PumpMessage until WM_QUIT, and
 * ExitInstance supplies the exit code. Before dispatch each message is offered to the windows from
 * its target upwards. Exceptions caught in window procedures come back here to be traced and
 * shown.
 */
#include "ui/WinApp.h"

#include "ui/QuietTimer.h"
#include "ui/ResourceModule.h"
#include "ui/TempObjects.h"
#include "ui/Wnd.h"

#include "foundation/ErrorID.h"
#include "foundation/Tracer.h"

#include <new>
#include <stdexcept>

namespace
{
// Initialised at compile time, so it is already null when the constructor of a static application
// object in another source file sets it.
CWinApp* g_pApp = nullptr;
}

CWinApp* GetApp()
{
    return g_pApp;
}

CWnd* GetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

CString GetAppTitle()
{
    if (g_pApp && !g_pApp->m_strAppName.IsEmpty())
        return g_pApp->m_strAppName;
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    CString strName(szPath);
    // For "C:\Tools\Demo.exe" the last backslash is at index 8, so Mid(9) leaves "Demo.exe"; the
    // dot is then at 4 and Left(4) gives "Demo".
    strName = strName.Mid(strName.ReverseFind('\\') + 1);
    int nDot = strName.ReverseFind('.');
    // A dot at index 0 does not count as an extension, since cutting there would leave an empty
    // title.
    return nDot > 0 ? strName.Left(nDot) : strName;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* pszAppName) : m_strAppName(pszAppName)
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    // An object constructed later has taken the pointer over, and destroying the earlier one must
    // not clear it.
    if (g_pApp == this)
        g_pApp = nullptr;
}

int CWinApp::ExitInstance()
{
    TempObjects::Purge();
    // Still 0 after a failed InitInstance, unless the program set it or a nested PumpMessage met
    // WM_QUIT.
    return m_nExitCode;
}

void CWinApp::OnAppExit()
{
    // Posted, so the command handler returns first and the main window then closes through its own
    // WM_CLOSE handling.
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        m_pMainWnd->PostMsg(WM_CLOSE);
}

bool CWinApp::PumpMessage()
{
    MSG msg;
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0)
    {
        // WM_QUIT carries the value given to PostQuitMessage.
        m_nExitCode = (int)msg.wParam;
        return false;
    }
    // Copied before translation, which gets a writable pointer: Run later judges the message as it
    // was retrieved.
    m_msgCur = msg;
    if (!PreTranslateMessage(&msg))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // Also true for a message that PreTranslateMessage swallowed; false means only that the loop
    // is to end.
    return true;
}

int CWinApp::Run()
{
    // Idle work waits for an empty queue, but not for ever: a timer whose work outlasts its period
    // keeps the queue full, and the command-UI would stand still for as long as it runs.
    const DWORD MAX_IDLE_WAIT_MS = 200;
    bool bIdle = true;
    DWORD dwIdleDueSince = ::GetTickCount();
    for (;;)
    {
        MSG msg;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x000000C0 is 208 ms, which is overdue.
        const bool bOverdue = bIdle && ::GetTickCount() - dwIdleDueSince >= MAX_IDLE_WAIT_MS;
        // When overdue, only the call with count 0 goes ahead of waiting messages; further calls
        // need an empty queue. PM_NOREMOVE leaves the message for PumpMessage.
        for (LONG lIdle = 0; bIdle && ((lIdle == 0 && bOverdue) || !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));)
            if (!OnIdle(lIdle++))
                bIdle = false;
        if (!PumpMessage())
            return ExitInstance();
        // While idle work is still pending the due time is left alone, otherwise a steady stream
        // of messages would keep pushing it back.
        if (!bIdle && IsIdleMessage(&m_msgCur))
        {
            bIdle = true;
            dwIdleDueSince = ::GetTickCount();
        }
    }
}

BOOL CWinApp::IsIdleMessage(const MSG* pMsg)
{
    const UINT WM_SYSTIMER = 0x0118;   // the caret's blink
    switch (pMsg->message)
    {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case WM_SYSTIMER:
        return FALSE;
    case WM_TIMER:
    {
        // A cast of null gives null, so a timer without a window, or on a window without an
        // object, counts as a reason for idle work.
        const IQuietTimer* pTimer = dynamic_cast<const IQuietTimer*>(CWnd::FromHandlePermanent(pMsg->hwnd));
        return pTimer == nullptr || !pTimer->IsQuietTick(pMsg->wParam);
    }
    default:
        return TRUE;
    }
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // An override that asks for more idle calls can pass every count on to this method; the update
    // still runs once per idle period.
    if (lCount > 0)
        return FALSE;
    UpdateCommandItems();
    // Purged after the update, so that temporary wrappers made by the update handlers go as well.
    TempObjects::Purge();
    return FALSE;
}

void CWinApp::UpdateCommandItems()
{
    if (m_pMainWnd && m_pMainWnd->IsWindow())
    {
        // SendToDescendants reaches only the children, so the main window gets its own message
        // first.
        m_pMainWnd->SendMsg(WM_IDLEUPDATECMDUI, TRUE);
        // A frame's bars are its own children (its layout places no others).
        m_pMainWnd->SendToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, false);
    }
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    return PreTranslateThroughParents(pMsg);
}

LRESULT CWinApp::ProcessWndProcException(std::exception_ptr pException, const MSG* pMsg)
{
    CString strText = DescribeException(pException);
    // Traced before the box, because MsgBox shows nothing once closing has begun.
    CheckPoint(("! " + strText.str()).c_str());
    if (pMsg->message == WM_PAINT)
        ::ValidateRect(pMsg->hwnd, nullptr);   // or the window asks to be painted forever
    MsgBox(strText, MB_OK | MB_ICONERROR, pMsg->hwnd);
    return pMsg->message == WM_CREATE ? -1 : 0;
}

int CWinApp::MsgBox(const char* pszText, UINT nType, HWND hOwner)
{
    // A new box would hold up the shutdown that CancelModalRuns started, so the caller gets the
    // answer of a cancelled one.
    if (CWnd::HasClosingBegun())
        return IDCANCEL;
    if (!hOwner && m_pMainWnd)
        hOwner = m_pMainWnd->GetSafeHwnd();
    return CWnd::ShowMessageBox(hOwner, pszText, GetAppTitle(), nType);
}

HICON CWinApp::LoadAppIcon(UINT nID) const
{
    // LoadIcon returns a shared icon, which the caller must not destroy.
    return ::LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(nID));
}

int RunWinApp(HINSTANCE hInstance, const char* pszCmdLine, int nCmdShow)
{
    CWinApp* pApp = GetApp();
    if (!pApp)
        return -1;
    pApp->m_hInstance = hInstance;
    // Only the pointer is kept, so the text must outlive the application object's use of it.
    pApp->m_lpCmdLine = pszCmdLine ? pszCmdLine : "";
    pApp->m_nCmdShow = nCmdShow;
    // A name given to the constructor wins. The title is loaded before InitInstance, so message
    // boxes shown there already have it.
    if (pApp->m_strAppName.IsEmpty())
        pApp->m_strAppName.LoadFromResource(IDS_APP_TITLE);
    // Run calls ExitInstance itself when its loop ends, so this path is needed only when the loop
    // never starts.
    if (!pApp->InitInstance())
        return pApp->ExitInstance();
    return pApp->Run();
}

BOOL PreTranslateThroughParents(MSG* pMsg)
{
    // A thread message has no window: the loop is skipped and the result is FALSE.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        // GetParent returns the owner of a top-level popup, so the walk stops here; otherwise a
        // dialog's keys would be offered to its owner too.
        if (!(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

CString DescribeException(std::exception_ptr pException)
{
    try
    {
        // Rethrowing is the way to get at the type. The bad_alloc handler has to stand before the
        // one for std::exception, its base class.
        std::rethrow_exception(pException);
    }
    catch (const ErrorIDException& error)
    {
        return CString(GetErrorText(error.errorID));
    }
    catch (const std::bad_alloc&)
    {
        return CString("Out of memory.");
    }
    catch (const std::exception& error)
    {
        return CString(error.what());
    }
    catch (...)
    {
        return CString("An unexpected error occurred.");
    }
}

LRESULT ReportWindowProcException(std::exception_ptr pException, const MSG& msg)
{
    if (CWinApp* pApp = GetApp())
    {
        try
        {
            return pApp->ProcessWndProcException(pException, &msg);
        }
        catch (...)
        {
            // The reporter itself may not throw past the window procedure either.
        }
    }
    // Reached without an application object and also when its handler threw; this path traces only
    // and shows no box.
    CheckPoint(("! " + DescribeException(pException).str()).c_str());
    return msg.message == WM_CREATE ? -1 : 0;
}
