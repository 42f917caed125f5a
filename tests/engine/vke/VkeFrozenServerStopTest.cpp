// The user's Stop through the real "vke.exe" while the server freezes in the middle of a large
// upload, on every kind of server destination: vsftpd in plain FTP and explicit FTPS, ProFTPD in
// implicit FTPS, and OpenSSH's SFTP server. The server's process that writes the upload is
// stopped by its Linux process id (SIGSTOP, through a helper outside wine), so that it keeps its
// connections and takes no more data, whatever the protocol hides in its encryption. The backup
// ends soon after the stop, long before a connection's time-out, and the partial file of the cut
// upload is gone once the engine has logged in to the server again.
#include <winsock2.h>

#include "VkeFirstStart.h"
#include "foundation/FileHandle.h"
#include "foundation/FindHandle.h"
#include "foundation/PathUtils.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"
#include "transfer/CertificateTrust.h"
#include "transfer/LeftoverPartials.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace VkeTest;

namespace VkeFrozenServerKinds
{
struct FrozenServerCase
{
    const char* pszName;
    HostInfo::ProtocolType nProtocol;
    vsftpd::Server nFtpServer;   // the FTP server, for the FTP kinds
};

inline void PrintTo(const FrozenServerCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}
}   // namespace VkeFrozenServerKinds

using namespace VkeFrozenServerKinds;

namespace
{

// The helper outside wine that stops and continues the server's process.
std::string FreezeHelperCommand(const std::string& strArguments)
{
    return std::string("/usr/bin/python3 \"") + VK_FREEZE_SERVER_HELPER + "\" " + strArguments;
}

bool FileExists(const std::string& strPath)
{
    return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The server's session that writes the partial file of an upload into a folder, stopped; it
// continues when this ends, whatever the test met on its way.
class CFrozenServer
{
public:
    CFrozenServer(const std::string& strFolderName, const std::string& strFileName)
    {
        const std::string strTag =
            "/tmp/vk-frozen-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        m_strList = strTag + ".pids";
        m_strDone = strTag + ".done";
        m_bStarted =
            StartWithoutWaiting(FreezeHelperCommand("freeze " + strFolderName + " " + strFileName + " " + m_strList));
    }
    ~CFrozenServer()
    {
        if (!m_bStarted || !WaitFor([&] { return FileExists(Local(m_strList)); }, OPERATION_TIMEOUT_MS))
            return;
        EXPECT_TRUE(StartWithoutWaiting(FreezeHelperCommand("thaw " + m_strList + " " + m_strDone)));
        EXPECT_TRUE(WaitFor([&] { return FileExists(Local(m_strDone)); }, OPERATION_TIMEOUT_MS))
            << "the server's session was not continued";
        ::DeleteFileA(Local(m_strList).c_str());
        ::DeleteFileA(Local(m_strDone).c_str());
    }
    // The processes stopped, once the helper has stopped them.
    std::vector<std::string> WaitForFrozen()
    {
        std::vector<std::string> pids;
        if (!m_bStarted || !WaitFor([&] { return FileExists(Local(m_strList)); }, OPERATION_TIMEOUT_MS))
            return pids;
        const std::string strList = ReadWholeFile(Local(m_strList));
        for (size_t nStart = 0; nStart < strList.size();)
        {
            const size_t nEnd = std::min(strList.find('\n', nStart), strList.size());
            if (nEnd > nStart)
                pids.push_back(strList.substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
        return pids;
    }

private:
    static std::string Local(const std::string& strUnixPath) { return vsftpd::LocalPath(strUnixPath); }

    std::string m_strList;
    std::string m_strDone;
    bool m_bStarted = false;
};

class VkeFrozenServerStop : public CFirstStartTest, public ::testing::WithParamInterface<FrozenServerCase>
{
protected:
    VkeFrozenServerStop() : CFirstStartTest("vkefrozen") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_strName = "vkefrozen-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_strLarge = m_scratch.Path("data\\large\\big.bin");
        m_scratch.Folder("data\\large");
        // Far more than goes up before the server freezes; a sparse file costs no time to make.
        CFileHandle file;
        ASSERT_EQ(ERR_OK, file.Create(m_strLarge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER end;
        end.QuadPart = 3ll * 1024 * 1024 * 1024;
        ASSERT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
    }
    void TearDown() override
    {
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
        CFirstStartTest::TearDown();
    }

    HostInfo Destination()
    {
        const FrozenServerCase& c = GetParam();
        HostInfo host;
        if (c.nProtocol == HostInfo::PROTOCOL_SFTP)
        {
            host.nProtocol = HostInfo::PROTOCOL_SFTP;
            host.strHost = "127.0.0.1";
            host.nPort = (int32_t)sshd::Port();
            host.strUser = sshd::User();
            host.strPassword = sshd::Password();
            host.strFolder = sshd::ServerDataFolder() + "/" + m_strName + "/";
            m_strServerFolder = sshd::LocalPath(host.strFolder);
        }
        else
        {
            host = vsftpd::Host(c.nFtpServer);
            host.strFolder = "/" + m_strName + "/";
            m_strServerFolder = vsftpd::HomeFolder(c.nFtpServer) + "\\" + m_strName + "\\";
            CCertificateTrust::Forget(host.strHost, (UINT)host.nPort);
        }
        return host;
    }

    // The partial files of the large file's uploads, in its folder on the server; looked for by
    // name in that folder alone: the tree's contents are far too large to read each time.
    std::vector<std::string> LargePartials(uint64_t nAtLeast)
    {
        std::vector<std::string> partials;
        WIN32_FIND_DATAA data;
        CFindHandle find;
        const std::string strPattern = m_strServerFolder + "data\\large\\*";
        for (bool bFound = find.FindFirst(strPattern.c_str(), data); bFound; bFound = find.FindNext(data))
        {
            const uint64_t nSize = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
            if (IsLeftoverPartialName(GetParam().nProtocol, data.cFileName) && nSize >= nAtLeast)
                partials.push_back(data.cFileName);
        }
        return partials;
    }

    std::string m_strName;
    std::string m_strLarge;
    std::string m_strServerFolder;
};

}   // namespace

// The backup is cut by the stop while the server holds the upload, and ends as cancelled, soon;
// the next backup, which stores nothing in the large file's folder, leaves no partial file there.
TEST_P(VkeFrozenServerStop, AStopEndsTheBackupSoonAndItsPartialGoesAtTheNextLogin)
{
    CEngine engine;
    CClient client;
    ASSERT_TRUE(engine.Start());
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props;
    props.host = Destination();
    ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data"), false));
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    // The large file's partial file has its first megabyte: the server's session writes it.
    ASSERT_TRUE(WaitFor([&] { return !LargePartials(1024 * 1024).empty(); }, OPERATION_TIMEOUT_MS))
        << client.Status().strStatus;
    {
        CFrozenServer frozen(m_strName, "big.bin");
        const std::vector<std::string> pids = frozen.WaitForFrozen();
        ASSERT_FALSE(pids.empty()) << "no process of the server was found writing the upload";

        const DWORD dwStop = ::GetTickCount();
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
        const int nState = WaitForEndOf(client, "Backup");
        const DWORD dwTaken = ::GetTickCount() - dwStop;
        std::printf("%s: the backup ended %lu ms after the stop.\n", GetParam().pszName, (unsigned long)dwTaken);
        if (nState == -1)
        {
            ADD_FAILURE() << "the backup did not end after the stop: " << client.Status().strStatus;
            engine.Kill();
            return;
        }
        EXPECT_EQ(OPERATION_CANCELED, nState) << client.Status().strStatus;
        EXPECT_LT(dwTaken, STOP_BOUND_MS)
            << "the backup ended " << dwTaken << " ms after the stop, not within " << STOP_BOUND_MS << " ms:\n"
            << ReadWholeFile(GetLogFilePath());
    }
    EXPECT_NE(FILE_STATE_BACKED_UP, RecordOf(client, m_strLarge).nState);

    // The server's session goes on and sees its connections closed; the next backup stores a
    // changed file in another folder, and nothing in the large file's.
    ASSERT_TRUE(::DeleteFileA(m_strLarge.c_str()));
    m_scratch.File("data\\readme.txt", "The set's first file, changed.\r\n");
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    EXPECT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_EQ(std::vector<std::string>(), LargePartials(0)) << strLog;
    // Nothing failed on the way: a partial file that is gone already is no error either.
    EXPECT_EQ(std::string::npos, strLog.find(" Reason: ")) << strLog;
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// A Stop cuts the large file's upload (the server still takes data); the next login to the server
// is a restore, which writes nothing there: it removes the partial file of the cut upload as soon
// as it has logged in, and says so in the log.
TEST_P(VkeFrozenServerStop, AStoppedUploadsPartialGoesAtTheNextLoginOfARestore)
{
    CEngine engine;
    CClient client;
    ASSERT_TRUE(engine.Start());
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props;
    props.host = Destination();
    ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data"), false));
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    // The first backup stores the small file alone; the second is stopped in the large file's upload.
    const std::string strAside = m_scratch.Path("big.bin");
    ASSERT_TRUE(::MoveFileA(m_strLarge.c_str(), strAside.c_str()));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    ASSERT_TRUE(::MoveFileA(strAside.c_str(), m_strLarge.c_str()));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    ASSERT_TRUE(WaitFor([&] { return !LargePartials(1024 * 1024).empty(); }, OPERATION_TIMEOUT_MS))
        << client.Status().strStatus;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
    ASSERT_EQ(OPERATION_CANCELED, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    ASSERT_FALSE(LargePartials(0).empty());

    m_scratch.Folder("restore");
    CRestoreTarget target;
    target.AddItem(RecordOf(client, m_scratch.Path("data\\readme.txt")));
    target.SetDestination(m_scratch.Path("restore\\"));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Restore, target));
    EXPECT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    const std::set<std::string> restored = ListFilesBelow(m_scratch.Path("restore\\"));
    ASSERT_EQ(1u, restored.size()) << strLog;
    EXPECT_EQ("The set's first file.\r\n", ReadWholeFile(m_scratch.Path("restore\\") + *restored.begin())) << strLog;
    EXPECT_EQ(std::vector<std::string>(), LargePartials(0)) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Removing the partial")) << strLog;
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, VkeFrozenServerStop,
    ::testing::Values(FrozenServerCase{"FTP", HostInfo::PROTOCOL_FTP, vsftpd::Plain},
                      FrozenServerCase{"ExplicitFTPS", HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, vsftpd::Explicit},
                      FrozenServerCase{"ImplicitFTPS", HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, vsftpd::ProImplicit},
                      FrozenServerCase{"SFTP", HostInfo::PROTOCOL_SFTP, vsftpd::Plain}),
    [](const ::testing::TestParamInfo<FrozenServerCase>& info) { return std::string(info.param.pszName); });
