// Times uploads and downloads through the transfer engine on a local-folder destination.
//   LocalTransferBench SOURCE_FOLDER DESTINATION_FOLDER RESTORE_FOLDER
// Every file of SOURCE_FOLDER is uploaded to DESTINATION_FOLDER, then downloaded from there
// into RESTORE_FOLDER; prints the elapsed milliseconds of each half. Then the same files are
// copied with the system's CopyFileExA alone, the floor of any copy on this system.

#include "transfer/TransferEngine.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>
#include "BenchClock.h"

namespace {

std::vector<std::string> FilesOf(const std::string& strFolder, uint64_t& nBytes)
{
    std::vector<std::string> names;
    nBytes = 0;
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            names.push_back(data.cFileName);
            nBytes += ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        }
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: LocalTransferBench SOURCE DESTINATION RESTORE\n");
        return 2;
    }
    const std::string strSource = std::string(argv[1]) + "\\";
    const std::string strDestination = std::string(argv[2]) + "\\";
    const std::string strRestore = std::string(argv[3]) + "\\";
    uint64_t nBytes = 0;
    const std::vector<std::string> names = FilesOf(strSource, nBytes);

    HostInfo info;
    info.nProtocol = HostInfo::PROTOCOL_LOCAL;
    info.strFolder = strDestination;
    CTransferEngine engine;
    if (engine.Create(nullptr, info) != ERR_OK)
        return 1;

    double tStart = NowMs();
    for (const std::string& name : names)
    {
        ErrorID r = engine.UploadFile(nullptr, strSource + name, strDestination + name);
        if (r != ERR_OK)
        {
            std::fprintf(stderr, "upload of %s failed: %08lX\n", name.c_str(), (unsigned long)r);
            return 1;
        }
    }
    double tUpload = NowMs() - tStart;

    tStart = NowMs();
    for (const std::string& name : names)
    {
        ErrorID r = engine.DownloadFile(nullptr, strRestore + name, strDestination + name);
        if (r != ERR_OK)
        {
            std::fprintf(stderr, "download of %s failed: %08lX\n", name.c_str(), (unsigned long)r);
            return 1;
        }
    }
    double tDownload = NowMs() - tStart;
    engine.Close();

    const std::string strPlain = strDestination.substr(0, strDestination.size() - 1) + "-plain\\";
    ::CreateDirectoryA(strPlain.c_str(), nullptr);
    tStart = NowMs();
    for (const std::string& name : names)
        if (!::CopyFileExA((strSource + name).c_str(), (strPlain + name).c_str(), nullptr, nullptr, nullptr, 0))
            return 1;
    double tPlain = NowMs() - tStart;

    std::printf("files=%zu bytes=%llu upload_ms=%.0f download_ms=%.0f copyfile_ms=%.0f\n", names.size(),
                (unsigned long long)nBytes, tUpload, tDownload, tPlain);
    return 0;
}
