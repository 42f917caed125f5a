// Restores, verification and clean-up against OpenSSH's SFTP server.
#include "RestorePeerCases.h"

#include "engine/TimeStampCleanupAction.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSystemLink.h"

#include <functional>

namespace
{
sshd::CSftpTestEnvironment g_sftpEnvironment;
}

TEST(RestoreSftp, StoredSetsComeBackFromAnSftpServer)
{
    RunPeerCases({
        {SFTP, BACKUP_ENCRYPT | BACKUP_TIME_STAMPED, "2026-12-16", true},
        {SFTP, BACKUP_ZIP_FOLDERS, "", true},
    });
}

namespace
{
// The Linux mode of the folder behind the Windows path; true once done is true.
bool SetFolderMode(const std::string& strFolder, const char* pszMode, const std::function<bool()>& done)
{
    const std::string strUnix = FileSystemLinkDetail::UnixPath(strFolder);
    if (strUnix.empty() || strUnix.find('"') != std::string::npos)
        return false;
    return FileSystemLinkDetail::RunAndWaitFor("/bin/chmod " + std::string(pszMode) + " \"" + strUnix + "\"", done);
}

struct CCleanupContext : CScriptContext
{
    CCleanupContext()
    {
        pProgressControl = &progress;
        pLog = &log;
    }
    CBasicProgressControl progress;
    CRecordingLog log;
};
} // namespace

// An old version of the set holds a folder that the server's account may pass through but not
// list: what lies below it is not known, so the time-stamp clean-up deletes nothing there, names
// the folder in the log and counts it against the backup. The other old version goes whole.
TEST(RestoreSftp, AFolderOfAnOldVersionThatCannotBeListedStaysNamedAndCounted)
{
    const char IDENTITY[] = "0123456789abcdef";
    CTestTempFolder local("sftp-tscleanup");
    CBackupItem own;
    own.strIdentity = IDENTITY;
    ASSERT_EQ(ERR_OK, SaveSettingsFile(local / "copy.vkd", own));
    ASSERT_TRUE(WriteWholeFile(local / "file.txt", "a copy"));
    const std::string strRemote = sshd::ServerDataFolder() + "/" + sshd::UniqueName("tscleanup") + "/";
    const std::string strLocalView = sshd::LocalPath(strRemote);
    {
        CTransferEngine writer;
        ASSERT_EQ(ERR_OK, writer.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        for (const char* pszDay : {"2024-05-01/", "2024-05-02/"})
        {
            ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, local / "copy.vkd", strRemote + pszDay + GetDataFileName()));
            ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, local / "file.txt", strRemote + pszDay + "Docs/a.txt"));
        }
        ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, local / "file.txt", strRemote + "2024-05-01/locked/keep.txt"));
        writer.Close();
    }
    const std::string strLocked = strLocalView + "2024-05-01\\locked";
    auto isListable = [&] {
        CTransferEngine engine;
        CFTPListing listing;
        return engine.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)) == ERR_OK &&
               engine.GetList(strRemote + "2024-05-01/locked/", listing) == ERR_OK;
    };
    ASSERT_TRUE(SetFolderMode(strLocked, "111", [&] { return !isListable(); }));

    CBackupItem item;
    item.strIdentity = IDENTITY;
    item.props.host = sshd::Destination(sshd::LOGIN_PASSWORD);
    item.props.host.strFolder = strRemote;
    item.props.config.timeStamp.nKeep = 1;
    CCleanupContext context;
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&context.log, item.props.host));
    context.pEngine = &engine;
    CTimeStampCleanupAction* pAction = new CTimeStampCleanupAction(&context, &item, "2024-05-03");
    pAction->Run();
    pAction->Release();
    engine.Close();

    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((strLocalView + "2024-05-02").c_str()));
    EXPECT_EQ("a copy", ReadWholeFile(strLocked + "\\keep.txt"));
    EXPECT_TRUE(context.log.Contains("'" + strRemote + "2024-05-01/locked' was not deleted: '" + strRemote +
                                     "2024-05-01/locked' on its way could not be looked at for links"))
        << context.log.All();
    EXPECT_EQ(1, context.nRefusedPaths.load());
    EXPECT_TRUE(SetFolderMode(strLocked, "755", isListable));
    EXPECT_TRUE(RemoveTreeKeepingLinkTargets(strLocalView));
}
