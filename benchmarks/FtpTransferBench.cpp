// Times uploads and downloads through the transfer engine on an FTP or FTPS destination.
//   FtpTransferBench PROTOCOL PORT USER PASSWORD SOURCE_FOLDER REMOTE_FOLDER RESTORE_FOLDER
// Every file of SOURCE_FOLDER is uploaded into REMOTE_FOLDER on 127.0.0.1:PORT, then downloaded
// from there into RESTORE_FOLDER, over one connection; prints the milliseconds of each half, and
// of the connection with its login and of its close, which a whole operation adds to a half.

#include "transfer/BaseSocket.h"
#include "transfer/CertificateTrust.h"
#include "transfer/SyncSocket.h"
#include "transfer/TransferEngine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "BenchClock.h"

namespace
{
std::vector<std::string> FilesOf(const std::string& strFolder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return names;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 8)
    {
        fprintf(stderr, "usage: FtpTransferBench PROTOCOL PORT USER PASSWORD SOURCE REMOTE RESTORE\n");
        return 2;
    }
    CBaseSocket::WSAStartup();
    HostInfo info;
    info.nProtocol = (HostInfo::ProtocolType)atoi(argv[1]);
    info.strHost = "127.0.0.1";
    info.nPort = atoi(argv[2]);
    info.strUser = argv[3];
    info.strPassword = argv[4];
    const std::string strSource = std::string(argv[5]) + "\\";
    const std::string strRemote = std::string(argv[6]) + "/";
    const std::string strRestore = std::string(argv[7]) + "\\";

    // The benchmark's server is made afresh with a certificate of its own each run.
    CCertificateTrust::Forget(info.strHost, (UINT)info.nPort);
    // Nor is it remembered afterwards, however the run ends: tests in the same prefix meet
    // another server on the same port and would take it for a changed certificate.
    struct ForgetAtEnd
    {
        const HostInfo& host;
        ~ForgetAtEnd() { CCertificateTrust::Forget(host.strHost, (UINT)host.nPort); }
    } forget{info};
    CTransferEngine engine;
    const double tConnect = NowMs();
    ErrorID nResult = engine.Create(nullptr, info);
    const double tConnected = NowMs();
    if (nResult != ERR_OK)
    {
        fprintf(stderr, "connect failed: %08lX\n", (unsigned long)nResult);
        return 1;
    }
    const std::vector<std::string> names = FilesOf(strSource);
    double t0 = NowMs();
    for (const std::string& name : names)
        if ((nResult = engine.UploadFile(nullptr, strSource + name, strRemote + name)) != ERR_OK)
        {
            fprintf(stderr, "upload of %s failed: %08lX\n", name.c_str(), (unsigned long)nResult);
            return 1;
        }
    double t1 = NowMs();
    for (const std::string& name : names)
        if ((nResult = engine.DownloadFile(nullptr, strRestore + name, strRemote + name)) != ERR_OK)
        {
            fprintf(stderr, "download of %s failed: %08lX\n", name.c_str(), (unsigned long)nResult);
            return 1;
        }
    double t2 = NowMs();
    engine.Close();
    double t3 = NowMs();
    printf("files=%u upload_ms=%.0f download_ms=%.0f connect_ms=%.0f close_ms=%.0f missed_wakeups=%ld\n",
           (unsigned)names.size(), t1 - t0, t2 - t1, tConnected - tConnect, t3 - t2, CSyncSocket::GetMissedWakeups());
    return 0;
}
