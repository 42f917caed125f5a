// Times the engine's record of backed-up files at the size of a large set: 100,000 records in
// 1,000 folders. Prints one "name=... seconds=..." line per figure and the memory the record
// takes. Run by scripts/bench/file-info.sh.
#include "engine/BackupItem.h"
#include "engine/FileInfoManager.h"
#include "foundation/AppPaths.h"
#include "foundation/BufferStream.h"
#include "foundation/PathUtils.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const int FOLDER_COUNT = 1000;
const int FILES_PER_FOLDER = 100;

double Now()
{
    LARGE_INTEGER counter, frequency;
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

double Seconds(const std::function<void()>& run)
{
    const double t0 = Now();
    run();
    return Now() - t0;
}

void Report(const char* pszName, double dSeconds, int nCount)
{
    printf("name=%s seconds=%.4f count=%d us_each=%.2f\n", pszName, dSeconds, nCount, dSeconds * 1e6 / nCount);
    fflush(stdout);
}

void Check(bool bOk, const char* pszWhat)
{
    if (!bOk)
    {
        fprintf(stderr, "benchmark failed: %s\n", pszWhat);
        exit(1);
    }
}

// Private bytes now and at their peak: what the process holds, without the shared wine images.
void Memory(size_t& nNow, size_t& nPeak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    nNow = counters.PagefileUsage;
    nPeak = counters.PeakPagefileUsage;
}

std::string FolderPath(const std::string& strRoot, int nFolder)
{
    char szName[64];
    snprintf(szName, sizeof(szName), "Project %03d\\Documents %d\\", nFolder / 10, nFolder);
    return strRoot + szName;
}

std::string FilePath(const std::string& strRoot, int nFolder, int nFile)
{
    char szName[64];
    snprintf(szName, sizeof(szName), "Report of the quarter %05d.docx", nFile);
    return FolderPath(strRoot, nFolder) + szName;
}

} // namespace

int main()
{
    // Paths that do not exist, so the passes time the record and not the disk (a listing and a
    // transfer record still ask the file system for each record).
    const std::string strRoot = "C:\\Users\\Someone\\Vaultkeep benchmark\\";
    std::vector<std::string> paths;
    paths.reserve(FOLDER_COUNT * FILES_PER_FOLDER);
    for (int nFolder = 0; nFolder < FOLDER_COUNT; ++nFolder)
        for (int nFile = 0; nFile < FILES_PER_FOLDER; ++nFile)
            paths.push_back(FilePath(strRoot, nFolder, nFile));
    const int nRecords = (int)paths.size();

    // The source items as the backup run finds them, made before the clock starts. Files are
    // made as folders, which need no disk, and turned into the files they stand for afterwards.
    std::vector<SourceInfo> sources;
    sources.reserve(FOLDER_COUNT + nRecords);
    for (int nFolder = 0; nFolder < FOLDER_COUNT; ++nFolder)
    {
        SourceInfo folder;
        folder.nType = SourceInfo::Folder;
        folder.strPath = FolderPath(strRoot, nFolder);
        folder.strLocalPath = LowerPath(folder.strPath);
        folder.strRelativePath = folder.strPath.substr(3);
        sources.push_back(folder);
    }
    for (int i = 0; i < nRecords; ++i)
    {
        SourceInfo file;
        file.nType = SourceInfo::Folder;
        file.strPath = paths[i];
        file.strLocalPath = LowerPath(paths[i]);
        file.strName = paths[i].substr(paths[i].rfind('\\') + 1);
        file.strRelativePath = paths[i].substr(3);
        sources.push_back(file);
    }

    size_t nBaseNow, nBasePeak;
    Memory(nBaseNow, nBasePeak);
    CBackupItem item;
    CFileInfoManager& manager = item.fileInfo;
    Report("fill", Seconds([&]() {
               for (const SourceInfo& source : sources)
                   manager.UpdateLocalFileInfo(source, nullptr);
           }),
           (int)sources.size());
    // The folders above were made without a name.
    manager.ForEach([](CFileInfo& info) {
        if (!info.strName.empty())
            info.nType = SourceInfo::File;
        info.nLocalSize = 12345;
    });
    Check(manager.GetCount() == (size_t)(nRecords + FOLDER_COUNT), "record count after the fill");
    size_t nFilledNow, nFilledPeak;
    Memory(nFilledNow, nFilledPeak);

    // The spelling differs from the stored one, as paths from the file system and the GUI do.
    std::vector<std::string> upper(paths);
    for (std::string& strPath : upper)
        std::transform(strPath.begin(), strPath.end(), strPath.begin(), ::toupper);
    Report("find_pass", Seconds([&]() {
               for (int i = 0; i < nRecords; ++i)
                   Check(manager.Find(upper[i]) != nullptr, "find");
           }),
           nRecords);

    Report("update_pass", Seconds([&]() {
               CCritSecLock lock(manager.GetLock());
               FILETIME ftNow;
               ::GetSystemTimeAsFileTime(&ftNow);
               for (int i = 0; i < nRecords; ++i)
               {
                   CFileInfo* pInfo = manager.Find(paths[i]);
                   pInfo->nState = FILE_STATE_BACKED_UP;
                   pInfo->nRemoteSize = pInfo->nLocalSize;
                   ++pInfo->nBackupCount;
                   pInfo->ftLastOperation = WinFileTime(ftNow, true);
                   manager.PropagateTimes(pInfo);
               }
           }),
           nRecords);

    // The whole transfer record, which also asks the disk for each file's size and time.
    Report("update_file_info_pass", Seconds([&]() {
               for (int i = 0; i < nRecords; ++i)
                   Check(manager.UpdateFileInfo(OPERATION_UPLOAD, paths[i], FILE_STATE_BACKED_UP, paths[i].substr(3), 99) == ERR_OK,
                         "update file info");
           }),
           nRecords);

    FileStatistics stats;
    Report("statistics_pass", Seconds([&]() { manager.GetStatistics(stats); }), nRecords);
    Check(stats[FileStatistics::ALL_FILES] == nRecords, "statistics");

    // One folder as the GUI opens it; the median of many folders.
    std::vector<double> listings;
    for (int nFolder = 0; nFolder < FOLDER_COUNT; nFolder += 10)
    {
        std::vector<CFileInfo> contents;
        const std::string strFolder = LowerPath(FolderPath(strRoot, nFolder));
        listings.push_back(Seconds([&]() { manager.GetFolderContents(strFolder, contents); }));
        Check(contents.size() == FILES_PER_FOLDER, "folder listing");
    }
    std::sort(listings.begin(), listings.end());
    printf("name=list_folder seconds=%.6f count=%d max_seconds=%.6f\n", listings[listings.size() / 2],
           FILES_PER_FOLDER, listings.back());
    // The same listing done by visiting every record, as a plain ordered map would.
    {
        const std::string strFolder = LowerPath(FolderPath(strRoot, 500));
        size_t nFound = 0;
        Report("list_folder_by_scan", Seconds([&]() {
                   manager.ForEach([&](CFileInfo& info) {
                       if (LowerPath(GetFolderPart(info.strLocalPath)) == strFolder)
                           ++nFound;
                   });
               }),
               nRecords);
        Check(nFound == FILES_PER_FOLDER, "scan listing");
    }

    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    const std::string strSettings = std::string(szTemp) + "vk_file_info_bench.vkd";
    Report("save_settings", Seconds([&]() { Check(SaveSettingsFile(strSettings, item) == ERR_OK, "save"); }), nRecords);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ::GetFileAttributesExA(strSettings.c_str(), GetFileExInfoStandard, &data);
    printf("name=settings_file bytes=%lu\n", data.nFileSizeLow);
    // The record alone, without the settings file's compression and cipher.
    {
        CBufferStream stream;
        Check(WriteBackupItem(&stream, 3, item) == ERR_OK, "write record");
        stream.Seek(0, FILE_BEGIN);
        CBackupItem read;
        Report("read_record_from_memory", Seconds([&]() { Check(ReadBackupItem(&stream, 3, read) == ERR_OK, "read record"); }),
               nRecords);
    }
    CBackupItem loaded;
    Report("load_settings", Seconds([&]() { Check(LoadSettingsFile(strSettings, loaded) == ERR_OK, "load"); }), nRecords);
    Check(loaded.fileInfo.GetCount() == manager.GetCount(), "loaded record count");
    ::DeleteFileA(strSettings.c_str());

    size_t nEndNow, nEndPeak;
    Memory(nEndNow, nEndPeak);
    printf("name=memory record_mb=%.1f peak_during_fill_mb=%.1f peak_total_mb=%.1f\n",
           (nFilledNow - nBaseNow) / 1048576.0, (nFilledPeak - nBaseNow) / 1048576.0, (nEndPeak - nBaseNow) / 1048576.0);
    return 0;
}
