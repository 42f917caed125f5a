#include "EngineWindow.h"

#include "EngineResource.h"
#include "GuiLauncher.h"
#include "TrayIcon.h"

#include "engine/EngineInterface.h"
#include "foundation/AppPaths.h"
#include "foundation/Event.h"
#include "foundation/Tracer.h"

#include <exception>
#include <string>

namespace
{
const UINT_PTR TRAY_TIMER_ID = 1;
const UINT TRAY_TIMER_MS = 1000;
// The pause after stopping the kernel at the end of the session when the engine did not confirm
// its stop, so that the channel's closing notice still reaches a connected program.
const DWORD END_SESSION_PAUSE_MS = 100;

// A manual-reset event, made once by its first user.
CEvent& EngineStoppedEvent()
{
    struct CStoppedEvent
    {
        CStoppedEvent() { event.Create(true, false); }
        CEvent event;
    };
    static CStoppedEvent s_stopped;
    return s_stopped.event;
}

// Set when the window thread leaves, whichever way.
CEvent& WindowThreadEndedEvent()
{
    struct CEndedEvent
    {
        CEndedEvent() { event.Create(true, false); }
        CEvent event;
    };
    static CEndedEvent s_ended;
    return s_ended.event;
}

struct CWindowThreadScope
{
    CWindowThreadScope() { WindowThreadEndedEvent().Reset(); }
    ~CWindowThreadScope() { WindowThreadEndedEvent().Set(); }
};

// Whether the window is one the keys can go back to after the menu: shown, enabled, another's.
bool CanTakeKeysBack(HWND hCandidate, HWND hEngine)
{
    return hCandidate != nullptr && hCandidate != hEngine && ::IsWindow(hCandidate) && ::IsWindowVisible(hCandidate) &&
           ::IsWindowEnabled(hCandidate);
}

// The window the keys go back to after the menu. The click on the icon may have given the
// notification area's own window the activation (wine's, framed by wine itself): the keys go to
// the uppermost window of the desktop, where the user worked before.
HWND WindowTheUserWorkedIn(HWND hForeground, HWND hEngine)
{
    if (!IsNotificationAreaWindow(hForeground))
        return hForeground;
    for (HWND hWindow = ::GetTopWindow(nullptr); hWindow != nullptr; hWindow = ::GetWindow(hWindow, GW_HWNDNEXT))
        if (CanTakeKeysBack(hWindow, hEngine) && !IsNotificationAreaWindow(hWindow) &&
            ::GetWindow(hWindow, GW_OWNER) == nullptr &&
            (::GetWindowLongA(hWindow, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0)
            return hWindow;
    return nullptr;
}

// The engine's window on the display for the time of its menu, one pixel at the pointer: wine
// hands the display's keyboard only to a window that is shown, and the keys (Escape, the arrows)
// would otherwise go on to the window that had them while the menu waits for them in vain.
class CShownForMenu
{
public:
    CShownForMenu(HWND hWnd, const POINT& at) : m_hWnd(hWnd)
    {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, 1, 1, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    ~CShownForMenu() { ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE); }
    CShownForMenu(const CShownForMenu&) = delete;
    CShownForMenu& operator=(const CShownForMenu&) = delete;

private:
    HWND m_hWnd;
};

void ShowTrayMenu(HWND hWnd)
{
    HMENU hMenu = ::LoadMenuA(GetEngineInstance(), MAKEINTRESOURCEA(GetTrayMenuId(KernelIsBusy())));
    if (hMenu == nullptr)
        return;
    HMENU hPopup = ::GetSubMenu(hMenu, 0);
    ::SetMenuDefaultItem(hPopup, ID_TRAY_OPEN, FALSE);
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    const HWND hBefore = WindowTheUserWorkedIn(::GetForegroundWindow(), hWnd);
    {
        CShownForMenu shown(hWnd, cursor);
        // The menu closes on Escape and when the user clicks elsewhere only while its owner is in
        // front; the null message afterwards lets the owner's thread notice that it has closed.
        ::SetForegroundWindow(hWnd);
        ::TrackPopupMenu(hPopup, 0, cursor.x, cursor.y, 0, hWnd, nullptr);
        ::PostMessageA(hWnd, WM_NULL, 0, 0);
    }
    ::DestroyMenu(hMenu);
    // Nothing took the keys as the menu closed (Escape, or a click that the menu took): they go back
    // to the window that had them, as the menu had never been.
    const HWND hNow = ::GetForegroundWindow();
    if ((hNow == nullptr || hNow == hWnd) && CanTakeKeysBack(hBefore, hWnd))
        ::SetForegroundWindow(hBefore);
}

LRESULT OnEndSession()
{
    KernelStop();
    // Returning lets Windows end the process: first let the main thread finish stopping, so that
    // a running backup has ended and the settings file is written completely.
    if (!WaitForEngineStopped(END_SESSION_WAIT_MS))
        ::Sleep(END_SESSION_PAUSE_MS);
    return 0;
}

void OnCommand(HWND hWnd, WORD nCommand)
{
    switch (nCommand)
    {
    case ID_TRAY_SHUTDOWN:
        OnTrayShutdown(hWnd);
        break;
    case ID_TRAY_OPEN:
        OpenGui();
        break;
    case ID_TRAY_RUNSTOP:
        OnTrayRunStop();
        break;
    default:
        break;
    }
}
} // namespace

int GetTrayMenuId(bool bBusy) { return bBusy ? IDR_TRAY_MENU_BUSY : IDR_TRAY_MENU_IDLE; }

void OnTrayRunStop()
{
    // A refusal (another operation has just started) changes nothing and is not shown.
    if (KernelIsBusy())
        KernelAbort();
    else
        KernelBackup();
}

void OnTrayShutdown(HWND hWnd)
{
    // The running backup is asked to stop first: the notification area may take seconds to
    // answer the removal of the icon (wine's takes two), in which the backup would go on.
    KernelStop();
    RemoveTrayIcon(hWnd);
    ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
}

void SignalEngineStopped() { EngineStoppedEvent().Set(); }

bool WaitForEngineStopped(DWORD dwMilliseconds) { return EngineStoppedEvent().Wait(dwMilliseconds) == WAIT_OBJECT_0; }

bool CloseEngineWindow(DWORD dwMilliseconds)
{
    const HWND hWnd = GetTrayIcon().GetWindow();
    if (hWnd == nullptr)
        return true;
    ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
    return WindowThreadEndedEvent().Wait(dwMilliseconds) == WAIT_OBJECT_0;
}

namespace
{
LRESULT HandleEngineMessage(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Explorer sends this to every top-level window when it has made the notification area anew.
    static const UINT s_nTaskbarCreated = ::RegisterWindowMessageA("TaskbarCreated");
    if (s_nTaskbarCreated != 0 && nMsg == s_nTaskbarCreated)
    {
        AddTrayIcon(hWnd);
        GetTrayIcon().ForgetLastIcon();
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    }
    switch (nMsg)
    {
    case WM_CREATE:
        AddTrayIcon(hWnd);
        break;
    case WM_DESTROY:
        if (GetTrayIcon().IsShown())
            RemoveTrayIcon(hWnd);   // also when the window goes without the Shutdown command
        ::PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        return OnEndSession();   // whatever wParam says: the session may end
    case WM_COMMAND:
        OnCommand(hWnd, LOWORD(wParam));   // from the menu, or posted by the shut-down helper
        break;
    case WM_TIMER:
        GetTrayIcon().Update();
        break;
    case WM_TRAYNOTIFY:
        if (lParam == WM_RBUTTONDOWN)
            ShowTrayMenu(hWnd);
        else if (lParam == WM_LBUTTONDBLCLK)
            OpenGui();
        return 0;
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
}
} // namespace

LRESULT CALLBACK EngineWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // No exception may unwind into the system's code that called the procedure: it is traced,
    // and the window goes on with the next message.
    try
    {
        return HandleEngineMessage(hWnd, nMsg, wParam, lParam);
    }
    catch (const std::exception& error)
    {
        CheckPoint((std::string("! tray window: ") + error.what()).c_str());
    }
    catch (...)
    {
        CheckPoint("! tray window: an unexpected error");
    }
    return 0;
}

unsigned __stdcall EngineWindowThread(void*)
{
    CWindowThreadScope scope;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = EngineWndProc;
    windowClass.hInstance = GetEngineInstance();
    windowClass.lpszClassName = GetEngineFileName();
    if (::RegisterClassA(&windowClass) == 0)
        return (unsigned)LastErrorID();
    // The icon is added while the window is created (WM_CREATE), so the handle is known first
    // through the procedure's own argument and kept here for the timer and the shut-down.
    const HWND hWnd = ::CreateWindowExA(0, GetEngineFileName(), "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                        GetEngineInstance(), nullptr);
    if (hWnd == nullptr)
        return (unsigned)LastErrorID();
    GetTrayIcon().SetWindow(hWnd);
    ::ShowWindow(hWnd, SW_HIDE);
    ::SetTimer(hWnd, TRAY_TIMER_ID, TRAY_TIMER_MS, nullptr);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    GetTrayIcon().SetWindow(nullptr);
    return 0;
}
