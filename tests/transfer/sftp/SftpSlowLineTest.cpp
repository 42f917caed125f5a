// SFTP over a slow line, to OpenSSH through a relay that passes the data at a steady pace in both
// directions: a time-out measures the server's silence, so a transfer that keeps moving for
// several time-outs still completes, up and down; and a server that goes silent costs two
// time-outs in all: the second silence in a row ends the session's use of it.

#include "transfer/SftpTransferEngine.h"

#include "tests/support/ThrottledRelay.h"
#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
sshd::CSftpTestEnvironment g_slowLineEnvironment;

// 16 KB every 50 ms, about 320 KB/s: each transfer takes about two time-outs of three seconds
// (a login alone may take a second on a busy machine).
const int PIECE = 16384;
const DWORD PIECE_INTERVAL_MS = 50;
const int TIMEOUT_SECONDS = 3;

class SftpSlowLineTest : public ::testing::Test, protected sshd::CLocalFiles
{
protected:
    SftpSlowLineTest() : CLocalFiles("vk-sftp-slow-line") {}
};
}   // namespace

TEST_F(SftpSlowLineTest, ASteadySlowTransferOutlastsTheTimeOutInBothDirections)
{
    const std::string strLocal = MakeLocalFile("slow.bin", 1536 * 1024, 11);
    const std::string strRemote = sshd::ServerDataFolder() + "/" + sshd::UniqueName("slow") + "/slow.bin";
    CThrottledRelay relay("127.0.0.1", {{0, sshd::Port()}}, PIECE, PIECE_INTERVAL_MS);
    ASSERT_TRUE(relay.IsListening(1));
    CSftpTransferEngine engine;
    engine.SetTimeout(TIMEOUT_SECONDS);
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port()))) << m_log.All();
    DWORD dwStart = GetTickCount();
    EXPECT_EQ(0, engine.UploadFile(nullptr, strLocal, strRemote)) << m_log.All();
    printf("The upload took %lu ms with a time-out of %d s.\n", (unsigned long)(GetTickCount() - dwStart),
           TIMEOUT_SECONDS);
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strRemote)) == ReadWholeFile(strLocal));
    const std::string strBack = m_local.Path("back\\slow.bin");
    dwStart = GetTickCount();
    EXPECT_EQ(0, engine.DownloadFile(nullptr, strBack, strRemote)) << m_log.All();
    printf("The download took %lu ms.\n", (unsigned long)(GetTickCount() - dwStart));
    EXPECT_TRUE(ReadWholeFile(strBack) == ReadWholeFile(strLocal));
    // One session did it all: no time-out cut it.
    EXPECT_EQ(1, relay.Connections());
    engine.Close();
}

// The connection goes silent after a quarter of a megabyte up (the relay stops moving and reading
// it and keeps it open), while new logins are answered. Five uploads: the first waits for the
// time-out and is repeated on a new login, which meets the silence again; that second silence in
// a row ends the session's use of the server, so the other four fail at once, reaching nobody.
TEST_F(SftpSlowLineTest, TwoSilencesInARowEndTheUseOfASilentServerAndTheRestFailsAtOnce)
{
    const std::string strLocal = MakeLocalFile("silent.bin", 1024 * 1024, 12);
    const std::string strFolder = sshd::ServerDataFolder() + "/" + sshd::UniqueName("silent");
    CThrottledRelay relay("127.0.0.1", {{0, sshd::Port()}}, 65536, 1);
    ASSERT_TRUE(relay.IsListening(1));
    relay.FreezeAfter(256 * 1024);
    CSftpTransferEngine engine;
    engine.SetTimeout(TIMEOUT_SECONDS);
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port()))) << m_log.All();
    std::vector<ErrorID> results;
    std::vector<int> frozenAfter, connectionsAfter;
    const DWORD dwStart = GetTickCount();
    for (int i = 0; i < 5; ++i)
    {
        results.push_back(engine.UploadFile(nullptr, strLocal, strFolder + "/" + std::to_string(i) + ".bin"));
        frozenAfter.push_back(relay.Frozen());
        connectionsAfter.push_back(relay.Connections());
    }
    printf("Five uploads to the silent server took %lu ms and %d waits with a time-out of %d s.\n",
           (unsigned long)(GetTickCount() - dwStart), relay.Frozen(), TIMEOUT_SECONDS);
    for (ErrorID nResult : results)
        EXPECT_EQ(ERR_SOCKET_TIMEOUT, nResult) << m_log.All();
    // Two waits for the first file, none for the rest, which reach nobody.
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2, 2}), frozenAfter) << m_log.All();
    EXPECT_EQ(connectionsAfter[0], connectionsAfter[4]);
    EXPECT_TRUE(m_log.Contains("The server sent nothing for 3 s")) << m_log.All();
    EXPECT_TRUE(m_log.Contains("silent for the whole time-out 2 times in a row")) << m_log.All();
    EXPECT_EQ(std::string::npos, GetErrorText(ERR_SOCKET_TIMEOUT).find("Unknown error"));
    engine.Close();
}
