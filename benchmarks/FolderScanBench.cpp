// The platform's floors for looking at a tree of files under wine, with no engine in between:
//   FolderScanBench list TREE
//       lists every folder of TREE once with FindFirstFileA/FindNextFileA: what it costs at least
//       to learn that nothing changed, since one listing gives every file's size and times
//   FolderScanBench open TREE
//       the same listing, and every file opened for reading (sharing reads only) and closed, as
//       a look that also finds the files another program holds open for writing
// Each prints one line: name=list|open seconds=S files=N folders=N.

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
double NowSeconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

struct Counts
{
    long nFiles = 0;
    long nFolders = 0;
    bool bOk = true;
};

void Scan(const std::string& strFolder, bool bOpen, Counts& counts)
{
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strFolder + "*.*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        counts.bOk = false;
        return;
    }
    ++counts.nFolders;
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            Scan(strFolder + strName + "\\", bOpen, counts);
            continue;
        }
        ++counts.nFiles;
        if (!bOpen)
            continue;
        HANDLE hFile = ::CreateFileA((strFolder + strName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            counts.bOk = false;
        else
            ::CloseHandle(hFile);
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    if ((strCommand != "list" && strCommand != "open") || argc != 3)
    {
        std::fprintf(stderr, "usage: FolderScanBench list|open TREE\n");
        return 2;
    }
    std::string strTree = argv[2];
    if (strTree.back() != '\\')
        strTree += '\\';
    Counts counts;
    const double dStart = NowSeconds();
    Scan(strTree, strCommand == "open", counts);
    std::printf("name=%s seconds=%.3f files=%ld folders=%ld\n", strCommand.c_str(), NowSeconds() - dStart,
                counts.nFiles, counts.nFolders);
    return counts.bOk ? 0 : 1;
}
