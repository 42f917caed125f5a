#include "gui/app/CommandLineHandOver.h"

#include "foundation/AppPaths.h"
#include "foundation/Tracer.h"

#include <cstring>

namespace
{
// How long a sender waits for the running copy to take the line: it may be waiting on the engine.
const UINT HANDOVER_SEND_TIMEOUT_MS = 30000;
const DWORD HANDOVER_FIND_INTERVAL_MS = 100;
const UINT_PTR RETRY_TIMER_ID = 1;

// The window class is the program's own file name, as the engine's window is named after its.
const char* ReceiverClassName()
{
    return GetGuiFileName();
}
} // namespace

CCommandLineReceiver::CCommandLineReceiver() : m_hWnd(nullptr)
{
}

CCommandLineReceiver::~CCommandLineReceiver()
{
    Destroy();
}

bool CCommandLineReceiver::Create()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = ReceiverClassName();
    ::RegisterClassA(&wc);
    // A hidden top-level window, not a message-only one: a sender finds it with FindWindow.
    m_hWnd = ::CreateWindowExA(0, ReceiverClassName(), GetProductName(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               wc.hInstance, this);
    return m_hWnd != nullptr;
}

void CCommandLineReceiver::Destroy()
{
    if (m_hWnd != nullptr)
    {
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
}

bool CCommandLineReceiver::TakeCommandLine(std::string& strCmdLine)
{
    MSG msg;
    // Sent messages are delivered inside PeekMessage; posted arrival notices are dropped here.
    while (m_hWnd != nullptr && ::PeekMessageA(&msg, m_hWnd, WM_HANDOVER_ARRIVED, WM_HANDOVER_ARRIVED, PM_REMOVE))
    {
    }
    if (m_queue.empty())
        return false;
    strCmdLine = m_queue.front();
    m_queue.pop_front();
    return true;
}

void CCommandLineReceiver::KeepForLater(const std::string& strCmdLine)
{
    m_queue.push_front(strCmdLine);
    if (m_hWnd != nullptr)
        ::SetTimer(m_hWnd, RETRY_TIMER_ID, RETRY_INTERVAL_MS, nullptr);
}

bool CCommandLineReceiver::OnCopyData(const COPYDATASTRUCT* pData)
{
    if (pData == nullptr || pData->dwData != HANDOVER_COPYDATA_ID || (pData->cbData > 0 && pData->lpData == nullptr))
        return false;
    // The text ends at its first zero byte or with the data, whichever comes first.
    const char* pText = static_cast<const char*>(pData->lpData);
    const size_t nLength = pText != nullptr ? strnlen(pText, pData->cbData) : 0;
    m_queue.push_back(std::string(pText != nullptr ? pText : "", nLength));
    ::PostMessageA(m_hWnd, WM_HANDOVER_ARRIVED, 0, 0);
    return true;
}

LRESULT CALLBACK CCommandLineReceiver::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == WM_NCCREATE)
    {
        const CREATESTRUCTA* pCreate = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
    }
    CCommandLineReceiver* pThis = reinterpret_cast<CCommandLineReceiver*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (nMessage == WM_COPYDATA && pThis != nullptr)
    {
        try
        {
            return pThis->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
        }
        catch (...)
        {
            return FALSE;
        }
    }
    if ((nMessage == WM_HANDOVER_ARRIVED || nMessage == WM_TIMER) && pThis != nullptr && pThis->m_onArrival)
    {
        // A kept line is tried once per keeping: the handler keeps it again if it must wait on.
        if (nMessage == WM_TIMER)
            ::KillTimer(hWnd, RETRY_TIMER_ID);
        try
        {
            pThis->m_onArrival();
        }
        catch (...)
        {
            CheckPoint("! command line hand-over: a handed-over line failed");
        }
        return 0;
    }
    return ::DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

bool HandOverCommandLine(const std::string& strCmdLine, DWORD dwWaitMs)
{
    const DWORD dwStart = ::GetTickCount();
    for (;;)
    {
        HWND hWnd = ::FindWindowA(ReceiverClassName(), nullptr);
        if (hWnd != nullptr)
        {
            COPYDATASTRUCT data = {};
            data.dwData = HANDOVER_COPYDATA_ID;
            data.cbData = (DWORD)strCmdLine.size() + 1;
            data.lpData = const_cast<char*>(strCmdLine.c_str());
            DWORD_PTR nResult = FALSE;
            if (::SendMessageTimeoutA(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                      HANDOVER_SEND_TIMEOUT_MS, &nResult) != 0 &&
                nResult == TRUE)
                return true;
        }
        if (::GetTickCount() - dwStart >= dwWaitMs)
            return false;
        ::Sleep(HANDOVER_FIND_INTERVAL_MS);
    }
}
