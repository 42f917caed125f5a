// Times restores and refreshes of real sets.
//   RestoreBench store TREE DESTINATION OPTIONS PASSWORD SETTINGS
//       stores every file below TREE at the folder DESTINATION as a full backup with the
//       option bits leaves it, and writes the set with its record into SETTINGS (not timed)
//   RestoreBench restore SETTINGS TARGET PASSWORD
//       restores the whole set into the folder TARGET
//   RestoreBench copy TREE TARGET
//       copies TREE into TARGET with CopyFileExA, file by file: what the system's copy costs
//   RestoreBench refresh TREE
//       records every file below TREE as backed up, then times one refresh of the set
// Each timed command prints one line "name=... seconds=... files=...".

// The script headers bring Winsock, which must come before any windows.h.
#include "engine/ZipAction.h"

#include "engine/BackupItem.h"
#include "engine/BackupLayout.h"
#include "engine/BackupPlanner.h"
#include "engine/FileCipher.h"
#include "engine/ManagerRecords.h"
#include "engine/RefreshPass.h"
#include "engine/RestoreOperation.h"
#include "engine/ZipWriter.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Only the difference of two calls means anything, as the counter starts at an arbitrary point.
double NowSeconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

// Drops what the engine logs except errors. Those go to stderr, so stdout holds nothing but the
// result line.
class CNullLog : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int, const char* pszText) override
    {
        if (nKind == LOGGER_ERROR)
            std::fprintf(stderr, "%s\n", pszText);
    }
};

// Returns 1 so that a caller can print the failure and leave with the exit code in one statement.
int Fail(const char* pszWhat, ErrorID nCode)
{
    std::fprintf(stderr, "%s failed: 0x%08lX\n", pszWhat, (unsigned long)nCode);
    return 1;
}

// Writes the single stored file of one target and returns its full path in strStored. The content
// is first built plain, as a zip or a copy, and then encrypted if the options ask for it. The
// first error is the one returned.
ErrorID StoreTarget(const CBackupItem& item, const BackupTarget& target, const StringList& lstRoots,
                    std::string& strStored)
{
    const int32_t nOptions = item.props.config.nOptions;
    // The host folder already ends in a backslash, so the parts are simply joined: "D:\dest\" and
    // the remote folder "a" give "D:\dest\a\". An empty remote folder adds nothing.
    const std::string strFolder = item.props.host.strFolder +
                                  (target.strRemoteFolder.empty() ? std::string() : AppendPathSeparator(target.strRemoteFolder, '\\'));
    ErrorID nResult = CreateFolderPath(strFolder);
    if (nResult != ERR_OK)
        return nResult;
    strStored = strFolder + GetStoredFileName(nOptions, target.strRemoteFolder, target.lstFiles.front());
    const bool bEncrypt = (nOptions & BACKUP_ENCRYPT) != 0;
    // With encryption the plain content goes to a neighbour of the final name, "x" being built as
    // "x.plain", because the cipher reads one file while it writes the other.
    const std::string strPlain = bEncrypt ? strStored + ".plain" : strStored;
    // A zip takes all files of the target. Without one only the first file is copied, so this
    // relies on the planner putting a single file into each unzipped target.
    if (IsZipped(nOptions))
    {
        CZipWriter writer(nullptr);
        nResult = writer.Open(strPlain, false);
        for (const std::string& strFile : target.lstFiles)
        {
            // After an error the loop still runs through the remaining files, but the checks of
            // nResult make each pass do nothing and keep the first error.
            CFileStream source;
            if (nResult == ERR_OK)
                nResult = source.Create(strFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            if (nResult == ERR_OK)
                nResult = writer.AddFile(GetZipEntryName(strFile, lstRoots), &source, nullptr);
        }
        // The writer is closed even after an error. A failure to close counts only when nothing
        // failed before, so it cannot hide the real cause.
        if (!writer.Close() && nResult == ERR_OK)
            nResult = ERR_ZIP_WRITE;
    }
    else if (!::CopyFileA(target.lstFiles.front().c_str(), strPlain.c_str(), FALSE))
        nResult = LastErrorID();
    if (nResult == ERR_OK && bEncrypt)
    {
        // Encryption runs only on complete plain content. The plain file is deleted afterwards
        // whether or not the cipher succeeded, so that no readable copy stays beside the encrypted
        // one.
        CFileStream encrypted;
        nResult = encrypted.Create(strStored.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        FileCipherStage stage;
        if (nResult == ERR_OK)
            nResult = CipherFile(FILE_CIPHER_ENCRYPT, item.props.config.strPassword, strPlain, encrypted, &stage);
        ::DeleteFileA(strPlain.c_str());
    }
    return nResult;
}

// Builds the set in memory, lets the planner divide its files into targets, stores these one by
// one and enters their files in the record. The first failure ends the run.
int Store(const std::string& strTree, const std::string& strDestination, int32_t nOptions, const std::string& strPassword,
          const std::string& strSettings)
{
    CBackupItem item;
    item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    // StoreTarget appends names directly to this folder, so the separator at its end is required.
    item.props.host.strFolder = AppendPathSeparator(strDestination, '\\');
    item.props.config.nOptions = nOptions;
    item.props.config.strPassword = strPassword;
    ErrorID nResult = item.props.source.AddRoot(strTree, false);
    if (nResult != ERR_OK)
        return Fail("AddRoot", nResult);
    CManagerRecords records(item.fileInfo);
    CBackupFilter all;
    CBackupPlanner planner(records, item.props, all, nullptr);
    TargetList targets;
    nResult = planner.CreateTargetList(targets, true);
    if (nResult != ERR_OK)
        return Fail("CreateTargetList", nResult);
    // The zip entry names are derived from each file's path and these root folders.
    StringList lstRoots;
    planner.GetRootFolders(lstRoots);
    for (const BackupTarget& target : targets)
    {
        std::string strStored;
        nResult = StoreTarget(item, target, lstRoots, strStored);
        if (nResult != ERR_OK)
            return Fail(strStored.c_str(), nResult);
        // The files of one zip share a remote path and a stored size. The size is read from disk,
        // so the record can be made only after StoreTarget has finished the file.
        const std::string strRelative = GetRecordRemotePath(strStored, item.props.host.strFolder, HostInfo::PROTOCOL_LOCAL);
        for (const std::string& strFile : target.lstFiles)
            item.fileInfo.UpdateFileInfo(OPERATION_UPLOAD, strFile, FILE_STATE_BACKED_UP, strRelative, QueryFileSize(strStored));
    }
    // Saved last, so a run that failed on a target writes no settings that claim a complete
    // backup.
    nResult = SaveSettingsFile(strSettings, item);
    return nResult == ERR_OK ? 0 : Fail("SaveSettingsFile", nResult);
}

int Restore(const std::string& strSettings, const std::string& strTarget, const std::string& strPassword)
{
    CBackupItem item;
    ErrorID nResult = LoadSettingsFile(strSettings, item);
    if (nResult != ERR_OK)
        return Fail("LoadSettingsFile", nResult);
    SourceList lstRoots;
    item.props.source.GetRoots(lstRoots);
    CRestoreTarget target;
    // Adds the record of each root to the request. A root without a record is left out.
    for (const SourceInfo& root : lstRoots)
        if (const CFileInfo* pRecord = item.fileInfo.Find(root.strLocalPath))
            target.AddItem(*pRecord);
    target.SetDestination(strTarget);
    target.strPassword = strPassword;
    CNullLog log;
    CBasicProgressControl progress;
    CScriptContext context;
    // Loading the settings and building the request stay outside the measured time.
    const double dStart = NowSeconds();
    RunRestore(context, &log, &progress, item, target);
    const double dSeconds = NowSeconds() - dStart;
    // This counts the files in the set's record, not the files written to the target. The state
    // printed beside it tells how the restore ended, and the exit code follows that state.
    FileStatistics stats;
    item.fileInfo.GetStatistics(stats);
    std::printf("name=restore seconds=%.3f files=%d state=%d\n", dSeconds, (int)stats[FileStatistics::ALL_FILES],
                (int)progress.GetState());
    return progress.GetState() == OPERATION_FINISHED ? 0 : 1;
}

// Copies depth first and adds each copied file to nFiles. A failure makes the result 1 but does
// not stop the rest from being copied. A target folder that already exists is used as it is.
int CopyTree(const std::string& strSource, const std::string& strTarget, int& nFiles)
{
    ::CreateDirectoryA(strTarget.c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strSource + "\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return 1;
    int nResult = 0;
    do
    {
        const std::string strName = data.cFileName;
        // Following these two entries would lead back into the same folder or its parent without
        // end.
        if (strName == "." || strName == "..")
            continue;
        const std::string strFrom = strSource + "\\" + strName;
        const std::string strTo = strTarget + "\\" + strName;
        // The results are OR-ed, so a later folder that succeeds cannot clear an earlier failure.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            nResult |= CopyTree(strFrom, strTo, nFiles);
        else if (::CopyFileExA(strFrom.c_str(), strTo.c_str(), nullptr, nullptr, nullptr, 0))
            ++nFiles;
        else
            nResult = 1;
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return nResult;
}

int Refresh(const std::string& strTree)
{
    CBackupItem item;
    item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    item.props.host.strFolder = "C:\\unused\\";
    ErrorID nResult = item.props.source.AddRoot(strTree, false);
    if (nResult != ERR_OK)
        return Fail("AddRoot", nResult);
    // Both passes watch this flag. Nothing here sets it, so they run to their end.
    std::atomic<bool> bStop(false);
    CBackupFilter all;
    CNullLog log;
    {
        // The first pass makes the records; then they are what a backup leaves.
        CRefreshPass first(item, all, &log, bStop);
        first.Run(nullptr, false);
    }
    // Marks each file as stored once, though no stored file exists behind the record. Folders keep
    // what the first pass gave them. The timed pass then meets a set whose files have not changed
    // since their backup.
    item.fileInfo.ForEach([](CFileInfo& record) {
        if (record.nType == SourceInfo::Folder)
            return;
        record.nState = FILE_STATE_BACKED_UP;
        record.strRemotePath = record.strName;
        record.nBackupCount = 1;
    });
    CBasicProgressControl progress;
    CRefreshPass pass(item, all, &log, bStop);
    const double dStart = NowSeconds();
    nResult = pass.Run(&progress, false);
    const double dSeconds = NowSeconds() - dStart;
    // When files and identical are equal, the pass left every file in the backed-up state.
    std::printf("name=refresh seconds=%.3f files=%d identical=%d\n", dSeconds,
                (int)progress.GetStatistics()[FileStatistics::ALL_FILES],
                (int)progress.GetStatistics()[FILE_STATE_BACKED_UP]);
    return nResult == ERR_OK ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    // argc includes the program's name, so six arguments make 7. Base 0 lets OPTIONS be decimal or
    // hexadecimal: "0x10" and "16" give the same bits.
    if (strCommand == "store" && argc == 7)
        return Store(argv[2], argv[3], (int32_t)std::strtol(argv[4], nullptr, 0), argv[5], argv[6]);
    if (strCommand == "restore" && argc == 5)
        return Restore(argv[2], argv[3], argv[4]);
    if (strCommand == "copy" && argc == 4)
    {
        int nFiles = 0;
        const double dStart = NowSeconds();
        const int nResult = CopyTree(argv[2], argv[3], nFiles);
        // The line is printed even if some files could not be copied. The exit code tells, and
        // files counts the successes only.
        std::printf("name=copyfileex seconds=%.3f files=%d\n", NowSeconds() - dStart, nFiles);
        return nResult;
    }
    if (strCommand == "refresh" && argc == 3)
        return Refresh(argv[2]);
    std::fprintf(stderr, "usage: RestoreBench store|restore|copy|refresh ...\n");
    return 2;
}
