#pragma once
// Hands the command line of a second copy of the user's program to the copy that runs, so that
// Explorer's "Add to Backup Set" is not lost while the program is open.
//
// The running copy keeps a hidden window of the class "vk.exe"; a second copy sends its command
// line to it as WM_COPYDATA and ends. The receiver only queues the text: the running copy obeys
// it on its own time, never inside the sender's call.

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

// WM_COPYDATA's dwData of a handed-over command line ("VKCL").
const ULONG_PTR HANDOVER_COPYDATA_ID = 0x564B434C;

class CCommandLineReceiver
{
public:
    CCommandLineReceiver();
    ~CCommandLineReceiver();
    CCommandLineReceiver(const CCommandLineReceiver&) = delete;
    CCommandLineReceiver& operator=(const CCommandLineReceiver&) = delete;

    // Creates the hidden window; false when it could not be made.
    bool Create();
    void Destroy();
    HWND GetWindow() const { return m_hWnd; }

    // Lets messages already sent to the window arrive, then hands out the oldest queued line.
    bool TakeCommandLine(std::string& strCmdLine);
    bool HasCommandLines() const { return !m_queue.empty(); }
    // Puts a line that could not be obeyed yet back before the others and has the arrival
    // handler called again after a while.
    void KeepForLater(const std::string& strCmdLine);

    // Posted to the window after a line arrived, for a running message loop to pick it up.
    static const UINT WM_HANDOVER_ARRIVED = WM_APP + 0x20;
    // How long a line kept for later waits before it is tried again.
    static const UINT RETRY_INTERVAL_MS = 500;
    // Called when a message loop delivers an arrival notice or the retry time of a kept line (none before this is set: the
    // start-up takes the lines itself).
    void SetArrivalHandler(std::function<void()> onArrival) { m_onArrival = std::move(onArrival); }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
    bool OnCopyData(const COPYDATASTRUCT* pData);

    HWND m_hWnd;
    std::deque<std::string> m_queue;
    std::function<void()> m_onArrival;
};

// The second copy's side: finds the running copy's window, waiting up to dwWaitMs for it, and
// sends the line. False when no window took it (the running copy has none or has just ended).
bool HandOverCommandLine(const std::string& strCmdLine, DWORD dwWaitMs);
