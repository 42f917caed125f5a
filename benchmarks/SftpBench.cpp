// Upload and download of one large file and of many small files through the SFTP engine,
// timed from the first byte to the server's acknowledgement of the last.
//   SftpBench PORT USER KEYFILE KNOWN_HOSTS LOCAL_DIR REMOTE_DIR BIG_NAME SMALL_COUNT
// LOCAL_DIR holds BIG_NAME and small/0 .. small/N-1; the copies come back into LOCAL_DIR\back.
// Prints one line per measurement: "<what> <bytes> <seconds> <MB/s>".

#include <winsock2.h>

#include "foundation/FileStream.h"
#include "transfer/SftpEngine.h"
#include "transfer/SftpKnownHosts.h"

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

bool Check(HRESULT hr, ISftpEngine* pEngine, const char* szWhat)
{
    if (SUCCEEDED(hr))
        return true;
    const char* szText = nullptr;
    pEngine->GetLastErrorText(&szText);
    fprintf(stderr, "%s failed (%08lX): %s\n", szWhat, (unsigned long)hr, szText != nullptr ? szText : "");
    return false;
}

bool Upload(ISftpEngine* pEngine, const std::string& strLocal, const std::string& strRemote,
            unsigned long long& nBytes)
{
    CFileStream file;
    if (file.Create(strLocal.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr) != 0)
        return false;
    Stream64::Size nSize = 0;
    file.GetSize(nSize);
    nBytes += nSize;
    return Check(pEngine->WriteFile(strRemote.c_str(), &file, 0, -1), pEngine, "upload");
}

bool Download(ISftpEngine* pEngine, const std::string& strRemote, const std::string& strLocal,
              unsigned long long& nBytes)
{
    CFileStream file;
    if (file.Create(strLocal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr) != 0)
        return false;
    if (!Check(pEngine->ReadFile(strRemote.c_str(), &file, 0, -1), pEngine, "download"))
        return false;
    Stream64::Size nSize = 0;
    file.GetSize(nSize);
    nBytes += nSize;
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc != 9)
    {
        fprintf(stderr, "usage: SftpBench PORT USER KEYFILE KNOWN_HOSTS LOCAL_DIR REMOTE_DIR BIG_NAME SMALL_COUNT\n");
        return 2;
    }
    const unsigned nPort = (unsigned)atoi(argv[1]);
    const std::string strLocal = argv[5], strRemote = argv[6], strBig = argv[7];
    const int nSmall = atoi(argv[8]);
    CSftpKnownHosts::SetDefaultFile(argv[4]);

    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((u_short)nPort);
    addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(s, (sockaddr*)&addr, sizeof(addr)) != 0)
    {
        fprintf(stderr, "cannot connect to port %u\n", nPort);
        return 1;
    }
    ISftpEngine* pEngine = nullptr;
    CreateSftpEngine(&pEngine);
    SftpAuthInfo auth = {SFTP_AUTH_PUBLIC_KEY, argv[2], "", "", argv[3], ""};
    SftpCipherInfo ciphers = {"", 0};
    if (!Check(pEngine->Connect(s, &auth, &ciphers, 1, "127.0.0.1", nPort, nullptr), pEngine, "connect") ||
        !Check(pEngine->OpenSession(), pEngine, "session"))
        return 1;
    CreateDirectoryA((strLocal + "\\back").c_str(), nullptr);
    CreateDirectoryA((strLocal + "\\back\\small").c_str(), nullptr);
    pEngine->MakeDir((strRemote + "/small").c_str());

    unsigned long long nBytes = 0;
    double t = Now();
    if (!Upload(pEngine, strLocal + "\\" + strBig, strRemote + "/" + strBig, nBytes))
        return 1;
    Report("upload-large", nBytes, Now() - t);

    nBytes = 0;
    t = Now();
    if (!Download(pEngine, strRemote + "/" + strBig, strLocal + "\\back\\" + strBig, nBytes))
        return 1;
    Report("download-large", nBytes, Now() - t);

    nBytes = 0;
    t = Now();
    for (int i = 0; i < nSmall; ++i)
        if (!Upload(pEngine, strLocal + "\\small\\" + std::to_string(i), strRemote + "/small/" + std::to_string(i), nBytes))
            return 1;
    Report("upload-small", nBytes, Now() - t);

    nBytes = 0;
    t = Now();
    for (int i = 0; i < nSmall; ++i)
        if (!Download(pEngine, strRemote + "/small/" + std::to_string(i), strLocal + "\\back\\small\\" + std::to_string(i), nBytes))
            return 1;
    Report("download-small", nBytes, Now() - t);

    pEngine->Release();
    closesocket(s);
    return 0;
}
