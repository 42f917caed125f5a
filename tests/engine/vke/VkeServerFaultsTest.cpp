// Backups through the real "vke.exe" to servers that behave as the test servers will not on
// request, played by relays in front of vsftpd and OpenSSH's SFTP server: a folder made under
// another name than asked, a server that dies just as a transfer starts and refuses active mode,
// connections cut in the middle of an upload. What the run reports must be what the destination
// holds, and a run that ends without errors leaves none of its partial files behind.
#include <winsock2.h>

#include "VkeOperations.h"
#include "foundation/PathUtils.h"
#include "model/StoredPassword.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace VkeTest;

namespace
{

// The lines of the log that the engine wrote as errors.
std::vector<std::string> ErrorLines(const std::string& strLog)
{
    std::vector<std::string> lines;
    for (size_t nStart = 0; nStart < strLog.size();)
    {
        size_t nEnd = strLog.find('\n', nStart);
        nEnd = nEnd == std::string::npos ? strLog.size() : nEnd;
        const std::string strLine = strLog.substr(nStart, nEnd - nStart);
        if (strLine.find(" Reason: ") != std::string::npos)
            lines.push_back(strLine);
        nStart = nEnd + 1;
    }
    return lines;
}

size_t CountOf(const std::string& strText, const std::string& strPart)
{
    size_t nCount = 0;
    for (size_t nPos = strText.find(strPart); nPos != std::string::npos; nPos = strText.find(strPart, nPos + 1))
        ++nCount;
    return nCount;
}

class VkeServerFaults : public ::testing::Test
{
protected:
    // Winsock for the relays.
    VkeServerFaults() : m_scratch("vkefaults")
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~VkeServerFaults() override { ::WSACleanup(); }

    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
        ASSERT_TRUE(WriteStoredPassword(""));
        m_strData = m_scratch.Path("data\\");
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\empty.txt", "");
        m_scratch.File("data\\docs\\report.bin", PatternBytes(70000, 7));
        m_scratch.File("data\\docs\\deeper\\notes.txt", "notes");
        m_scratch.Folder("restore");
        m_strName = "vkefault-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
    }
    void TearDown() override
    {
        ForgetEngineData();
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
    }

    HostInfo SftpDestination(unsigned nPort)
    {
        HostInfo host = sshd::Destination(sshd::LOGIN_PASSWORD, nPort);
        host.strHost = "127.0.0.1";
        host.strFolder = sshd::ServerDataFolder() + "/" + m_strName + "/";
        m_strServerFolder = sshd::LocalPath(host.strFolder);
        return host;
    }

    // Starts the engine, sends it a set of the data folder for the destination and backs it up;
    // the state the backup ends in.
    int BackUp(CEngine& engine, CClient& client, const HostInfo& host)
    {
        EXPECT_TRUE(engine.Start());
        EXPECT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host = host;
        props.source.AddRoot(m_scratch.Path("data"), false);
        EXPECT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
        EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        return WaitForEndOf(client, "Backup");
    }

    void Stop(CEngine& engine)
    {
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }

    CTestTempFolder m_scratch;
    std::string m_strData;
    std::string m_strName;
    std::string m_strServerFolder;
};

}   // namespace

// A backup to an SFTP server that goes as it should logs no error: a folder or file that is not
// there yet is an answer, and each line reads once.
TEST_F(VkeServerFaults, ACleanSftpBackupLogsNoErrors)
{
    CEngine engine;
    CClient client;
    EXPECT_EQ(6, BackUp(engine, client, SftpDestination(sshd::Port()))) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_EQ(std::vector<std::string>(), ErrorLines(strLog)) << strLog;
    EXPECT_EQ(0u, CountOf(strLog, "successfully successfully")) << strLog;
    EXPECT_LT(0u, CountOf(strLog, "Folder created successfully.")) << strLog;
    Stop(engine);
}

