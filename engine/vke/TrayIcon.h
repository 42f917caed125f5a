#pragma once
// The engine's icon in the notification area: added with the window, kept in step with the
// engine's state once a second, removed at shut-down.

#include <windows.h>

#include <string>

const UINT TRAY_ICON_ID = 2000;
const UINT WM_TRAYNOTIFY = WM_USER + 1;

// Whether the window is the notification area's own (the taskbar's, or wine's window of its own).
bool IsNotificationAreaWindow(HWND hWnd);
// Windows XP and later draw the icons with soft edges; older versions get the flat set.
bool IsXPLookVersion(const OSVERSIONINFOA& version);

class CTrayIcon
{
public:
    // Decides once, from the running Windows version, which set of icons the process uses.
    CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    bool UsesXPLook() const { return m_bXPLook; }

    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }
    HWND GetWindow() const { return m_hWnd; }

    // The icon last sent to the notification area; 0 before the first tick and after the area
    // was recreated, so that the next tick sends the present picture and tip again.
    int GetLastIcon() const { return m_nLastIcon; }
    void ForgetLastIcon() { m_nLastIcon = 0; }

    // Whether the notification area took the icon when it was last added, and it has not been
    // removed since.
    bool IsShown() const { return m_bShown; }
    void SetShown(bool bShown) { m_bShown = bShown; }

    // One tick of the one-second timer: sends the picture and the tip when the picture changed,
    // and shows the notification area's window again when it was closed (KeepAreaShown).
    void Update();

    // Wine without a desktop shows the icons in a small window of its own, whose close box hides
    // it with every icon in it until wine's session ends: the engine's icon and menu (Open, Run
    // Backup Now, Shutdown) were then gone while the engine ran on, and an engine started later in
    // that session added its icon to the hidden window. Such a window, hidden while it holds the
    // engine's icon, is shown again.
    void KeepAreaShown();

private:
    bool m_bXPLook;
    HWND m_hWnd;
    volatile int m_nLastIcon;
    volatile bool m_bShown;
};

// The engine's one tray icon, built on first use (the entry function's static start-up builds it
// before anything else).
CTrayIcon& GetTrayIcon();

// The instance whose resources (icons, menus, strings) the engine uses; the entry function sets it.
void SetEngineInstance(HINSTANCE hInstance);
HINSTANCE GetEngineInstance();

// A string of the string table, at most 1023 characters; empty when it is missing.
std::string LoadResString(UINT nId);

void AddTrayIcon(HWND hWnd);
void ModifyTrayIcon(HWND hWnd, int nIcon, const std::string& strTip);
void RemoveTrayIcon(HWND hWnd);
