#pragma once
// Runs the windows under test on a thread of their own, so that the test's thread can drive
// them (and wait) while their message loops run. A test that fails early still ends the thread:
// the destructor posts WM_QUIT, which ends every modal loop and message box of the thread.

#include <windows.h>

#include <atomic>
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

    // Waits for the body to return on its own; false after nTimeout milliseconds.
    bool WaitDone(DWORD nTimeout = 10000)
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
        while (!m_bDone)
        {
            if (m_nThreadId)
                ::PostThreadMessageA(m_nThreadId, WM_QUIT, 0, 0);
            ::Sleep(20);
        }
        m_thread.join();
    }

private:
    std::atomic<bool> m_bDone{ false };
    std::atomic<DWORD> m_nThreadId{ 0 };
    std::thread m_thread;
};
