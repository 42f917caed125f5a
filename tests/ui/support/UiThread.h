#pragma once
// Runs the windows under test on a thread of their own, so that the test's thread can drive
// them (and wait) while their message loops run. A test that fails early still ends the thread:
// the destructor posts WM_QUIT, which ends every modal loop and message box of the thread. A
// thread that takes no message within the road's limit is stuck in a call: the test program then
// reports the thread's windows and ends, rather than waiting for the test's time limit.

#include "tests/support/OperationLimit.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

class CUiThread
{
public:
    explicit CUiThread(std::function<void()> body)
        : m_thread([this, body]() {
              m_nThreadId = ::GetCurrentThreadId();
              body();
              m_bDone = true;
          })
    {
    }

    ~CUiThread() { Stop(); }

    CUiThread(const CUiThread&) = delete;
    CUiThread& operator=(const CUiThread&) = delete;

    bool IsDone() const { return m_bDone; }

    // Waits for the body to return on its own; false after nTimeout milliseconds, by default the
    // road's limit for a window to change (CWindowDriver::kDefaultTimeout): only a fault ends it.
    bool WaitDone(DWORD nTimeout = kDoneTimeoutMs)
    {
        for (DWORD nStart = ::GetTickCount(); !m_bDone; ::Sleep(10))
            if (::GetTickCount() - nStart >= nTimeout)
                return false;
        m_thread.join();
        return true;
    }

    void Stop()
    {
        if (!m_thread.joinable())
            return;
        for (const DWORD nStart = ::GetTickCount(); !m_bDone; ::Sleep(20))
        {
            if (m_nThreadId)
                ::PostThreadMessageA(m_nThreadId, WM_QUIT, 0, 0);
            if (::GetTickCount() - nStart >= kStuckTimeoutMs)
                ReportStuckAndExit();
        }
        m_thread.join();
    }

    static const DWORD kDoneTimeoutMs = OPERATION_LIMIT_MS;

private:
    static const DWORD kStuckTimeoutMs = OPERATION_LIMIT_MS;

    // Writes the thread's active, focused and capturing windows, the foreground window, and each
    // window of the thread with whether it still answers; then ends the program.
    void ReportStuckAndExit() const
    {
        std::fprintf(stderr, "The window thread %lu takes no message: it is stuck in a call.\n",
                     (unsigned long)m_nThreadId);
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        if (::GetGUIThreadInfo(m_nThreadId, &info))
            std::fprintf(stderr, "  active %p, focus %p, capture %p, in a menu or move: %lu\n", (void*)info.hwndActive,
                         (void*)info.hwndFocus, (void*)info.hwndCapture, info.flags);
        const HWND hForeground = ::GetForegroundWindow();
        DWORD nForegroundProcess = 0;
        const DWORD nForegroundThread = ::GetWindowThreadProcessId(hForeground, &nForegroundProcess);
        std::fprintf(stderr, "  foreground %p of thread %lu in process %lu (this process: %lu)\n", (void*)hForeground,
                     (unsigned long)nForegroundThread, (unsigned long)nForegroundProcess,
                     (unsigned long)::GetCurrentProcessId());
        ::EnumThreadWindows(
            m_nThreadId,
            [](HWND hWnd, LPARAM) -> BOOL {
                char szClass[64] = "", szTitle[128] = "";
                ::GetClassNameA(hWnd, szClass, sizeof(szClass));
                ::GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
                DWORD_PTR nResult = 0;
                const bool bAnswers = ::SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &nResult) != 0;
                std::fprintf(stderr, "  window %p \"%s\" (%s)%s%s\n", (void*)hWnd, szTitle, szClass,
                             ::IsWindowVisible(hWnd) ? ", visible" : "", bAnswers ? "" : ", does not answer");
                return TRUE;
            },
            0);
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::atomic<bool> m_bDone{ false };
    std::atomic<DWORD> m_nThreadId{ 0 };
    std::thread m_thread;
};
