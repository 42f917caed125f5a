#include "TrayIcon.h"

#include "EngineResource.h"
#include "TrayStatus.h"

#include "engine/EngineInterface.h"

#include <shellapi.h>

#include <cstring>

namespace
{
HINSTANCE g_hEngineInstance = nullptr;

// The first version of the structure: every version of the notification area understands it.
const DWORD NOTIFY_ICON_V1_SIZE = 88;

// The class of wine's own notification-area window, shown where no desktop has a taskbar.
const char STANDALONE_AREA_CLASS[] = "__winex11_standalone_tray";

bool RunningXPLook()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExA(&version))
        return false;
#pragma GCC diagnostic pop
    return IsXPLookVersion(version);
}

HICON LoadTrayImage(int nIcon)
{
    return (HICON)::LoadImageA(GetEngineInstance(), MAKEINTRESOURCEA(nIcon), IMAGE_ICON, 16, 16, LR_SHARED);
}

NOTIFYICONDATAA NotifyData(HWND hWnd, UINT nFlags)
{
    NOTIFYICONDATAA data = {};
    data.cbSize = NOTIFY_ICON_V1_SIZE;
    data.hWnd = hWnd;
    data.uID = TRAY_ICON_ID;
    data.uFlags = nFlags;
    return data;
}

void CopyTip(NOTIFYICONDATAA& data, const std::string& strTip)
{
    // The first version holds 64 characters with the terminating zero.
    const size_t nLength = strTip.size() < CTrayStatus::MAX_TIP_LENGTH ? strTip.size() : CTrayStatus::MAX_TIP_LENGTH;
    std::memcpy(data.szTip, strTip.data(), nLength);
    data.szTip[nLength] = '\0';
}
} // namespace

bool IsNotificationAreaWindow(HWND hWnd)
{
    char szClass[64] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    return hWnd != nullptr &&
           (std::strcmp(szClass, STANDALONE_AREA_CLASS) == 0 || std::strcmp(szClass, "Shell_TrayWnd") == 0);
}

bool IsXPLookVersion(const OSVERSIONINFOA& version)
{
    return version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion != 0);
}

CTrayIcon::CTrayIcon() : m_bXPLook(RunningXPLook()), m_hWnd(nullptr), m_nLastIcon(0), m_bShown(false) {}

void CTrayIcon::KeepAreaShown()
{
    if (!m_bShown)
        return;
    const HWND hArea = ::FindWindowA(STANDALONE_AREA_CLASS, nullptr);
    if (hArea != nullptr && !::IsWindowVisible(hArea))
        ::ShowWindowAsync(hArea, SW_SHOWNA);   // the icons stayed in it; its program may be slow to answer
}

void CTrayIcon::Update()
{
    KeepAreaShown();
    static CTrayStatus s_status;   // built at the first tick
    TrayFacts facts;
    facts.bGuiRunning = IsGuiRunning();
    facts.bBusy = KernelIsBusy();
    facts.bError = KernelIsError();
    facts.bXPLook = m_bXPLook;
    std::string strTip;
    const int nIcon = s_status.Compute(facts, strTip);
    if (nIcon == m_nLastIcon)
        return;   // a tip that alone changed waits for the next change of picture
    m_nLastIcon = nIcon;
    ModifyTrayIcon(m_hWnd, nIcon, strTip);
}

CTrayIcon& GetTrayIcon()
{
    static CTrayIcon s_trayIcon;
    return s_trayIcon;
}

void SetEngineInstance(HINSTANCE hInstance) { g_hEngineInstance = hInstance; }
HINSTANCE GetEngineInstance() { return g_hEngineInstance != nullptr ? g_hEngineInstance : ::GetModuleHandleA(nullptr); }

std::string LoadResString(UINT nId)
{
    char szText[1024] = "";
    const int nLength = ::LoadStringA(GetEngineInstance(), nId, szText, sizeof(szText));
    return std::string(szText, nLength > 0 ? nLength : 0);
}

void AddTrayIcon(HWND hWnd)
{
    NOTIFYICONDATAA data = NotifyData(hWnd, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = WM_TRAYNOTIFY;
    data.hIcon = LoadTrayImage(GetTrayIcon().UsesXPLook() ? IDI_TRAY_IDLE_XP : IDI_TRAY_IDLE_CLASSIC);
    CopyTip(data, LoadResString(IDS_PRODUCT_NAME));
    GetTrayIcon().SetShown(::Shell_NotifyIconA(NIM_ADD, &data) != FALSE);
    // Closed before this engine started, the area keeps the window hidden as it takes the icon.
    GetTrayIcon().KeepAreaShown();
    // Never activated: the hidden window would take the activation from the user's window (wine
    // activates it although it is hidden), and a dialog of vk that then closes by itself leaves the
    // keys with no window.
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ModifyTrayIcon(HWND hWnd, int nIcon, const std::string& strTip)
{
    NOTIFYICONDATAA data = NotifyData(hWnd, NIF_ICON | NIF_TIP);
    data.hIcon = LoadTrayImage(nIcon);
    CopyTip(data, strTip);
    ::Shell_NotifyIconA(NIM_MODIFY, &data);
}

void RemoveTrayIcon(HWND hWnd)
{
    NOTIFYICONDATAA data = NotifyData(hWnd, 0);
    ::Shell_NotifyIconA(NIM_DELETE, &data);
    GetTrayIcon().SetShown(false);
}
