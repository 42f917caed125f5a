#pragma once
// Restore, verification and clean-up against real servers: vsftpd (plain FTP and explicit FTPS)
// and OpenSSH's SFTP, shared by one test program per kind of server. The set is stored as a backup leaves it and uploaded; then it is restored
// into another folder and in place, byte for byte and with its times; a cut archive at the
// destination replaces nothing; verification and clean-up see what happened at the server.
// First: it brings Winsock before any windows.h.
#include "../RestoreTestSupport.h"

#include "engine/CleanupOperation.h"
#include "foundation/AppPaths.h"
#include "engine/RefreshPass.h"
#include "engine/RestoreOperation.h"
#include "transfer/TransferEngine.h"

#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

namespace
{
enum Destination
{
    FTP_PLAIN,
    FTP_EXPLICIT_TLS,
    SFTP,
};

// A folder of this process at the server, as the server names it and as this program sees it.
struct RemoteFolder
{
    HostInfo host;
    std::string strLocalView;   // ends with "\"
};

RemoteFolder MakeRemoteFolder(Destination destination, int nCase)
{
    const std::string strName = "restore-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(nCase);
    RemoteFolder folder;
    if (destination == SFTP)
    {
        folder.host = sshd::Destination(sshd::LOGIN_PASSWORD);
        folder.host.strFolder = sshd::ServerDataFolder() + "/" + strName + "/";
        folder.strLocalView = sshd::LocalPath(folder.host.strFolder);
    }
    else
    {
        folder.host = vsftpd::Host(destination == FTP_PLAIN ? vsftpd::Plain : vsftpd::Explicit);
        folder.host.strFolder = "/" + strName + "/";
        folder.strLocalView = vsftpd::HomeFolder() + "\\" + strName + "\\";
    }
    return folder;
}

// Uploads every file below the staging folder to the same place below the remote folder.
void UploadTree(CTransferEngine& engine, const std::string& strStaging, const std::string& strRemote,
                const std::string& strRelative = std::string())
{
    WIN32_FIND_DATAA data;
    HANDLE hFind = ::FindFirstFileA((strStaging + strRelative + "*").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFind);
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            UploadTree(engine, strStaging, strRemote, strRelative + strName + "\\");
        else
            EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, strStaging + strRelative + strName, strRemote + strRelative + strName))
                << strRelative + strName;
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return ::CompareFileTime(&a, &b) == 0;
}

struct PeerCase
{
    Destination destination;
    int32_t nOptions;
    const char* pszTimeStamp;
    // Delete a stored copy at the server, then verify and restore in place from what is left.
    // A download of a missing file over FTPS waits a minute per try for a data connection that
    // never comes, so those cases leave this out.
    bool bDamage;
};

void RunPeerCases(const std::vector<PeerCase>& cases)
{
    int nCase = 0;
    for (const PeerCase& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.destination) + " options " + std::to_string(test.nOptions));
        CTestTempFolder origin("peerfrom");
        CTestTempFolder staging("peerstaging");
        CTestTempFolder target("peerto");
        origin.File("Docs\\a.txt", "alpha");
        origin.File("Docs\\Sub\\b.bin", MakeNoise(300000, 11));
        origin.File("Docs\\Sub\\c.txt", "gamma");
        const RemoteFolder remote = MakeRemoteFolder(test.destination, ++nCase);

        CBackupItem item;
        item.props.host = remote.host;
        item.props.config.nOptions = test.nOptions;
        item.props.config.strPassword = "peer-secret";
        ASSERT_EQ(ERR_OK, item.props.source.AddRoot(origin / "Docs", false));
        StoreBackup(item, test.pszTimeStamp, staging.Path());
        // The copy of the settings that every backup leaves, which proves the place the set's.
        item.strIdentity = "0123456789abcdef0123456789abcdef";
        ASSERT_EQ(ERR_OK, SaveSettingsFile(staging / GetDataFileName(), item));
        {
            CTransferEngine engine;
            ASSERT_EQ(ERR_OK, engine.Create(nullptr, remote.host));
            UploadTree(engine, staging.Path(), remote.host.strFolder);
            engine.Close();
        }

        CRestoreTarget everything;
        everything.AddItem(*item.fileInfo.Find(origin / "Docs"));
        everything.SetDestination(target.Path());
        CRecordingLog log;
        CBasicProgressControl progress;
        CScriptContext context;
        EXPECT_EQ(ERR_OK, RunRestore(context, &log, &progress, item, everything));
        EXPECT_TRUE(log.Contains("Restore finished successfully."));
        for (const char* pszFile : {"Docs\\a.txt", "Docs\\Sub\\b.bin", "Docs\\Sub\\c.txt"})
        {
            EXPECT_EQ(ReadWholeFile(origin / pszFile), ReadWholeFile(target / pszFile)) << pszFile;
            EXPECT_TRUE(SameTime(ReadWriteTime(origin / pszFile), ReadWriteTime(target / pszFile))) << pszFile;
        }

        if (!test.bDamage)
            continue;
        // Verification sees a stored copy that is gone from the server.
        const std::string strVersion = test.pszTimeStamp[0] != '\0' ? std::string(test.pszTimeStamp) + "\\" : "";
        const CFileInfo* pA = item.fileInfo.Find(origin / "Docs\\a.txt");
        std::string strStoredA = remote.strLocalView + strVersion + pA->strRemotePath;
        for (char& ch : strStoredA)
            if (ch == '/')
                ch = '\\';
        ASSERT_TRUE(::DeleteFileA(strStoredA.c_str())) << strStoredA;
        std::atomic<bool> bStop(false);
        CBackupFilter all;
        CRefreshPass verification(item, all, &log, bStop);
        EXPECT_EQ(ERR_OK, verification.Run(&progress, true));
        EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, item.fileInfo.Find(origin / "Docs\\a.txt")->nState);

        // In place, from what is left: a.txt cannot come back and its newer local copy stays.
        WriteWholeFile(origin / "Docs\\a.txt", "newer, and good");
        ::DeleteFileA((origin / "Docs\\Sub\\c.txt").c_str());
        CRestoreTarget inPlace = everything;
        inPlace.SetDestination("");
        CRecordingLog inPlaceLog;
        EXPECT_EQ(ERR_OK, RunRestore(context, &inPlaceLog, &progress, item, inPlace));
        EXPECT_EQ("newer, and good", ReadWholeFile(origin / "Docs\\a.txt"));
        EXPECT_TRUE(inPlaceLog.Contains("'" + origin / "Docs\\a.txt" + "' was not restored."));
        if ((test.nOptions & BACKUP_SINGLE_ARCHIVE) == 0)
        {
            EXPECT_EQ("gamma", ReadWholeFile(origin / "Docs\\Sub\\c.txt"));
        }

        // Clean-up of a dropped file deletes its stored copy at the server.
        if (test.nOptions == BACKUP_ZIP_FOLDERS)
        {
            const std::string strStoredB = remote.strLocalView + "Docs\\Sub\\Sub.zip";
            ASSERT_TRUE(CTestTempFolder::Exists(strStoredB));
            CBackupSource newSource = item.props.source;
            ASSERT_EQ(ERR_OK, newSource.Include(origin / "Docs\\Sub\\b.bin", false, true));
            IDelayedAction* pAction = nullptr;
            ASSERT_EQ(ERR_OK, CreateCleanupOperation(item, &newSource, pAction));
            EXPECT_EQ(ERR_OK, pAction->Execute(&log));
            delete pAction;
            EXPECT_FALSE(CTestTempFolder::Exists(strStoredB));
            EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, item.fileInfo.Find(origin / "Docs\\Sub\\c.txt")->nState);
        }
    }
}
} // namespace
