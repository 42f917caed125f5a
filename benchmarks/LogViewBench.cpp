// Shows a log of one backup of 100,000 files (200,000 lines) in the log view, driven by its own
// timer in a message loop, while another thread probes the window with WM_NULL every 50 ms as a
// user's clicks would. Reports the time until the log's last line shows, the longest poll, the
// longest wait of a probe and what a poll with nothing new costs, and last the view's last line
// of text and whether it lies inside the window (the script checks that it is the log's last line).
//   LogViewBench.exe LOG_PATH

#include "gui/app/LogView.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include "BenchClock.h"

namespace
{
void WriteLog(const char* pszPath, int nFiles)
{
    FILE* pFile = std::fopen(pszPath, "wb");
    std::fprintf(pFile, "#Software: Vaultkeep\r\n10:00:00 0 1 0 \"Backup Started. (2026-12-15)\"\r\n");
    for (int n = 0; n < nFiles; ++n)
    {
        std::fprintf(pFile, "10:00:%02d 0 4 0 \"Uploading C:\\Data\\f%03d\\file%05d.dat\"\r\n", n % 60, n / 1000, n);
        std::fprintf(pFile, "10:00:%02d 0 5 0 \"226 Transfer complete for \"file%05d.dat\"\"\r\n", n % 60, n);
    }
    std::fprintf(pFile, "10:59:59 0 1 0 \"Backup Finished. (2026-12-15)\"\r\n>\r\n");
    std::fclose(pFile);
}

// The view's last line that holds text, tabs as blanks, and whether its top lies inside the window.
std::string LastLine(CLogView& view, bool& bShown)
{
    bShown = false;
    char szText[2048];
    for (int nLine = (int)view.SendMsg(EM_GETLINECOUNT) - 1; nLine >= 0; --nLine)
    {
        const WORD nSize = sizeof(szText) - 1;
        std::memcpy(szText, &nSize, sizeof(nSize));
        const int nChars = (int)view.SendMsg(EM_GETLINE, nLine, (LPARAM)szText);
        std::string strLine(szText, std::max(nChars, 0));
        std::replace(strLine.begin(), strLine.end(), '\t', ' ');
        strLine.erase(strLine.find_last_not_of(" \r\n") + 1);
        if (strLine.empty())
            continue;
        POINTL pt = {0, 0};
        view.SendMsg(EM_POSFROMCHAR, (WPARAM)&pt, view.SendMsg(EM_LINEINDEX, nLine));
        RECT rcClient;
        ::GetClientRect(view.m_hWnd, &rcClient);
        bShown = pt.y >= rcClient.top && pt.y < rcClient.bottom;
        return strLine;
    }
    return "";
}

// Sends WM_NULL every 50 ms and keeps the longest wait for the answer.
class CProbe
{
public:
    explicit CProbe(HWND hWnd) : m_thread([this, hWnd] { Run(hWnd); }) {}
    ~CProbe() { Stop(); }
    // Answers the probes still under way while the thread ends.
    void Stop()
    {
        m_bStop = true;
        MSG msg;
        while (!m_bDone)
            if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0)
                while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    ::DispatchMessageA(&msg);
        if (m_thread.joinable())
            m_thread.join();
    }
    double m_dLongest = 0;
    int m_nProbes = 0;
    int m_nLate = 0;   // answered after 200 ms or not at all

private:
    void Run(HWND hWnd)
    {
        while (!m_bStop)
        {
            const double dStart = NowMs();
            DWORD_PTR dwResult = 0;
            const bool bAnswered = ::SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &dwResult) != 0;
            const double dWait = NowMs() - dStart;
            m_dLongest = std::max(m_dLongest, dWait);
            ++m_nProbes;
            if (!bAnswered || dWait > 200)
                ++m_nLate;
            ::Sleep(50);
        }
        m_bDone = true;
    }
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;
};
}   // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    WriteLog(argv[1], 100000);
    CWnd host;
    host.CreateEx(0, nullptr, "Backup Log", WS_POPUP | WS_VISIBLE, 0, 0, 700, 300, nullptr, nullptr);
    CLogView view;
    view.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                    ES_READONLY | ES_WANTRETURN,
                CRect(0, 0, 700, 300), &host, 555);
    view.StartTail();

    CProbe probe(host.m_hWnd);
    const double dStart = NowMs();
    view.Open(argv[1]);
    double dLongest = NowMs() - dStart;
    int nPolls = 1;
    MSG msg;
    while (view.IsCatchingUp() && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
    {
        const bool bPoll = msg.message == WM_TIMER && msg.hwnd == view.m_hWnd;
        const double dMessage = NowMs();
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        if (bPoll)
        {
            dLongest = std::max(dLongest, NowMs() - dMessage);
            ++nPolls;
        }
    }
    ::UpdateWindow(host.m_hWnd);
    const double dShown = NowMs() - dStart;
    probe.Stop();

    const long nLength = (long)view.SendMsg(WM_GETTEXTLENGTH);
    const double dIdle = NowMs();
    view.Poll();
    const double dIdlePoll = NowMs() - dIdle;
    bool bLastShown = false;
    const std::string strLast = LastLine(view, bLastShown);
    std::printf("lines_kept=%ld polls=%d shown_ms=%.0f longest_poll_ms=%.0f probes=%d longest_probe_ms=%.0f "
                "late_probes=%d idle_poll_ms=%.2f idle_poll_read=%ld last_line_in_window=%d last_line=%s\n",
                (long)view.SendMsg(EM_GETLINECOUNT) - 1, nPolls, dShown, dLongest, probe.m_nProbes, probe.m_dLongest,
                probe.m_nLate, dIdlePoll, (long)view.SendMsg(WM_GETTEXTLENGTH) - nLength, bLastShown ? 1 : 0,
                strLast.c_str());
    host.DestroyWindow();
    return 0;
}
