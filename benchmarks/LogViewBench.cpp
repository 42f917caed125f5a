// Shows a log of one backup of 100,000 files (200,000 lines) in the log view and reports the time
// until every line is in the control, the longest single poll (the window answers nothing while
// a poll runs) and what a poll with nothing new costs.
//   LogViewBench.exe LOG_PATH

#include "gui/app/LogView.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
double NowMs()
{
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return now.QuadPart * 1000.0 / frequency.QuadPart;
}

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

    const double dStart = NowMs();
    double dLongest = 0;
    int nPolls = 0;
    long nLines = 0;
    for (;;)
    {
        const double dPoll = NowMs();
        if (nPolls == 0)
            view.Open(argv[1]);
        else
            view.Poll();
        dLongest = std::max(dLongest, NowMs() - dPoll);
        ++nPolls;
        const long nNow = (long)view.SendMsg(EM_GETLINECOUNT);
        if (nNow == nLines)
            break;
        nLines = nNow;
    }
    const double dShown = NowMs() - dStart;
    const double dIdle = NowMs();
    view.Poll();
    std::printf("lines=%ld polls=%d shown_ms=%.0f longest_poll_ms=%.0f idle_poll_ms=%.2f\n", nLines - 1, nPolls - 1,
                dShown, dLongest, NowMs() - dIdle);
    host.DestroyWindow();
    return 0;
}
