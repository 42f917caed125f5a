// Upload and download of one large file and of many small files through the transfer engine
// on an SFTP destination, each timed from the call to its return.
//   SftpBench PORT USER KEYFILE KNOWN_HOSTS LOCAL_DIR REMOTE_DIR BIG_NAME SMALL_COUNT
// LOCAL_DIR holds BIG_NAME and small/0 .. small/N-1; the copies come back into LOCAL_DIR\back.
// Prints one line per measurement: "<what> <bytes> <seconds> <MB/s>".

#include <winsock2.h>

#include "transfer/BaseSocket.h"
#include "transfer/SftpKnownHosts.h"
#include "transfer/TransferEngine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
double Now()
{
    static LARGE_INTEGER s_frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)s_frequency.QuadPart;
}

void Report(const char* szWhat, unsigned long long nBytes, double dSeconds)
{
    printf("%s %llu %.3f %.1f\n", szWhat, nBytes, dSeconds, nBytes / 1048576.0 / dSeconds);
    fflush(stdout);
}

bool Check(ErrorID err, const char* szWhat, const std::string& strPath)
{
    if (err == 0)
        return true;
    fprintf(stderr, "%s of %s failed (%08lX)\n", szWhat, strPath.c_str(), (unsigned long)err);
    return false;
}

unsigned long long SizeOf(const std::string& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}
}

int main(int argc, char** argv)
{
    if (argc != 9)
    {
        fprintf(stderr, "usage: SftpBench PORT USER KEYFILE KNOWN_HOSTS LOCAL_DIR REMOTE_DIR BIG_NAME SMALL_COUNT\n");
        return 2;
    }
    const std::string strLocal = argv[5], strRemote = argv[6], strBig = argv[7];
    const int nSmall = atoi(argv[8]);
    CSftpKnownHosts::SetDefaultFile(argv[4]);
    CBaseSocket::WSAStartup();

    HostInfo info;
    info.nProtocol = HostInfo::PROTOCOL_SFTP;
    info.strHost = "127.0.0.1";
    info.nPort = atoi(argv[1]);
    info.strUser = argv[2];
    info.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
    info.strPrivateKeyFile = argv[3];
    CTransferEngine engine;
    if (!Check(engine.Create(nullptr, info), "login", info.strHost))
        return 1;

    // The whole road of a backup: local file stream, remote folders, temporary download file.
    unsigned long long nBytes = SizeOf(strLocal + "\\" + strBig);
    double t = Now();
    if (!Check(engine.UploadFile(nullptr, strLocal + "\\" + strBig, strRemote + "/" + strBig), "upload", strBig))
        return 1;
    Report("upload-large", nBytes, Now() - t);

    t = Now();
    if (!Check(engine.DownloadFile(nullptr, strLocal + "\\back\\" + strBig, strRemote + "/" + strBig), "download", strBig))
        return 1;
    Report("download-large", nBytes, Now() - t);

    nBytes = 0;
    t = Now();
    for (int i = 0; i < nSmall; ++i)
    {
        const std::string strName = std::to_string(i);
        nBytes += SizeOf(strLocal + "\\small\\" + strName);
        if (!Check(engine.UploadFile(nullptr, strLocal + "\\small\\" + strName, strRemote + "/small/" + strName),
                   "upload", strName))
            return 1;
    }
    Report("upload-small", nBytes, Now() - t);

    t = Now();
    for (int i = 0; i < nSmall; ++i)
    {
        const std::string strName = std::to_string(i);
        if (!Check(engine.DownloadFile(nullptr, strLocal + "\\back\\small\\" + strName, strRemote + "/small/" + strName),
                   "download", strName))
            return 1;
    }
    Report("download-small", nBytes, Now() - t);
    engine.Close();
    return 0;
}
