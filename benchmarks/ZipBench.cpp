// Speed of the zip and encrypt actions on real files, and of the raw cipher for comparison.
//   ZipBench zip ARCHIVE FILE|FOLDER   one zip action over the file, or over every file of the folder
//   ZipBench encrypt SOURCE TARGET     one encrypt action
//   ZipBench blowfish MEGABYTES        Blowfish ECB over a buffer in memory
// Each prints "name=... seconds=... bytes=... mb_per_s=...".
// The actions first: their reference count brings Winsock, which must precede windows.h.
#include "engine/EncryptAction.h"
#include "engine/ZipAction.h"

#include "engine/BasicProgressControl.h"
#include "foundation/Blowfish.h"
#include "foundation/FileUtils.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

void Report(const char* pszName, double dSeconds, double dBytes)
{
    std::printf("name=%s seconds=%.3f bytes=%.0f mb_per_s=%.1f\n", pszName, dSeconds, dBytes, dBytes / 1e6 / dSeconds);
}

bool RunAction(CScriptAction* pAction)
{
    bool bOk = true;
    try
    {
        pAction->Run();
    }
    catch (const ScriptException& e)
    {
        std::fprintf(stderr, "failed: %s\n", e.strMessage.c_str());
        bOk = false;
    }
    pAction->Release();
    return bOk;
}

void ListFiles(const std::string& strFolder, std::vector<std::string>& lstFiles)
{
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((strFolder + "\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(strFolder + "\\" + strName, lstFiles);
        else
            lstFiles.push_back(strFolder + "\\" + strName);
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
}

int Zip(const std::string& strArchive, const std::string& strSource)
{
    std::vector<std::string> lstFiles;
    if (QueryFileSize(strSource) != UINT64_MAX && !(GetFileAttributesA(strSource.c_str()) & FILE_ATTRIBUTE_DIRECTORY))
        lstFiles.push_back(strSource);
    else
        ListFiles(strSource, lstFiles);
    CBasicProgressControl progress;
    CScriptContext context;
    context.pProgressControl = &progress;
    FileStateMap states;
    CZipAction* pZip = new CZipAction(ACTION_LEVEL_COMPOSITE, &states);
    pZip->Create(&context, strArchive, {strSource});
    double dBytes = 0;
    for (const std::string& strFile : lstFiles)
    {
        pZip->AddFile(strFile);
        dBytes += (double)QueryFileSize(strFile);
    }
    const double dStart = Seconds();
    const bool bOk = RunAction(pZip);
    Report(lstFiles.size() == 1 ? "zip_one_file" : "zip_many_files", Seconds() - dStart, dBytes);
    return bOk ? 0 : 1;
}

int Encrypt(const std::string& strSource, const std::string& strTarget)
{
    CBasicProgressControl progress;
    CScriptContext context;
    context.pProgressControl = &progress;
    FileStateMap states;
    CEncryptAction* pEncrypt = new CEncryptAction(ACTION_LEVEL_COMPOSITE, &states);
    pEncrypt->Create(&context, strSource, strTarget, "benchmark password", false);
    const double dStart = Seconds();
    const bool bOk = RunAction(pEncrypt);
    Report("encrypt_action", Seconds() - dStart, (double)QueryFileSize(strSource));
    return bOk ? 0 : 1;
}

int Blowfish(int nMegabytes)
{
    CBlowfish cipher;
    cipher.SetKey("benchmark password", 18);
    std::vector<char> block(65536, 'x');
    const int nBlocks = nMegabytes * 16;
    const double dStart = Seconds();
    for (int i = 0; i < nBlocks; ++i)
        cipher.Encrypt(block.data(), (uint32_t)block.size());
    Report("raw_blowfish", Seconds() - dStart, (double)nBlocks * 65536);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "zip") == 0)
        return Zip(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "encrypt") == 0)
        return Encrypt(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "blowfish") == 0)
        return Blowfish(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: zip ARCHIVE SOURCE | encrypt SOURCE TARGET | blowfish MEGABYTES\n");
    return 2;
}
