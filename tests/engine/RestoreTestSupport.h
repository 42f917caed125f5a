#pragma once
// What the restore tests share: a script context with a real progress control and a log that
// keeps its lines, stored copies made as a backup leaves them at a destination (plain, zipped,
// encrypted), registry items of a scratch key, and an observer that keeps the files reported.

// The script headers bring Winsock, which must come before any windows.h.
#include "engine/ZipAction.h"

#include "engine/BackupItem.h"
#include "engine/BackupLayout.h"
#include "engine/BackupPlanner.h"
#include "engine/BasicProgressControl.h"
#include "engine/ManagerRecords.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "engine/FileCipher.h"
#include "engine/OperationObserver.h"
#include "engine/ScriptContext.h"
#include "engine/ZipWriter.h"
#include "foundation/BufferStream.h"
#include "foundation/FileStream.h"
#include "tests/engine/TestArchive.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScratchRegistryKey.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

struct CRestoreTestContext : CScriptContext
{
    CRestoreTestContext()
    {
        pProgressControl = &progress;
        pLog = &log;
    }

    CBasicProgressControl progress;
    CRecordingLog log;
};

struct RestoreReport
{
    ActionStateID state;
    std::string strLocalFile;
    std::string strRemoteFile;
    uint64_t nRemoteSize;
};

class CRecordingObserver : public IOperationObserver
{
public:
    void OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile,
                              const std::string& strRemoteFile, uint64_t nRemoteFileSize) override
    {
        EXPECT_EQ(OPERATION_DOWNLOAD, op);
        reports.push_back({state, strLocalFile, strRemoteFile, nRemoteFileSize});
    }

    std::vector<RestoreReport> reports;
};

// The ".enc" form of a file, as the backup's encryption writes it.
inline void StoreEncrypted(const std::string& strPlain, const std::string& strEncrypted, const std::string& strPassword)
{
    CFileStream target;
    ASSERT_EQ(ERR_OK, target.Create(strEncrypted.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    FileCipherStage stage;
    ASSERT_EQ(ERR_OK, CipherFile(FILE_CIPHER_ENCRYPT, strPassword, strPlain, target, &stage));
}

// Cuts a stored copy as a destination that broke off mid-upload would hold it.
inline void TruncateFile(const std::string& strPath, size_t nKeep)
{
    const std::string strData = ReadWholeFile(strPath);
    ASSERT_GT(strData.size(), nKeep);
    ASSERT_TRUE(WriteWholeFile(strPath, strData.substr(0, nKeep)));
}

inline FILETIME ReadWriteTime(const std::string& strPath)
{
    FILETIME ftWrite = {0, 0};
    HANDLE hFile = ::CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE)
    {
        ::GetFileTime(hFile, nullptr, nullptr, &ftWrite);
        ::CloseHandle(hFile);
    }
    return ftWrite;
}

// Bytes that deflate cannot shrink, so that archives keep the size of their content.
inline std::string MakeNoise(size_t nSize, uint32_t nSeed)
{
    std::string strData(nSize, '\0');
    for (char& ch : strData)
    {
        nSeed = nSeed * 1664525u + 1013904223u;
        ch = (char)(nSeed >> 24);
    }
    return strData;
}

// A distinct, recognisable time for a record: 2021-03-04 05:06:07 UTC plus some seconds.
inline FILETIME MakeRecordTime(int nSeconds)
{
    SYSTEMTIME st = {2021, 3, 4, 4, 5, 6, 7, 0};
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    ULARGE_INTEGER value;
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    value.QuadPart += (uint64_t)nSeconds * 10000000ull;
    ft.dwLowDateTime = value.LowPart;
    ft.dwHighDateTime = value.HighPart;
    return ft;
}

// Stores every item of the set at its folder destination as a full backup run with the set's
// options leaves it (archives, ".enc" files, version folder), and records each file as backed
// up: the destination and the record that a restore starts from. With a staging folder the
// stored files go there instead, to be uploaded to a server destination, and the records take
// the server's form of remote paths.
inline void StoreBackup(CBackupItem& item, const std::string& strTimeStamp = std::string(),
                        const std::string& strStaging = std::string())
{
    CManagerRecords records(item.fileInfo);
    CBackupFilter all;
    CBackupPlanner planner(records, item.props, all, nullptr);
    TargetList targets;
    ASSERT_EQ(ERR_OK, planner.CreateTargetList(targets, true));
    StringList lstRoots;
    planner.GetRootFolders(lstRoots);
    item.fileInfo.ResetBackupCounts();
    item.fileInfo.SetLastTimeStamp(strTimeStamp);
    const CBackupConfig& config = item.props.config;
    HostInfo host = item.props.host;
    if (!strStaging.empty())
        host.strFolder = strStaging;
    const std::string strSetFolder = GetSetRemoteFolder(host, !strTimeStamp.empty(), strTimeStamp);
    for (const BackupTarget& target : targets)
    {
        ASSERT_FALSE(target.lstFiles.empty());
        const std::string strFolder =
            strSetFolder + (target.strRemoteFolder.empty() ? std::string() : AppendPathSeparator(target.strRemoteFolder, '\\'));
        ASSERT_EQ(ERR_OK, CreateFolderPath(strFolder));
        const std::string strStored =
            strFolder + GetStoredFileName(config.nOptions, target.strRemoteFolder, target.lstFiles.front());
        const std::string strPlain = config.HasOption(BACKUP_ENCRYPT) ? strStored + ".plain" : strStored;
        if (IsZipped(config.nOptions))
        {
            ArchiveEntries entries;
            for (const std::string& strFile : target.lstFiles)
                entries.emplace_back(GetZipEntryName(strFile, lstRoots), ReadWholeFile(strFile));
            StoreArchive(strPlain, entries);
        }
        else
            ASSERT_TRUE(WriteWholeFile(strPlain, ReadWholeFile(target.lstFiles.front())));
        if (config.HasOption(BACKUP_ENCRYPT))
        {
            StoreEncrypted(strPlain, strStored, config.strPassword);
            ::DeleteFileA(strPlain.c_str());
        }
        const std::string strRelative = GetRecordRemotePath(strStored, strSetFolder, host.nProtocol);
        for (const std::string& strFile : target.lstFiles)
            ASSERT_EQ(ERR_OK, item.fileInfo.UpdateFileInfo(OPERATION_UPLOAD, strFile, FILE_STATE_BACKED_UP, strRelative,
                                                           QueryFileSize(strStored)));
    }
}

// The record of the scratch key as a registry item of the set: its export made now, stored under
// its own file name (a copy: the record may move when others are added).
inline CFileInfo AddStoredRegistryItem(CBackupItem& item, const CScratchRegistryKey& key)
{
    SourceInfo source;
    EXPECT_EQ(ERR_OK, source.CreateReg(key.Path()));
    CFileInfo* pRecord = item.fileInfo.UpdateLocalFileInfo(source, nullptr);
    pRecord->strRemotePath = GetFileNamePart(pRecord->strLocalPath);
    pRecord->nBackupCount = 1;
    return *pRecord;
}
