// Whole backups and restores through the real "vke.exe", driven over the channel with the user's
// program's own requests: a set is sent, backed up into a local folder, vsftpd (plain FTP and
// explicit FTPS) or OpenSSH's SFTP server with each kind of stored form, listed, restored into
// another folder and compared byte for byte. The servers are trusted on first use and remembered
// as the engine does for a user. The settings go out through an export and come back through an
// import into an engine that starts without any.
#include <winsock2.h>

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "foundation/PathUtils.h"
#include "model/StoredPassword.h"
#include "transfer/CertificateTrust.h"
#include "tests/support/FolderContents.h"
#include "tests/support/HeldFile.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace VkeTest;

namespace
{

const char* const PASSWORD = "Vault-Test-7";

enum DestinationKind
{
    LOCAL_FOLDER,
    FTP_PLAIN,
    FTP_EXPLICIT_TLS,
    SFTP,
    PROFTPD_IMPLICIT_TLS,
};

struct BackupCase
{
    const char* pszName;
    DestinationKind destination;
    int32_t nOptions;
    // The destination folder as a user may type it, without its closing separator.
    bool bBareFolder;
};

// Test names and failure lines show the case by its name.
void PrintTo(const BackupCase& backupCase, std::ostream* pOut)
{
    *pOut << backupCase.pszName;
}

// The engine's store of SFTP host keys, and its record name of the test server.
std::string KnownHostsFile() { return GetAppDataFolder() + "known_hosts"; }
std::string HostKeyRecordName(unsigned nPort) { return "[127.0.0.1]:" + std::to_string(nPort) + " "; }

// Drops the engine's remembered host key of the server, as a user does before a server's first
// use: the test servers' keys belong to the build folder, the remembered ones to the prefix.
void ForgetHostKey(unsigned nPort)
{
    const std::string strText = ReadWholeFile(KnownHostsFile());
    std::string strKept;
    for (size_t nStart = 0; nStart < strText.size();)
    {
        size_t nEnd = strText.find('\n', nStart);
        nEnd = nEnd == std::string::npos ? strText.size() : nEnd + 1;
        const std::string strLine = strText.substr(nStart, nEnd - nStart);
        if (strLine.compare(0, HostKeyRecordName(nPort).size(), HostKeyRecordName(nPort)) != 0)
            strKept += strLine;
        nStart = nEnd;
    }
    if (strKept != strText)
        WriteWholeFile(KnownHostsFile(), strKept);
}

bool IsHostKeyRemembered(unsigned nPort)
{
    const std::string strText = "\n" + ReadWholeFile(KnownHostsFile());
    return strText.find("\n" + HostKeyRecordName(nPort)) != std::string::npos;
}

// Where a case's backups go: the destination as the set names it, and the same folder as this
// program sees it on the disk.
struct Destination
{
    HostInfo host;
    std::string strLocalView;   // ends with "\"
};

Destination MakeServerDestination(DestinationKind kind)
{
    const std::string strName = "vke-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
    Destination destination;
    if (kind == SFTP)
    {
        destination.host.nProtocol = HostInfo::PROTOCOL_SFTP;
        destination.host.nPort = (int32_t)sshd::Port();
        destination.host.strUser = sshd::User();
        destination.host.strPassword = sshd::Password();
        destination.host.strFolder = sshd::ServerDataFolder() + "/" + strName + "/";
        destination.strLocalView = sshd::LocalPath(destination.host.strFolder);
    }
    else
    {
        const vsftpd::Server nServer = kind == FTP_PLAIN          ? vsftpd::Plain
                                       : kind == FTP_EXPLICIT_TLS ? vsftpd::Explicit
                                                                  : vsftpd::ProImplicit;
        destination.host = vsftpd::Host(nServer);
        destination.host.strFolder = "/" + strName + "/";
        destination.strLocalView = vsftpd::HomeFolder(nServer) + "\\" + strName + "\\";
        // The test servers' certificates belong to the build folder, as in the Kinds cases.
        if (kind == PROFTPD_IMPLICIT_TLS)
            CCertificateTrust::Forget("127.0.0.1", (UINT)destination.host.nPort);
    }
    destination.host.strHost = "127.0.0.1";
    return destination;
}

class VkeBackup : public CFirstStartTest
{
protected:
    VkeBackup() : CFirstStartTest("vkebackup") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_strData = m_scratch.Path("data\\");
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\empty.txt", "");
        m_scratch.File("data\\docs\\report.bin", PatternBytes(70000, 7));
        m_scratch.File("data\\docs\\deeper\\notes with blanks.txt", "notes");
        m_scratch.Folder("store");
        m_scratch.Folder("restore");
    }
    void TearDown() override
    {
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
        CFirstStartTest::TearDown();
    }

    // The destination of the kind; a server's folder goes when the test ends.
    Destination MakeDestination(DestinationKind kind)
    {
        if (kind == LOCAL_FOLDER)
        {
            Destination destination;
            destination.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
            destination.host.strFolder = m_scratch.Path("store\\");
            destination.strLocalView = destination.host.strFolder;
            return destination;
        }
        const Destination destination = MakeServerDestination(kind);
        m_strServerFolder = destination.strLocalView;
        return destination;
    }

    CStaticProperties MakeSet(const HostInfo& host, int32_t nOptions) const
    {
        CStaticProperties props;
        props.host = host;
        props.config.nOptions = nOptions;
        props.source.AddRoot(m_scratch.Path("data"), false);
        return props;
    }

    // Sends the set (its password through the registry, as the user's program does).
    void SendSet(CClient& client, const CStaticProperties& props)
    {
        ASSERT_TRUE(WriteStoredPassword((props.config.nOptions & BACKUP_ENCRYPT) ? PASSWORD : ""));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    }

    // A new set is compared with the record first; the backup starts once that is done.
    void Backup(CClient& client)
    {
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    // Restores the set's root folder into the restore folder and compares it with the data.
    void ExpectRestoredWhole(CClient& client)
    {
        FileInfoReply roots;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
        ASSERT_EQ(1u, roots.size());
        CRestoreTarget target;
        target.AddItem(roots[0]);
        target.SetDestination(m_scratch.Path("restore\\"));
        target.strPassword = PASSWORD;
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Restore, target));
        ASSERT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus << "\n"
                                                      << ReadWholeFile(GetLogFilePath());
        ExpectSameTree(ReadTree(m_strData), ReadTree(m_scratch.Path("restore\\data\\")));
    }

    std::string m_strData;
    std::string m_strServerFolder;
};

class VkeDestinations : public VkeBackup, public ::testing::WithParamInterface<BackupCase>
{
};

bool SetWriteTime(const std::string& strPath, const SYSTEMTIME& st)
{
    FILETIME ft;
    HANDLE hFile = ::CreateFileW(LongForm(strPath).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const bool bSet = ::SystemTimeToFileTime(&st, &ft) && ::SetFileTime(hFile, nullptr, nullptr, &ft);
    ::CloseHandle(hFile);
    return bSet;
}

class VkeBlankNames : public VkeBackup, public ::testing::WithParamInterface<DestinationKind>
{
};

} // namespace

// A server is new to the engine: its certificate or host key is taken on first use and
// remembered for the next connection.
TEST_P(VkeDestinations, BackupAndRestoreIntoAnotherFolderGiveEveryFileBack)
{
    Destination destination = MakeDestination(GetParam().destination);
    if (GetParam().bBareFolder)
        destination.host.strFolder.pop_back();
    const UINT nPort = (UINT)destination.host.nPort;
    if (GetParam().destination == FTP_EXPLICIT_TLS)
        CCertificateTrust::Forget(destination.host.strHost, nPort);
    if (GetParam().destination == SFTP)
        ForgetHostKey(nPort);

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    SendSet(client, MakeSet(destination.host, GetParam().nOptions));
    Backup(client);
    // Everything goes inside the folder, the set's own copy of its settings too.
    const FileTree stored = ReadTree(destination.strLocalView);
    const std::string strSettingsName = GetDataFileName();
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const FileTree::value_type& file) {
        return file.first.size() >= strSettingsName.size() &&
               file.first.compare(file.first.size() - strSettingsName.size(), std::string::npos, strSettingsName) == 0;
    })) << ::testing::PrintToString(TreeNames(stored));
    ExpectRestoredWhole(client);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());

    std::string strFingerprint;
    if (GetParam().destination == FTP_EXPLICIT_TLS)
    {
        EXPECT_TRUE(CCertificateTrust::Get(destination.host.strHost, nPort, strFingerprint));
    }
    if (GetParam().destination == SFTP)
    {
        EXPECT_TRUE(IsHostKeyRemembered(nPort));
    }
}

const int32_t ALL_FORMS = BACKUP_ZIP_FILES | BACKUP_ENCRYPT | BACKUP_TIME_STAMPED;

INSTANTIATE_TEST_SUITE_P(
    Kinds, VkeDestinations,
    ::testing::Values(BackupCase{"LocalPlain", LOCAL_FOLDER, 0, false},
                      BackupCase{"LocalZipEachFile", LOCAL_FOLDER, BACKUP_ZIP_FILES, false},
                      BackupCase{"LocalEncrypted", LOCAL_FOLDER, BACKUP_ENCRYPT, false},
                      BackupCase{"LocalTimeStamped", LOCAL_FOLDER, BACKUP_TIME_STAMPED, false},
                      BackupCase{"LocalZippedEncryptedTimeStamped", LOCAL_FOLDER, ALL_FORMS, false},
                      BackupCase{"LocalBareFolder", LOCAL_FOLDER, 0, true},
                      BackupCase{"FtpPlain", FTP_PLAIN, 0, false},
                      BackupCase{"FtpZippedEncryptedTimeStamped", FTP_PLAIN, ALL_FORMS, false},
                      BackupCase{"FtpBareFolderTimeStamped", FTP_PLAIN, BACKUP_TIME_STAMPED, true},
                      BackupCase{"FtpsPlain", FTP_EXPLICIT_TLS, 0, false},
                      BackupCase{"FtpsZippedEncryptedTimeStamped", FTP_EXPLICIT_TLS, ALL_FORMS, false},
                      BackupCase{"SftpPlain", SFTP, 0, false},
                      BackupCase{"SftpZippedEncryptedTimeStamped", SFTP, ALL_FORMS, false},
                      BackupCase{"SftpBareFolderZipEachFile", SFTP, BACKUP_ZIP_FILES, true}),
    [](const ::testing::TestParamInfo<BackupCase>& info) { return std::string(info.param.pszName); });

// The settings leave through an export and come back through an import into an engine that
// starts without settings or password: the record of what was stored and the set's password
// came along, so the restore gives every file back.
TEST_F(VkeBackup, ExportedSettingsImportedIntoAFreshEngineRestoreEveryFile)
{
    const std::string strExport = m_scratch.Path("set.vkc");
    const CStaticProperties props = MakeSet(MakeDestination(LOCAL_FOLDER).host, BACKUP_ZIP_FILES | BACKUP_ENCRYPT);
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, props);
        Backup(client);
        bool bExported = false;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strExport, bExported));
        EXPECT_TRUE(bExported);
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    ForgetEngineData();
    ASSERT_TRUE(WriteStoredPassword(""));

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Import, strExport));
    CStaticProperties imported;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, imported));
    EXPECT_EQ(props.host.strFolder, imported.host.strFolder);
    EXPECT_EQ(props.config.nOptions, imported.config.nOptions);
    ExpectRestoredWhole(client);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A set that cannot be backed up - no usable destination (as a fresh set has none), no items, or
// a source folder that went away - is refused by "Run Backup Now" with an outcome and a log line
// that says what is missing; a folder that is no full path is refused already as the new
// configuration. Nothing is written, in the engine's working folder least of all.
TEST_F(VkeBackup, SetWithoutDestinationOrSourceIsRefusedAndNothingIsWritten)
{
    struct RefusedCase
    {
        const char* pszName;
        std::function<void(CStaticProperties&)> change;
        std::string strExpectedLine;
        ErrorID nTaken = ERR_OK;   // the answer to the new configuration
    };
    m_scratch.File("gone\\file.txt", "soon gone");
    const std::string strGone = m_scratch.Path("gone\\");
    HostInfo noServer = vsftpd::Host(vsftpd::Plain);
    noServer.strHost.clear();
    const RefusedCase cases[] = {
        {"fresh set", [](CStaticProperties& props) { props.host = HostInfo(); }, "No destination folder is set."},
        {"relative folder", [](CStaticProperties& props) { props.host.strFolder = "store\\"; },
         "The new configuration of the backup set was not taken: the destination folder 'store\\' is not a "
         "full path",
         ERR_DESTINATION_NOT_SET},
        {"server without host", [&](CStaticProperties& props) { props.host = noServer; },
         "No server is set for the destination."},
        {"no items", [](CStaticProperties& props) { props.source = CBackupSource(); },
         "The backup set holds no items to back up."},
        {"source folder gone",
         [&](CStaticProperties& props) {
             props.source = CBackupSource();
             ASSERT_EQ(ERR_OK, props.source.AddRoot(strGone, false));
         },
         "Cannot read the source folder '" + strGone + "'."},
    };
    m_scratch.Folder("work");
    const std::string strWork = m_scratch.Path("work\\");
    CEngine engine;
    ASSERT_TRUE(engine.Start(ChannelTest::BinFolder(), strWork));
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const RefusedCase& refused : cases)
    {
        SCOPED_TRACE(refused.pszName);
        CStaticProperties props = MakeSet(MakeDestination(LOCAL_FOLDER).host, 0);
        refused.change(props);
        // The refresh after the case before may still run.
        ASSERT_EQ(refused.nTaken, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        if (refused.nTaken != ERR_OK)
        {
            const std::string strLog = ReadWholeFile(GetLogFilePath());
            EXPECT_NE(std::string::npos, strLog.find(refused.strExpectedLine)) << strLog;
            continue;
        }
        if (refused.strExpectedLine.find(strGone) != std::string::npos)
        {
            // The refresh of the new set lists the folder, which cannot go while it does.
            EXPECT_EQ(6, WaitForEndOf(client, "Refresh")) << client.Status().strStatus;
            CTestTempFolder::RemoveTree(strGone);
            ASSERT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(strGone.c_str()));
        }
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        // The log starts afresh with each backup; its lines tell this run's end.
        std::string strLog;
        EXPECT_TRUE(WaitFor(
            [&] {
                strLog = ReadWholeFile(GetLogFilePath());
                return strLog.find(refused.strExpectedLine) != std::string::npos &&
                       strLog.find("Backup Finished.") != std::string::npos;
            },
            OPERATION_TIMEOUT_MS))
            << strLog;
        EXPECT_NE(std::string::npos, strLog.find("Backup failed. Reason: ")) << strLog;
        EXPECT_EQ(std::string::npos, strLog.find("Backup finished successfully.")) << strLog;
        EXPECT_EQ(7, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
    EXPECT_TRUE(ReadTree(strWork).empty()) << ::testing::PrintToString(TreeNames(ReadTree(strWork)));
    EXPECT_TRUE(ReadTree(m_scratch.Path("store\\")).empty());
}

// The restore branch of the new-set wizard makes the place restored from the new set's
// destination. That set has stored nothing, so its first backup would put its own settings copy
// over the restored set's and its archives over that set's: the engine refuses it, says why, and
// the restored set's backups stay as they were and still restore every file.
TEST_F(VkeBackup, FirstBackupOfANewSetKeepsTheBackupsOfTheSetRestoredFromItsFolder)
{
    const Destination destination = MakeDestination(LOCAL_FOLDER);
    const FileTree original = ReadTree(m_strData);
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(destination.host, 0));
        Backup(client);
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    const FileTree stored = ReadTree(destination.strLocalView);
    m_scratch.File("data\\readme.txt", "Changed since the restored set's backup.\r\n");
    ForgetEngineData();

    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::GetRemoteConfig, destination.host));
    ASSERT_EQ(6, WaitForEndOf(client, CONFIG_DOWNLOAD)) << client.Status().strStatus;
    // The download restored nothing, and its end does not read as a restore's.
    EXPECT_EQ("Download of the backup configuration finished with no errors.", client.Status().strStatus);
    SendSet(client, MakeSet(destination.host, 0));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    EXPECT_EQ(7, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_NE(std::string::npos, strLog.find("already holds the backups of another backup set")) << strLog;
    ExpectSameTree(stored, ReadTree(destination.strLocalView));

    FileInfoReply roots;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteConfigRoots, true, roots));
    ASSERT_EQ(1u, roots.size());
    CRestoreTarget target;
    target.AddItem(roots[0]);
    target.SetDestination(m_scratch.Path("restore\\"));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::RestoreRemote, target));
    ASSERT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
    ExpectSameTree(original, ReadTree(m_scratch.Path("restore\\data\\")));
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A set leaves its folder for an SFTP server and comes back, keeping its data at each place it
// leaves (which empties its record each time). The copy of its settings in the folder is still
// its own: the next backup there goes through and the folder gives every file back.
TEST_F(VkeBackup, ASetThatComesBackToItsFolderBacksUpThereAgain)
{
    const struct
    {
        const char* pszName;
        bool bBackupAway;
    } cases[] = {
        {"nothing stored on the server", false},
        {"a backup on the server", true},
    };
    const Destination home = MakeDestination(LOCAL_FOLDER);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ForgetEngineData();
        CTestTempFolder::RemoveTree(home.strLocalView);
        CTestTempFolder::RemoveTree(m_scratch.Path("restore\\"));
        m_scratch.Folder("store");
        m_scratch.Folder("restore");
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        const Destination away = MakeDestination(SFTP);
        ForgetHostKey((unsigned)away.host.nPort);

        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(home.host, 0));
        Backup(client);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, MakeSet(away.host, 0)));
        if (c.bBackupAway)
            Backup(client);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, MakeSet(home.host, 0)));
        m_scratch.File("data\\readme.txt", "Changed after the set came back.\r\n");
        Backup(client);
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_EQ(std::string::npos, strLog.find("another backup set")) << strLog;
        ExpectRestoredWhole(client);
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        CTestTempFolder::RemoveTree(away.strLocalView);
        m_strServerFolder.clear();
    }
}

// Whether the set's place holds copies of it, as the engine answers before the user's program
// asks about keeping them: not for a set that was only refreshed, yes once a backup stored files
// there, and not at a new place (whether the old copies are kept or left to the clean-up) until a
// backup there.
TEST_F(VkeBackup, ThePlaceHoldsCopiesOnceTheSetStoredFilesThere)
{
    m_scratch.Folder("second");
    m_scratch.Folder("third");
    CStaticProperties second = MakeSet(MakeDestination(LOCAL_FOLDER).host, 0);
    second.host.strFolder = m_scratch.Path("second\\");
    CStaticProperties third = second;
    third.host.strFolder = m_scratch.Path("third\\");
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    const struct
    {
        const char* pszName;
        std::function<void()> step;
        bool bHolds;
    } steps[] = {
        {"a new set, refreshed",
         [&] {
             SendSet(client, MakeSet(MakeDestination(LOCAL_FOLDER).host, 0));
             ASSERT_TRUE(IsEndState(WaitForEndOf(client, "Refresh")));
         },
         false},
        {"backed up", [&] { Backup(client); }, true},
        {"moved, the old copies left to the clean-up",
         [&] { ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetProperties, second)); }, false},
        {"backed up at the new place", [&] { Backup(client); }, true},
        {"moved, the old copies kept",
         [&] { ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, third)); }, false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.pszName);
        step.step();
        bool bHolds = !step.bHolds;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::HoldsCopies, true, bHolds));
        EXPECT_EQ(step.bHolds, bHolds);
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A restore with a wrong password brings nothing back, and leaves no folder behind in the folder
// it restores into either: not for files decrypted straight into their folders, nor for archives
// decrypted in the temporary folder.
TEST_F(VkeBackup, ARestoreWithAWrongPasswordLeavesNoFolderBehind)
{
    const struct
    {
        const char* pszName;
        int32_t nOptions;
    } cases[] = {
        {"encrypted files", BACKUP_ENCRYPT},
        {"encrypted archives of each file", BACKUP_ZIP_FILES | BACKUP_ENCRYPT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ForgetEngineData();
        CTestTempFolder::RemoveTree(m_scratch.Path("store\\"));
        CTestTempFolder::RemoveTree(m_scratch.Path("restore\\"));
        m_scratch.Folder("store");
        m_scratch.Folder("restore");
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(MakeDestination(LOCAL_FOLDER).host, c.nOptions));
        Backup(client);
        StartRestoreOfTheRoot(client, m_scratch.Path("restore\\"), "Not-The-Password");
        EXPECT_EQ(7, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_NE(std::string::npos, strLog.find("Failed to decrypt file")) << strLog;
        EXPECT_EQ(std::set<std::string>{}, ListNamesIn(m_scratch.Path("restore\\")));
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }
}

// What a refresh found out about the set's folders (size, time, state) is in the engine's record,
// and a restarted engine lists the folders with it: no "0 B" without a date until the next refresh.
TEST_F(VkeBackup, TheFoldersAsARefreshFoundThemAreListedAfterARestart)
{
    FileInfoReply before;
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(MakeDestination(LOCAL_FOLDER).host, 0));
        ASSERT_TRUE(IsEndState(WaitForEndOf(client, "Refresh")));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), before));
        ASSERT_EQ(1u, before.size());
        EXPECT_EQ(70000u + 23u + 5u, before[0].nLocalSize);
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    FileInfoReply after;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), after));
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(before[0].nLocalSize, after[0].nLocalSize);
    EXPECT_EQ(before[0].nState, after[0].nState);
    EXPECT_EQ(0, ::CompareFileTime(&before[0].ftFile.time, &after[0].ftFile.time));
    EXPECT_EQ(before[0].ftFile.bLocal, after[0].ftFile.bLocal);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

namespace
{
// Writes a file at a path of any length, making its folders.
bool WriteAnyLength(const std::string& strPath, const std::string& strData)
{
    for (size_t nSeparator = strPath.find('\\', 3); nSeparator != std::string::npos;
         nSeparator = strPath.find('\\', nSeparator + 1))
        ::CreateDirectoryW(LongForm(strPath.substr(0, nSeparator)).c_str(), nullptr);
    HANDLE hFile = ::CreateFileW(LongForm(strPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    const bool bWritten =
        ::WriteFile(hFile, strData.data(), (DWORD)strData.size(), &nWritten, nullptr) && nWritten == strData.size();
    ::CloseHandle(hFile);
    return bWritten;
}

// Removes the folder (ending with "\\") and all in it, also beyond MAX_PATH.
void RemoveTreeAnyLength(const std::string& strFolder)
{
    WIN32_FIND_DATAW data;
    HANDLE hFind = ::FindFirstFileW(LongForm(strFolder + "*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string strName = Narrow(data.cFileName);
            if (strName == "." || strName == "..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTreeAnyLength(strFolder + strName + "\\");
            else
                ::DeleteFileW(LongForm(strFolder + strName).c_str());
        } while (::FindNextFileW(hFind, &data));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryW(LongForm(strFolder).c_str());
}

} // namespace

// Names of 240 characters are legal, and the set's folder puts their paths past MAX_PATH, in the
// folder itself, at the destination and in the temporary copies that an archive or encryption
// makes. Such files are backed up, stay "Backed Up" with their size through the refreshes after,
// and come back byte for byte. Without an archive a name of 250 characters does too, although
// its stored copy (with ".enc") and the partial files of a transfer have longer names than a
// name can be.
TEST_F(VkeBackup, FilesWithLongNamesAreBackedUpRefreshedAndRestored)
{
    const std::string strLongFile = m_strData + std::string(236, 'n') + ".txt";
    const std::string strDeepFile = m_strData + std::string(200, 'f') + "\\" + std::string(200, 'g') + ".bin";
    const std::string strLongestFile = m_strData + std::string(246, 'l') + ".txt";
    ASSERT_GT(strLongFile.size(), (size_t)MAX_PATH);
    ASSERT_TRUE(WriteAnyLength(strLongFile, PatternBytes(5000, 3)));
    ASSERT_TRUE(WriteAnyLength(strDeepFile, PatternBytes(7000, 4)));
    const struct
    {
        const char* pszName;
        DestinationKind destination;
        int32_t nOptions;
    } cases[] = {
        {"folder", LOCAL_FOLDER, 0},
        {"folder, encrypted", LOCAL_FOLDER, BACKUP_ENCRYPT},
        {"folder, zipped and encrypted", LOCAL_FOLDER, BACKUP_ZIP_FILES | BACKUP_ENCRYPT},
        {"FTP", FTP_PLAIN, 0},
        {"FTP, encrypted", FTP_PLAIN, BACKUP_ENCRYPT},
        {"SFTP, encrypted", SFTP, BACKUP_ENCRYPT},
        {"SFTP, zipped", SFTP, BACKUP_ZIP_FILES},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // An archive's name (".zip", then ".enc") would be longer than a name can be.
        const bool bLongest = !(c.nOptions & BACKUP_ZIP_FILES);
        std::vector<std::pair<std::string, unsigned>> files = {{strLongFile, 5000u}, {strDeepFile, 7000u}};
        if (bLongest)
            files.emplace_back(strLongestFile, 6000u);
        ::DeleteFileW(LongForm(strLongestFile).c_str());
        if (bLongest)
        {
            ASSERT_TRUE(WriteAnyLength(strLongestFile, PatternBytes(6000, 5)));
        }
        RemoveTreeAnyLength(m_scratch.Path("store\\"));
        RemoveTreeAnyLength(m_scratch.Path("restore\\"));
        m_scratch.Folder("store");
        m_scratch.Folder("restore");
        ForgetEngineData();
        const Destination destination = MakeDestination(c.destination);
        if (c.destination == SFTP)
            ForgetHostKey((unsigned)destination.host.nPort);
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(destination.host, c.nOptions));
        Backup(client);
        for (int nRefresh = 0; nRefresh < 2; ++nRefresh)
        {
            for (const auto& file : files)
            {
                const CFileInfo record = RecordOf(client, file.first);
                EXPECT_EQ(FILE_STATE_BACKED_UP, record.nState) << file.first;
                EXPECT_EQ(file.second, record.nLocalSize) << file.first;
            }
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Refresh, CBackupFilter()));
            ASSERT_EQ(6, WaitForEndOf(client, "Refresh")) << client.Status().strStatus;
        }
        ExpectRestoredWhole(client);
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        RemoveTreeAnyLength(destination.strLocalView);
    }
    for (const char* pszFolder : {"data\\", "store\\", "restore\\"})
        RemoveTreeAnyLength(m_scratch.Path(pszFolder));
}

// A name of the longest length a folder takes leaves no room for the suffix that encryption or
// an archive adds to its stored copy. The run says which file it could not back up and why: the
// name is too long for the temporary folder, whose path it names (the system itself would only
// say the file was not found). The file shows as an error with its own size (not as missing, nor
// with an unknown size), and the others are backed up.
TEST_F(VkeBackup, AFileThatCannotBeStoredIsNamedInTheLogAndItsState)
{
    const std::string strName = std::string(251, 'u') + ".txt";
    const std::string strFile = m_strData + strName;
    ASSERT_TRUE(WriteAnyLength(strFile, PatternBytes(3000, 5)));
    const struct
    {
        const char* pszName;
        int32_t nOptions;
        const char* pszSuffix;
    } cases[] = {
        {"encrypted", BACKUP_ENCRYPT, ".enc"},
        {"zipped", BACKUP_ZIP_FILES, ".zip"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ForgetEngineData();
        CTestTempFolder::RemoveTree(m_scratch.Path("store\\"));
        m_scratch.Folder("store");
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(MakeDestination(LOCAL_FOLDER).host, c.nOptions));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        EXPECT_EQ(7, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        const std::string strReason = "The name is too long for the temporary folder: ";
        const size_t nReason = strLog.find(strReason);
        ASSERT_NE(std::string::npos, nReason) << strLog;
        const std::string strLine = strLog.substr(nReason, strLog.find('\n', nReason) - nReason);
        EXPECT_NE(std::string::npos, strLine.find("\\" + strName + c.pszSuffix)) << strLine;
        EXPECT_EQ(std::string::npos, strLog.find("File not found")) << strLog;
        const CFileInfo record = RecordOf(client, strFile);
        EXPECT_EQ(FILE_STATE_ERROR, record.nState);
        EXPECT_EQ(3000u, record.nLocalSize);
        EXPECT_EQ(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "readme.txt").nState);
        // A refresh finds the file in error: its end says so, as its log does.
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Refresh, CBackupFilter()));
        EXPECT_EQ(7, WaitForEndOf(client, "Refresh")) << client.Status().strStatus;
        EXPECT_EQ("Refresh finished with errors.", client.Status().strStatus);
        const std::string strRefreshLog = ReadWholeFile(GetLogFilePath());
        EXPECT_NE(std::string::npos, strRefreshLog.find("1 errors found.", strLog.size())) << strRefreshLog;
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }
    ::DeleteFileW(LongForm(strFile).c_str());
}

// A file that a backup could not store is deleted by the user, and the set refreshed. One that
// never reached the destination has no copy anywhere: the refresh forgets it as it forgets a file
// never backed up, and neither it nor its folder counts as missing locally. One that was stored
// before and only failed since still has its copy: it and its folder are missing locally.
TEST_F(VkeBackup, ADeletedFileCountsAsMissingLocallyOnlyWhenACopyOfItWasStored)
{
    const Destination destination = MakeDestination(LOCAL_FOLDER);
    const struct
    {
        const char* pszName;
        std::string strName;
        int32_t nOptions;
        // How the backup fails to store it: its place at the destination is a folder (else its
        // stored form cannot be made), and after a first backup that stored it, it changed and
        // another program holds it while the next backup runs.
        bool bPlaceTaken;
        bool bStoredFirst;
        bool bMissingLocally;
        const char* pszSummary;
    } cases[] = {
        {"never stored: its name is too long for its archive", std::string(251, 'n') + ".txt", BACKUP_ZIP_FILES,
         false, false, false, "All files are identical."},
        {"never stored: its place at the destination is taken", "taken.txt", 0, true, false, false,
         "All files are identical."},
        {"stored once, changed and held by another program since", "held.txt", 0, false, true, true,
         "1 files are locally missing."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ForgetEngineData();
        RemoveTreeAnyLength(destination.strLocalView);
        m_scratch.Folder("store");
        const std::string strFile = m_strData + "docs\\" + c.strName;
        ASSERT_TRUE(WriteAnyLength(strFile, PatternBytes(3000, 9)));
        if (c.bPlaceTaken)
        {
            ASSERT_TRUE(WriteAnyLength(destination.strLocalView + "data\\docs\\" + c.strName + "\\in the way.txt", "x"));
        }
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        SendSet(client, MakeSet(destination.host, c.nOptions));
        if (c.bStoredFirst)
        {
            Backup(client);
            // The status then tells the end of the next backup from the end of this one.
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Refresh, CBackupFilter()));
            ASSERT_EQ(6, WaitForEndOf(client, "Refresh")) << client.Status().strStatus;
            ASSERT_TRUE(WriteAnyLength(strFile, PatternBytes(3100, 10)));   // changed: to be stored again
        }
        {
            CHeldFile hold(strFile, 0);
            if (c.bStoredFirst)
            {
                ASSERT_TRUE(hold.IsHeld());
            }
            else
                hold.Release();
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
            ASSERT_NE(-1, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
            ASSERT_EQ(FILE_STATE_ERROR, RecordOf(client, strFile).nState);
        }
        if (c.bStoredFirst)
        {
            EXPECT_EQ(PatternBytes(3000, 9), ReadAnyLength(destination.strLocalView + "data\\docs\\" + c.strName));
        }

        ASSERT_TRUE(::DeleteFileW(LongForm(strFile).c_str()));
        // The set view lists the folder before the user refreshes: the file shows gone at once.
        EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, RecordOf(client, strFile).nState);
        const size_t nLogBefore = ReadWholeFile(GetLogFilePath()).size();
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Refresh, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Refresh")) << client.Status().strStatus;
        const std::string strRefreshLog = ReadWholeFile(GetLogFilePath()).substr(nLogBefore);
        EXPECT_NE(std::string::npos, strRefreshLog.find(c.pszSummary)) << strRefreshLog;
        FileInfoReply docs;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, m_strData + "docs\\", docs));
        const auto itRecord = std::find_if(docs.begin(), docs.end(),
                                           [&](const CFileInfo& record) { return record.strName == c.strName; });
        if (c.bMissingLocally)
        {
            ASSERT_NE(docs.end(), itRecord);
            EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, itRecord->nState);
        }
        else
            EXPECT_EQ(docs.end(), itRecord) << "state " << itRecord->nState;
        EXPECT_EQ(c.bMissingLocally ? FILE_STATE_MISSING_LOCALLY : FILE_STATE_BACKED_UP,
                  RecordOf(client, m_strData + "docs").nState);
        FileInfoReply roots;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
        ASSERT_EQ(1u, roots.size());
        EXPECT_EQ(c.bMissingLocally ? FILE_STATE_MISSING_LOCALLY : FILE_STATE_BACKED_UP, roots[0].nState);
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }
    RemoveTreeAnyLength(destination.strLocalView);
}

// A restore from a destination asked at the version folder that holds the set's copy, as a user
// picks it: the set's folder is the one holding that version folder, named as the user typed it
// (servers tell "Backups" from "backups"). A copy whose version name was forged to a folder
// higher up the typed path ("owner") reads nothing there: the restore stays below the typed
// folder, fails for the files it cannot find and brings back nothing from outside.
TEST_F(VkeBackup, ARestoreFromAVersionFolderReadsOnlyBelowTheFolderHoldingIt)
{
    const char SECRET[] = "Outside the set's folder.\r\n";
    struct Case
    {
        const char* pszName;
        DestinationKind kind;
        bool bForged;
    };
    const Case cases[] = {
        {"local folder", LOCAL_FOLDER, false},
        {"local folder, forged version name", LOCAL_FOLDER, true},
        {"SFTP", SFTP, false},
        {"SFTP, forged version name", SFTP, true},
    };
    const FileTree original = ReadTree(m_strData);
    const Destination local = MakeDestination(LOCAL_FOLDER);
    const Destination server = MakeDestination(SFTP);
    ForgetHostKey((unsigned)server.host.nPort);
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strCase = "c" + std::to_string(&c - cases);
        const Destination& destination = c.kind == SFTP ? server : local;
        const std::string strSeparator(1, destination.host.GetPathSeparator());
        HostInfo host = destination.host;
        host.strFolder = host.GetFolderPath() + strCase + strSeparator + "owner" + strSeparator + "Backups" +
                         strSeparator + "Set1" + strSeparator;
        const std::string strLocalCase = destination.strLocalView + strCase + "\\";
        const std::string strLocalSet = strLocalCase + "owner\\Backups\\Set1\\";
        SendSet(client, MakeSet(host, BACKUP_TIME_STAMPED));
        Backup(client);

        // The run's version folder is the only folder in the set's folder.
        std::string strVersion;
        WIN32_FIND_DATAA data;
        CFindHandle find;
        for (bool bFound = find.FindFirst((strLocalSet + "*").c_str(), data); bFound; bFound = find.FindNext(data))
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.cFileName[0] != '.')
                strVersion = data.cFileName;
        ASSERT_FALSE(strVersion.empty());
        if (c.bForged)
        {
            // What a read from the forged version folder would find: the set's names, other bytes.
            for (const auto& file : original)
            {
                std::string strPath = strLocalCase + "owner\\data\\" + file.first;
                for (size_t nAt = strLocalCase.size(); (nAt = strPath.find('\\', nAt + 1)) != std::string::npos;)
                    ::CreateDirectoryA(strPath.substr(0, nAt).c_str(), nullptr);
                ASSERT_TRUE(WriteWholeFile(strPath, SECRET)) << strPath;
            }
            const std::string strCopy = strLocalSet + strVersion + "\\" + GetDataFileName();
            CBackupItem copy;
            ASSERT_EQ(ERR_OK, LoadSettingsFile(strCopy, copy));
            copy.fileInfo.SetLastTimeStamp("owner");
            ASSERT_EQ(ERR_OK, SaveSettingsFile(strCopy, copy));
        }

        HostInfo typed = host;
        typed.strFolder += strVersion + strSeparator;
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::GetRemoteConfig, typed));
        ASSERT_EQ(6, WaitForEndOf(client, CONFIG_DOWNLOAD)) << client.Status().strStatus;
        CStaticProperties remote;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteProperties, true, remote));
        EXPECT_EQ(c.bForged ? typed.strFolder : host.strFolder, remote.host.strFolder);
        FileInfoReply roots;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteConfigRoots, true, roots));
        ASSERT_EQ(1u, roots.size());
        CRestoreTarget target;
        target.AddItem(roots[0]);
        m_scratch.Folder("restore\\" + strCase);
        target.SetDestination(m_scratch.Path("restore\\" + strCase + "\\"));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::RestoreRemote, target));
        const int nState = WaitForEndOf(client, "Restore");
        const FileTree restored = ReadTree(m_scratch.Path("restore\\" + strCase + "\\"));
        if (c.bForged)
        {
            EXPECT_EQ(7, nState) << client.Status().strStatus;
            for (const auto& file : restored)
                EXPECT_NE(SECRET, file.second) << file.first << " was read from outside the typed folder";
        }
        else
        {
            EXPECT_EQ(6, nState) << client.Status().strStatus << "\n" << ReadWholeFile(GetLogFilePath());
            ExpectSameTree(original, ReadTree(m_scratch.Path("restore\\" + strCase + "\\data\\")));
        }
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A restore from a typed folder on a server that tells "Set1" from "set1": a copy there whose
// version name is the typed folder's name in another case never makes the restore read the
// sibling folder of that name; only the typed folder is read.
TEST_F(VkeBackup, ARestoreFromATypedFolderNeverReadsItsSiblingOfAnotherCase)
{
    const char SECRET[] = "The sibling folder's own file.\r\n";
    const Destination destination = MakeDestination(FTP_PLAIN);
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    // The sibling first, stored by the server itself: made afterwards from here, wine would find
    // the typed folder under its name.
    HostInfo sibling = destination.host;
    sibling.strFolder += "set1/";
    SendSet(client, MakeSet(sibling, 0));
    Backup(client);
    WriteWholeFile(destination.strLocalView + "set1\\data\\readme.txt", SECRET);
    ASSERT_EQ(SECRET, ReadWholeFile(destination.strLocalView + "set1\\data\\readme.txt"));

    HostInfo typed = destination.host;
    typed.strFolder += "Set1/";
    const CStaticProperties props = MakeSet(typed, BACKUP_TIME_STAMPED);
    SendSet(client, props);
    Backup(client);
    // The copy the user restores from lies in the typed folder itself, and names "set1" as its
    // version.
    const std::string strTyped = destination.strLocalView + "Set1\\";
    CBackupItem copy;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(strTyped + props.config.GetTimeStampFolder() + "\\" + GetDataFileName(), copy));
    copy.fileInfo.SetLastTimeStamp("set1");
    ASSERT_EQ(ERR_OK, SaveSettingsFile(strTyped + GetDataFileName(), copy));
    ASSERT_EQ(SECRET, ReadWholeFile(destination.strLocalView + "set1\\data\\readme.txt"));

    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::GetRemoteConfig, typed));
    ASSERT_EQ(6, client.WaitForOperationEnd()) << client.Status().strStatus;
    FileInfoReply roots;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteConfigRoots, true, roots));
    ASSERT_EQ(1u, roots.size());
    CRestoreTarget target;
    target.AddItem(roots[0]);
    target.SetDestination(m_scratch.Path("restore\\"));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::RestoreRemote, target));
    // The version the copy names lies in the typed folder only under the sibling's name: there is
    // nothing to read, and the restore ends with its errors rather than with the sibling's files.
    EXPECT_EQ(OPERATION_ERROR, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
    for (const auto& file : ReadTree(m_scratch.Path("restore\\")))
        EXPECT_NE(SECRET, file.second) << file.first << " was read from the sibling folder";
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_EQ(std::string::npos, strLog.find(destination.host.strFolder + "set1/data/readme.txt")) << strLog;
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// Names that begin with blanks, as Windows allows them: a file and a folder. On each server they
// are stored, restored under their own names also once their copies list with a year, and the
// old copies that zip turned on leaves go.
TEST_P(VkeBlankNames, NamesBeginningWithABlankAreStoredRestoredAndDeleted)
{
    m_scratch.File("data\\ lead.txt", "The set's file whose name begins with a blank.\r\n");
    m_scratch.File("data\\  lead folder\\inner.txt", "Inside a folder whose name begins with two blanks.\r\n");
    const Destination destination = MakeDestination(GetParam());
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props = MakeSet(destination.host, 0);
    SendSet(client, props);
    Backup(client);
    const FileTree stored = ReadTree(destination.strLocalView);
    for (const char* pszName : {"data\\ lead.txt", "data\\  lead folder\\inner.txt"})
        ASSERT_EQ(1u, stored.count(pszName)) << pszName << ": " << ::testing::PrintToString(TreeNames(stored));
    // Copies older than half a year list with their year in place of the time of day.
    for (const auto& file : stored)
        ASSERT_TRUE(SetWriteTime(destination.strLocalView + file.first, {2004, 3, 0, 3, 12, 0, 0, 0})) << file.first;
    ExpectRestoredWhole(client);

    props.config.nOptions |= BACKUP_ZIP_FILES;
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetProperties, props));
    Backup(client);
    const std::vector<std::string> zipped = TreeNames(ReadTree(destination.strLocalView));
    for (const std::string& strName : zipped)
        EXPECT_TRUE(strName.find(".zip") != std::string::npos || strName.find(GetDataFileName()) != std::string::npos)
            << strName << " was left: " << ::testing::PrintToString(zipped) << "\n"
            << ReadWholeFile(GetLogFilePath());
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

namespace
{
std::string BlankNamesCaseName(const ::testing::TestParamInfo<DestinationKind>& info)
{
    return info.param == FTP_PLAIN ? "vsftpd" : info.param == PROFTPD_IMPLICIT_TLS ? "ProFTPD" : "SFTP";
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Servers, VkeBlankNames, ::testing::Values(FTP_PLAIN, PROFTPD_IMPLICIT_TLS, SFTP),
                         BlankNamesCaseName);

namespace
{
class VkePartialNames : public VkeBackup, public ::testing::WithParamInterface<DestinationKind>
{
};

std::string PartialNamesCaseName(const ::testing::TestParamInfo<DestinationKind>& info)
{
    switch (info.param)
    {
    case LOCAL_FOLDER: return "LocalFolder";
    case FTP_PLAIN: return "vsftpd";
    case FTP_EXPLICIT_TLS: return "vsftpdExplicitTls";
    case PROFTPD_IMPLICIT_TLS: return "ProFTPDImplicitTls";
    case SFTP: return "SFTP";
    }
    return "Unknown";
}
}   // namespace

// The user's own files whose names end as a partial upload's does on some destination: a plain
// ".vkpart", the whole form of a partial that another computer's engine (another tag) leaves over
// FTP or into a folder, the form of one over SFTP, a folder copy's old temporary name. They are
// the user's: stored, still stored after the next backup writes into their folder again, their
// records "Backed Up", and restored byte for byte.
TEST_P(VkePartialNames, AUsersFilesNamedLikePartialUploadsAreStoredKeptAndRestored)
{
    const char* const names[] = {
        "report.vkpart",
        "notes.txt.0123456789abcdef-5f3e01-2.vkpart",
        "notes.txt.1a2c-5f3e01-2.vkpart",
        ".notes.txt.0123456789abcdef-5f3e01-2.part",
        ".notes.txt.1a2c-5f3e01-2.part",
        "vkc1A2B.tmp",
    };
    for (const char* pszName : names)
        m_scratch.File(std::string("data\\docs\\") + pszName, std::string("The user's own ") + pszName);
    const Destination destination = MakeDestination(GetParam());
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    SendSet(client, MakeSet(destination.host, 0));
    Backup(client);
    // The next backup logs in again and writes into the same folder.
    m_scratch.File("data\\docs\\report.bin", PatternBytes(70000, 8));
    Backup(client);
    const FileTree stored = ReadTree(destination.strLocalView);
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    for (const char* pszName : names)
    {
        const std::string strStored = std::string("data\\docs\\") + pszName;
        EXPECT_EQ(1u, stored.count(strStored)) << strStored << " is gone: " << strLog;
        EXPECT_EQ(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "docs\\" + pszName).nState) << pszName;
    }
    EXPECT_EQ(std::string::npos, strLog.find("Removed a partial upload")) << strLog;
    ExpectRestoredWhole(client);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

INSTANTIATE_TEST_SUITE_P(Kinds, VkePartialNames,
                         ::testing::Values(LOCAL_FOLDER, FTP_PLAIN, FTP_EXPLICIT_TLS, PROFTPD_IMPLICIT_TLS, SFTP),
                         PartialNamesCaseName);
