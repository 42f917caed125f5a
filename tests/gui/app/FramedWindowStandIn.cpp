// A shown top-level window of another program beside vk, as wine's notification-area window is on
// a display without a window manager from the second start of a prefix on: started once wine
// frames windows itself, it has a title and a close box of wine's and takes the X keyboard focus
// when the system gives it the activation. It shows without taking the activation and stays
// until it is closed.
#include <windows.h>

namespace
{
LRESULT CALLBACK StandInProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_DESTROY)
        ::PostQuitMessage(0);
    return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
}
}   // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = StandInProc;
    windowClass.hInstance = hInstance;
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "VkFramedWindowStandIn";
    if (!::RegisterClassA(&windowClass))
        return 1;
    const int cx = 166, cy = 45;
    const HWND hWnd = ::CreateWindowExA(0, windowClass.lpszClassName, "Framed Stand-In", WS_CAPTION | WS_SYSMENU,
                                        ::GetSystemMetrics(SM_CXSCREEN) - cx, ::GetSystemMetrics(SM_CYSCREEN) - cy, cx,
                                        cy, nullptr, nullptr, hInstance, nullptr);
    if (hWnd == nullptr)
        return 1;
    ::ShowWindow(hWnd, SW_SHOWNA);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageA(&msg);
    return 0;
}
