// Times the listing of one folder through CFTPSession, as the link guard lists each folder on
// the way of every operation, against a command answered on the control connection alone (PWD).
//   FtpListBench PROTOCOL PORT USER PASSWORD FOLDER COUNT
// Logs in to 127.0.0.1:PORT, lists FOLDER COUNT times and sends PWD COUNT times over the one
// connection; prints the median and the lowest milliseconds of each, and the listing's entries.

#include "transfer/CertificateTrust.h"
#include "transfer/FTPSession.h"
#include "transfer/SyncSocket.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "BenchClock.h"

namespace
{
// The milliseconds of each of nCount calls of step; false at the first failure.
bool TimeEach(int nCount, const std::function<ErrorID()>& step, std::vector<double>& times)
{
    for (int i = 0; i < nCount; ++i)
    {
        const double tStart = NowMs();
        const ErrorID nResult = step();
        times.push_back(NowMs() - tStart);
        if (nResult != ERR_OK)
        {
            fprintf(stderr, "step %d failed: %08lX\n", i, (unsigned long)nResult);
            return false;
        }
    }
    std::sort(times.begin(), times.end());
    return true;
}
}   // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
    {
        fprintf(stderr, "usage: FtpListBench PROTOCOL PORT USER PASSWORD FOLDER COUNT\n");
        return 2;
    }
    CBaseSocket::WSAStartup();
    const int nProtocol = atoi(argv[1]);
    const UINT nPort = (UINT)atoi(argv[2]);
    const std::string strFolder = argv[5];
    const int nCount = std::max(1, atoi(argv[6]));
    const std::string strHost = "127.0.0.1";
    // The benchmark's server has a certificate of its own each run, trusted for this run only.
    CCertificateTrust::Forget(strHost, nPort);
    struct ForgetAtEnd
    {
        const std::string& strHost;
        UINT nPort;
        ~ForgetAtEnd() { CCertificateTrust::Forget(strHost, nPort); }
    } forget{strHost, nPort};

    CFTPSession session;
    session.Create(nullptr, nProtocol, argv[3], argv[4], strHost, nPort);
    ErrorID nResult = session.Connect();
    if (nResult != ERR_OK)
    {
        fprintf(stderr, "connect failed: %08lX\n", (unsigned long)nResult);
        return 1;
    }
    size_t nEntries = 0;
    std::vector<double> lists, pwds;
    auto list = [&] {
        CFTPListing listing;
        const ErrorID n = session.GetListWithHidden(strFolder.c_str(), listing);
        nEntries = listing.lstFiles.size() + listing.lstFolders.size();
        return n;
    };
    auto pwd = [&] {
        std::string strCurrent;
        return session.GetCurrentDirectory(strCurrent, true);
    };
    const bool bDone = TimeEach(nCount, list, lists) && TimeEach(nCount, pwd, pwds);
    session.Close();
    if (!bDone)
        return 1;
    printf("count=%d entries=%u list_median_ms=%.2f list_min_ms=%.2f pwd_median_ms=%.2f pwd_min_ms=%.2f "
           "missed_wakeups=%ld\n",
           nCount, (unsigned)nEntries, lists[lists.size() / 2], lists.front(), pwds[pwds.size() / 2], pwds.front(),
           CSyncSocket::GetMissedWakeups());
    return 0;
}
