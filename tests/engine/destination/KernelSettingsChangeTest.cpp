// Changes of a set's configuration against a real destination (a local folder and vsftpd): the
// destination keeps a complete copy of the set through every change, copies of a layout or
// place that the set left go only after the set's new copy is complete, and a change of
// credentials alone is no change of place.

// The server helpers bring the socket header, which must come before windows.h.
#include "tests/support/OperationLimit.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "transfer/BaseSocket.h"

#include "KernelTestEnvironment.h"
#include "ScriptedKernelManager.h"
#include "engine/BackupKernel.h"

#include <gtest/gtest.h>

namespace
{
const DWORD WORKER_WAIT_MS = OPERATION_LIMIT_MS;

enum Destination
{
    LocalFolder,
    FtpServer,
};

class KernelSettingsChange : public ::testing::TestWithParam<Destination>
{
protected:
    KernelSettingsChange() : m_env("kchange")
    {
        // The engine starts the socket library in KernelStart; this test builds its kernel alone.
        CBaseSocket::WSAStartup();
        static int s_nCount = 0;
        m_strRemoteRoot = "kchange-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++s_nCount);
        m_env.Folder().File("src\\a.txt", "alpha");
        m_env.Folder().File("src\\b.txt", "beta");
        auto pManager = std::make_unique<CScriptedKernelManager>();
        m_pManager = pManager.get();
        m_pKernel = std::make_unique<CBackupKernel>(m_env.Get(), std::move(pManager));
    }

    HostInfo MakeHost(const std::string& strName)
    {
        if (GetParam() == LocalFolder)
        {
            HostInfo host;
            host.nProtocol = HostInfo::PROTOCOL_LOCAL;
            host.strFolder = m_env.Folder().Path(m_strRemoteRoot + "\\" + strName + "\\");
            return host;
        }
        HostInfo host = vsftpd::Host(vsftpd::Plain);
        host.strFolder = "/" + m_strRemoteRoot + "/" + strName + "/";
        return host;
    }

    // Whether the destination folder of that name holds the file, as seen on this side.
    bool Holds(const std::string& strFolder, const std::string& strFile)
    {
        const std::string strRoot = GetParam() == LocalFolder ? m_env.Folder().Path(m_strRemoteRoot)
                                                              : vsftpd::HomeFolder() + "\\" + m_strRemoteRoot;
        return CTestTempFolder::Exists(strRoot + "\\" + strFolder + "\\" + strFile);
    }

    CStaticProperties InitialSet()
    {
        CStaticProperties props;
        props.host = MakeHost("one");
        props.source.AddRoot(m_env.Folder().Path("src\\a.txt"), false);
        props.source.AddRoot(m_env.Folder().Path("src\\b.txt"), false);
        return props;
    }

    void Apply(const CStaticProperties& props, bool bCleanup)
    {
        bool bResult = false;
        ASSERT_EQ(ERR_OK, bCleanup ? m_pKernel->SetProperties(props, bResult)
                                   : m_pKernel->SetPropertiesNoCleanup(props, bResult));
        // The refresh that the change starts.
        ASSERT_TRUE(m_pKernel->WaitForThreads(WORKER_WAIT_MS));
    }

    OperationState Backup()
    {
        bool bResult = false;
        EXPECT_EQ(ERR_OK, m_pKernel->StartBackup(CBackupFilter(), bResult));
        EXPECT_TRUE(m_pKernel->WaitForThreads(WORKER_WAIT_MS));
        return m_pKernel->GetProgress().GetState();
    }

    void ExpectCopies(const std::string& strFolder, const char* pszSuffix, bool bPresent)
    {
        for (const char* pszName : {"a.txt", "b.txt"})
            EXPECT_EQ(bPresent, Holds(strFolder, std::string(pszName) + pszSuffix)) << strFolder << " " << pszName
                                                                                      << pszSuffix;
    }

    CKernelTestEnvironment m_env;
    std::string m_strRemoteRoot;
    CScriptedKernelManager* m_pManager;
    std::unique_ptr<CBackupKernel> m_pKernel;
};
} // namespace

TEST_P(KernelSettingsChange, DestinationKeepsACompleteCopyThroughEveryChange)
{
    CStaticProperties props = InitialSet();
    Apply(props, true);
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    ExpectCopies("one", "", true);
    EXPECT_EQ(2, m_pManager->GetUploadCount());

    // The keep count and the full-backup option change no name: nothing is deleted or planned.
    props.config.timeStamp.nKeep = 2;
    props.config.nOptions |= BACKUP_FULL;
    Apply(props, true);
    EXPECT_FALSE(m_pKernel->HasPendingCleanup());
    ExpectCopies("one", "", true);

    // New credentials reach the same place: no clean-up, and nothing is uploaded again.
    props.host.strPrivateKeyFile = "C:\\keys\\new.ppk";
    props.host.strPassphrase = "another passphrase";
    Apply(props, true);
    EXPECT_FALSE(m_pKernel->HasPendingCleanup());
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    EXPECT_EQ(2, m_pManager->GetUploadCount());
    ExpectCopies("one", "", true);

    // New names: the old layout stays through a failed backup and goes after a good one.
    props.config.nOptions |= BACKUP_ENCRYPT;
    Apply(props, true);
    EXPECT_TRUE(m_pKernel->HasPendingCleanup());
    ExpectCopies("one", "", true);
    m_pManager->SetFailing(true);
    EXPECT_EQ(OPERATION_ERROR, Backup());
    ExpectCopies("one", "", true);
    EXPECT_TRUE(m_pKernel->HasPendingCleanup());
    m_pManager->SetFailing(false);
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    ExpectCopies("one", ".enc", true);
    ExpectCopies("one", "", false);
    EXPECT_FALSE(m_pKernel->HasPendingCleanup());

    // A new place: everything is uploaded there, unchanged files too, before the old copy goes.
    props.host = MakeHost("two");
    Apply(props, true);
    EXPECT_TRUE(m_pKernel->HasPendingCleanup());
    ExpectCopies("one", ".enc", true);
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    ExpectCopies("two", ".enc", true);
    ExpectCopies("one", ".enc", false);

    // A new place without a clean-up: the old copy stays where it is.
    props.host = MakeHost("three");
    Apply(props, false);
    EXPECT_FALSE(m_pKernel->HasPendingCleanup());
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    ExpectCopies("three", ".enc", true);
    ExpectCopies("two", ".enc", true);

    // Changed and changed back before any backup: the pending clean-up of the first change must
    // not take the copies that the backup has just written again under the same names.
    props.config.nOptions &= ~BACKUP_ENCRYPT;
    Apply(props, true);
    props.config.nOptions |= BACKUP_ENCRYPT;
    Apply(props, true);
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    ExpectCopies("three", ".enc", true);
    EXPECT_FALSE(m_pKernel->HasPendingCleanup());
}

// Two changes before a backup, a file dropped from the set and then a move with a clean-up: what
// each of them leaves behind goes, the old copy only once the set's new copy is complete.
TEST_P(KernelSettingsChange, ADropThenAMoveBeforeABackupLeaveNothingAtTheOldPlace)
{
    CStaticProperties props = InitialSet();
    Apply(props, true);
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    ExpectCopies("one", "", true);

    ASSERT_EQ(ERR_OK, props.source.RemoveRoot(m_env.Folder().Path("src\\b.txt")));
    Apply(props, true);
    EXPECT_TRUE(m_pKernel->HasPendingCleanup());
    props.host = MakeHost("two");
    Apply(props, true);

    m_pManager->SetFailing(true);
    EXPECT_EQ(OPERATION_ERROR, Backup());
    EXPECT_TRUE(Holds("one", "a.txt")) << "the only complete copy went before a new one was made";
    m_pManager->SetFailing(false);
    ASSERT_EQ(OPERATION_FINISHED, Backup());
    EXPECT_TRUE(Holds("two", "a.txt"));
    EXPECT_FALSE(Holds("two", "b.txt"));
    EXPECT_FALSE(Holds("one", "a.txt")) << "the moved set's old copy";
    EXPECT_FALSE(Holds("one", "b.txt")) << "the dropped file's copy";
    EXPECT_FALSE(m_pKernel->HasPendingCleanup());
}

INSTANTIATE_TEST_SUITE_P(Destinations, KernelSettingsChange, ::testing::Values(LocalFolder, FtpServer),
                         [](const ::testing::TestParamInfo<Destination>& info) {
                             return info.param == LocalFolder ? std::string("LocalFolder") : std::string("Ftp");
                         });
