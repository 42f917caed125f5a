// SFTP sessions that end under the engine, against real OpenSSH servers behind a relay: a session
// the server dropped is logged in again once per operation, a refused login is not asked again,
// and a Close from another thread never leaves the engine a socket handle that was closed.

#include "transfer/SftpTransferEngine.h"
#include "transfer/TransferEngine.h"

#include "tests/transfer/EndsWithin.h"
#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace
{
sshd::CSftpTestEnvironment g_environment;

const char RETRY_LINE[] = "The SFTP session was lost; logging in again to repeat the operation.";

class SftpRecoveryTest : public ::testing::Test, protected sshd::CLocalFiles
{
protected:
    SftpRecoveryTest() : CLocalFiles("vk-sftp-recovery") {}
};

TEST_F(SftpRecoveryTest, EveryOperationLogsInAgainAfterTheServerDroppedTheSession)
{
    const std::string strRoot = sshd::ServerDataFolder() + "/" + sshd::UniqueName("recover");
    const std::string strKept = MakeLocalFile("kept.bin", 70000, 1);
    {
        CTransferEngine direct;
        ASSERT_EQ(0, direct.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        ASSERT_EQ(0, direct.UploadFile(nullptr, strKept, strRoot + "/kept.bin"));
        ASSERT_EQ(0, direct.UploadFile(nullptr, strKept, strRoot + "/gone.bin"));
        ASSERT_EQ(0, direct.UploadFile(nullptr, strKept, strRoot + "/sub/x.bin"));
        ASSERT_EQ(0, direct.DeleteFile(strRoot + "/sub/x.bin"));
    }
    sshd::CRelay relay(std::vector<unsigned>{sshd::Port()}, 10);
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port()))) << m_log.All();
    const std::string strUp = MakeLocalFile("up.bin", 3 * 1024 * 1024 + 5, 2);
    const std::string strBack = m_local.Path("back\\kept.bin");
    CFTPListing listing;
    CFTPListing::FileInfo info;
    const struct
    {
        const char* szName;
        std::function<ErrorID()> operation;
    } cases[] = {
        {"upload", [&] { return engine.UploadFile(nullptr, strUp, strRoot + "/up.bin"); }},
        {"download", [&] { return engine.DownloadFile(nullptr, strBack, strRoot + "/kept.bin"); }},
        {"listing", [&] { return engine.GetList(strRoot + "/", listing); }},
        {"file information", [&] { return engine.GetFileInfo(strRoot + "/kept.bin", info); }},
        {"delete a file", [&] { return engine.DeleteFile(strRoot + "/gone.bin"); }},
        {"delete a folder", [&] { return engine.DeleteFolder(strRoot + "/sub"); }},
    };
    int nLogins = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        relay.Drop();
        EXPECT_EQ(0, c.operation()) << m_log.All();
        EXPECT_EQ(++nLogins, relay.Accepted());
    }
    EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strRoot + "/up.bin")) == ReadWholeFile(strUp));
    EXPECT_TRUE(ReadWholeFile(strBack) == ReadWholeFile(strKept));
    EXPECT_EQ(4u, listing.lstFiles.size() + listing.lstFolders.size());
    EXPECT_EQ(70000u, info.nSize);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(sshd::LocalPath(strRoot + "/gone.bin").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(sshd::LocalPath(strRoot + "/sub").c_str()));
    EXPECT_TRUE(m_log.Contains(RETRY_LINE)) << m_log.All();
    // Every attempt that was repeated and then succeeded is a warning: the operation did not fail.
    const std::vector<CRecordingLog::Line> lines = m_log.Lines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const CRecordingLog::Line& line) {
        return line.nKind == LOGGER_ERROR;
    })) << m_log.All();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const CRecordingLog::Line& line) {
        return line.nKind == LOGGER_WARNING && line.strText.find("Download completed with error. Reason: ") == 0;
    })) << m_log.All();

    // A session that still stands is used as it is.
    EXPECT_EQ(0, engine.GetList(strRoot + "/", listing));
    EXPECT_EQ(nLogins, relay.Accepted());
}

// The server's session is lost once an upload is under way: it is cut, or the server stops
// taking the data and says nothing more. Neither holds the upload for longer than the
// session's time-out: it logs in again and stores the file whole.
TEST_F(SftpRecoveryTest, AnUploadWhoseSessionIsLostIsRepeatedOnANewLoginWithinTheTimeout)
{
    // More than the socket buffers of both sides take, so the sender must wait for the peer.
    const std::string strBig = MakeLocalFile("lost.bin", 8 * 1024 * 1024, 4);
    const struct
    {
        const char* szName;
        bool bFreeze;
    } cases[] = {{"the session is cut", false}, {"the server stops reading", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const std::string strTarget = sshd::ServerDataFolder() + "/" + sshd::UniqueName("lost") + "/big.bin";
        sshd::CRelay relay(std::vector<unsigned>{sshd::Port()}, 2, 1024 * 1024);
        relay.CutOnce();
        if (c.bFreeze)
            relay.FreezeAtLimit();
        CSftpTransferEngine engine;
        engine.SetTimeout(3);
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port()))) << m_log.All();
        ErrorID nResult = ERR_UNEXPECTED;
        RunWithinLimit([&] { nResult = engine.UploadFile(nullptr, strBig, strTarget); }, 60000);
        EXPECT_EQ(0, nResult) << m_log.All();
        EXPECT_TRUE(relay.Cut());
        EXPECT_EQ(2, relay.Accepted());
        engine.Close();
        EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strTarget)) == ReadWholeFile(strBig));
        EXPECT_TRUE(m_log.Contains(RETRY_LINE)) << m_log.All();
    }
}

TEST_F(SftpRecoveryTest, OneNewLoginPerOperationAndNoneAfterARefusal)
{
    const std::string strRoot = sshd::ServerDataFolder() + "/" + sshd::UniqueName("recover");
    const std::string strBig = MakeLocalFile("big.bin", 4 * 1024 * 1024, 3);
    CFTPListing listing;

    // Every connection is cut after 1 MB went up: the repeated upload is lost too, and that
    // ends it; the next operation logs in again on its own.
    {
        sshd::CRelay relay(std::vector<unsigned>{sshd::Port()}, 3, 1024 * 1024);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port())));
        EXPECT_EQ(ERR_CONNECTION_LOST, engine.UploadFile(nullptr, strBig, strRoot + "/big.bin"));
        EXPECT_EQ(2, relay.Accepted());
        EXPECT_EQ(0, engine.GetList(sshd::ServerDataFolder() + "/", listing)) << m_log.All();
        EXPECT_EQ(3, relay.Accepted());
    }
    // The second server wants a key and a password: the password alone, which the first took,
    // is refused, and never offered again.
    {
        sshd::CRelay relay(std::vector<unsigned>{sshd::Port(), sshd::BothPort()}, 3);
        CTransferEngine engine;
        ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port())));
        relay.Drop();
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), engine.GetList(sshd::ServerDataFolder() + "/", listing));
        EXPECT_EQ(2, relay.Accepted());
        relay.Drop();
        EXPECT_NE(0, engine.GetList(sshd::ServerDataFolder() + "/", listing));
        EXPECT_NE(0, engine.UploadFile(nullptr, strBig, strRoot + "/big.bin"));
        EXPECT_EQ(2, relay.Accepted());
    }
    // A failed first login is the caller's to handle: nothing is retried behind its back.
    {
        sshd::CRelay relay(std::vector<unsigned>{sshd::BothPort()}, 3);
        CTransferEngine engine;
        EXPECT_NE(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, relay.Port())));
        EXPECT_NE(0, engine.GetList(sshd::ServerDataFolder() + "/", listing));
        EXPECT_EQ(1, relay.Accepted());
    }
}

// Holds the transfer on its first progress report until the test lets it go on.
class CProgressGate : public CRecordingProgress
{
public:
    CProgressGate()
        : m_reached(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_open(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~CProgressGate()
    {
        CloseHandle(m_reached);
        CloseHandle(m_open);
    }
    void SetProgress(uint64_t nDone) override
    {
        CRecordingProgress::SetProgress(nDone);
        SetEvent(m_reached);
        WaitForSingleObject(m_open, 30000);
    }
    bool WaitReached() { return WaitForSingleObject(m_reached, 30000) == WAIT_OBJECT_0; }
    void Open() { SetEvent(m_open); }

private:
    HANDLE m_reached, m_open;
};

// Bytes waiting on a connected socket, without waiting for any.
size_t PendingBytes(SOCKET s)
{
    u_long nPending = 0;
    ioctlsocket(s, FIONREAD, &nPending);
    return nPending;
}

TEST_F(SftpRecoveryTest, CloseFromAnotherThreadNeverLeavesTheTransferAClosedSocketHandle)
{
    sshd::CTcpPair::Listener listener;
    const std::string strLocal = MakeLocalFile("long.bin", 24 * 1024 * 1024, 4);
    CTransferEngine engine;
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD)));
    CProgressGate gate;
    ErrorID errUpload = 0;
    std::atomic<bool> bDone{false};
    std::thread uploader([&] {
        errUpload = engine.UploadFile(&gate, strLocal, sshd::ServerDataFolder() + "/" + sshd::UniqueName("closed"));
        bDone = true;
    });
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_EQ(0, engine.Close());
    // New connections made now take the handle numbers that are free, as another connection
    // of the program would: the transfer, let go on, must send nothing to them.
    std::vector<std::unique_ptr<sshd::CTcpPair>> others;
    for (int i = 0; i < 4; ++i)
        others.push_back(std::make_unique<sshd::CTcpPair>(listener));
    auto strayBytes = [&] {
        size_t nBytes = 0;
        for (const auto& pair : others)
            nBytes += PendingBytes(pair->m_accepted) + PendingBytes(pair->m_client);
        return nBytes;
    };
    gate.Open();
    // A transfer writing into another connection would wait there for an answer: the
    // connections end once its bytes show, which ends the transfer too.
    for (int i = 0; i < 3000 && !bDone && strayBytes() == 0; ++i)
        Sleep(10);
    EXPECT_EQ(0u, strayBytes()) << "bytes of the closed session reached another connection";
    others.clear();
    uploader.join();
    EXPECT_NE(0, errUpload);
    EXPECT_FALSE(m_log.Contains(RETRY_LINE)) << m_log.All();
}
}

namespace
{
// The relay stops forwarding and reading after 1 MB of an upload, keeping both connections, as a
// server that froze; it takes no second connection.
struct FrozenUpload
{
    sshd::CRelay relay{std::vector<unsigned>{sshd::Port()}, 1, 1024 * 1024};
    FrozenUpload() { relay.FreezeAtLimit(); }
};
}

// The user's Close from another thread ends an upload to a frozen server at once, long before the
// time-out (300 seconds), with a failure and without logging in again.
TEST_F(SftpRecoveryTest, ACloseFromAnotherThreadEndsAnUploadToAFrozenServer)
{
    const std::string strBig = MakeLocalFile("frozen.bin", 8 * 1024 * 1024, 5);
    FrozenUpload frozen;
    CSftpTransferEngine engine;
    engine.SetTimeout(300);
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, frozen.relay.Port()))) << m_log.All();
    DWORD dwClosed = 0;
    std::thread closer([&] {
        for (const DWORD dwStart = GetTickCount(); !frozen.relay.Cut() && GetTickCount() - dwStart < 60000;)
            Sleep(20);
        dwClosed = GetTickCount();
        engine.Close();
    });
    ErrorID nResult = ERR_OK;
    RunWithinLimit(
        [&] {
        nResult = engine.UploadFile(nullptr, strBig,
                                    sshd::ServerDataFolder() + "/" + sshd::UniqueName("frozen") + "/big.bin");
        },
        60000);
    const DWORD dwEnded = GetTickCount();
    closer.join();
    printf("The upload ended %lu ms after the close.\n", (unsigned long)(dwEnded - dwClosed));
    EXPECT_TRUE(frozen.relay.Cut());
    EXPECT_NE(0, nResult);
    EXPECT_EQ(1, frozen.relay.Accepted());
    EXPECT_FALSE(m_log.Contains(RETRY_LINE)) << m_log.All();
}

// A server that froze in the middle of an upload is given up after the session's time-out of
// silence, once, and the log says that it timed out rather than that it closed the connection;
// the new login that would repeat the upload finds the server gone.
TEST_F(SftpRecoveryTest, AFrozenServerIsGivenUpAfterTheTimeOutWithAMessageThatSaysSo)
{
    const std::string strBig = MakeLocalFile("silent.bin", 8 * 1024 * 1024, 6);
    FrozenUpload frozen;
    CSftpTransferEngine engine;
    engine.SetTimeout(3);
    ASSERT_EQ(0, engine.Create(&m_log, sshd::Destination(sshd::LOGIN_PASSWORD, frozen.relay.Port()))) << m_log.All();
    ErrorID nResult = ERR_OK;
    const DWORD dwStart = GetTickCount();
    // When the server froze: from then on the connection is silent.
    std::atomic<bool> bEnded{false};
    DWORD dwFrozen = 0;
    std::thread watcher([&] {
        while (!frozen.relay.Cut() && !bEnded)
            Sleep(10);
        dwFrozen = GetTickCount();
    });
    RunWithinLimit(
        [&] {
        nResult = engine.UploadFile(nullptr, strBig,
                                    sshd::ServerDataFolder() + "/" + sshd::UniqueName("silent") + "/big.bin");
        },
        60000);
    const DWORD dwEnded = GetTickCount();
    bEnded = true;
    watcher.join();
    printf("The upload to the frozen server failed after %lu ms with a time-out of 3 s.\n",
           (unsigned long)(dwEnded - dwStart));
    // One time-out of silence, not one after another: a second one would end the upload six
    // seconds or more after the freeze.
    EXPECT_TRUE(frozen.relay.Cut());
    EXPECT_LT(dwEnded - dwFrozen, 2 * 3000u)
        << "the upload failed " << dwEnded - dwFrozen << " ms after the server froze: more than one time-out of 3 s\n"
        << m_log.All();
    EXPECT_NE(0, nResult) << m_log.All();
    EXPECT_TRUE(m_log.Contains("Reason: " + GetErrorText(ERR_SOCKET_TIMEOUT))) << m_log.All();
    EXPECT_TRUE(m_log.Contains(RETRY_LINE)) << m_log.All();
    EXPECT_EQ(1, frozen.relay.Accepted());
    EXPECT_FALSE(m_log.Contains("gracefully")) << m_log.All();
    engine.Close();
}
