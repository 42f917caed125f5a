// Speed of the zip and encrypt actions on real files, and of the raw cipher for comparison.
//   ZipBench zip ARCHIVE FILE|FOLDER   one zip action over the file, or over every file of the folder
//   ZipBench encrypt SOURCE TARGET     one encrypt action
//   ZipBench blowfish BYTES            Blowfish ECB over that many bytes of a buffer in memory
//   ZipBench decrypt SOURCE TARGET [PASSWORD]
//                                      one decrypt action, untimed: the check of an encrypted run
//                                      (PASSWORD: another benchmark's, not this one's own)
// Each prints "name=... seconds=... bytes=... mb_per_s=..."; a failed action prints its error
// and no figure, and ends with 1. The zip action's clock includes the listing of a folder, as
// zip -r's does.
// The actions first: their reference count brings Winsock, which must precede windows.h.
#include "engine/DecryptAction.h"
#include "engine/EncryptAction.h"
#include "engine/ZipAction.h"

#include "engine/BasicProgressControl.h"
#include "foundation/Blowfish.h"
#include "foundation/FileUtils.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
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
    const double dStart = Seconds();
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
    if (!RunAction(pZip))
        return 1;
    Report(lstFiles.size() == 1 ? "zip_one_file" : "zip_many_files", Seconds() - dStart, dBytes);
    return 0;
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
    if (!RunAction(pEncrypt))
        return 1;
    Report("encrypt_action", Seconds() - dStart, (double)QueryFileSize(strSource));
    return 0;
}

int Decrypt(const std::string& strSource, const std::string& strTarget, const char* pszPassword)
{
    CBasicProgressControl progress;
    CScriptContext context;
    context.pProgressControl = &progress;
    CDecryptAction* pDecrypt = new CDecryptAction(ACTION_LEVEL_COMPOSITE);
    pDecrypt->Create(&context, strSource, strTarget, pszPassword, false);
    return RunAction(pDecrypt) ? 0 : 1;
}

// The cipher works in 8-byte blocks: the count is rounded down to a whole block.
int Blowfish(uint64_t nBytes)
{
    CBlowfish cipher;
    cipher.SetKey("benchmark password", 18);
    std::vector<char> block(65536, 'x');
    nBytes -= nBytes % 8;
    const double dStart = Seconds();
    for (uint64_t nDone = 0; nDone < nBytes; nDone += block.size())
        cipher.Encrypt(block.data(), (uint32_t)std::min<uint64_t>(block.size(), nBytes - nDone));
    Report("raw_blowfish", Seconds() - dStart, (double)nBytes);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "zip") == 0)
        return Zip(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "encrypt") == 0)
        return Encrypt(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "decrypt") == 0)
        return Decrypt(argv[2], argv[3], argc == 5 ? argv[4] : "benchmark password");
    if (argc == 3 && std::strcmp(argv[1], "blowfish") == 0)
        return Blowfish(std::strtoull(argv[2], nullptr, 10));
    std::fprintf(
        stderr,
        "usage: zip ARCHIVE SOURCE | encrypt SOURCE TARGET | decrypt SOURCE TARGET [PASSWORD] | blowfish BYTES\n");
    return 2;
}
