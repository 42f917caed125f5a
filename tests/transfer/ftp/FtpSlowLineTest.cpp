// Transfers over a slow line, to vsftpd through a relay that passes the data at a steady pace in
// both directions: a time-out measures the server's silence, so a transfer that keeps moving for
// several time-outs still completes, up and down, over FTP and FTPS; and a server that goes silent
// costs two time-outs in all: the second silence in a row ends the session's use of it.
#include "VsftpdPeer.h"

#include "foundation/BufferStream.h"
#include "tests/support/ThrottledRelay.h"
#include "transfer/BaseSocket.h"
#include "transfer/CertificateTrust.h"
#include "transfer/FTPSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vsftpd;

namespace
{
class SlowLineLog : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int, const char* pszText) override
    {
        printf("%lu %d %s\n", GetTickCount() % 1000000, nKind, pszText);
        fflush(stdout);
        text += std::string(pszText) + "\n";
    }
    std::string text;
};

// The relay stands on an address of its own; the servers keep 127.0.0.1.
const char RELAY_ADDRESS[] = "127.0.0.2";
// More than the one block that an upload hands the system at once (a megabyte): the old final
// wait began while most of it was still on its way.
const size_t FILE_SIZE = 1536 * 1024;
// 16 KB every 100 ms, about 160 KB/s: each transfer takes about three time-outs of three seconds
// (a login alone may take a second on a busy machine).
const int PIECE = 16384;
const DWORD PIECE_INTERVAL_MS = 100;
const int TIMEOUT_SECONDS = 3;

// vsftpd.sh: each server's passive ports are six, from these offsets of the port base.
struct SlowServer
{
    const char* szName;
    Server nServer;
    unsigned nPassiveOffset;
};
const SlowServer g_servers[] = {{"FTP", Plain, 10}, {"FTPS", Explicit, 16}};

void WriteStream(CBufferStream& stream, const std::string& strData)
{
    Stream64::Size nWritten = 0;
    stream.Write(strData.data(), strData.size(), &nWritten);
    stream.Seek(0, 0);
}
}   // namespace

TEST(FtpSlowLine, ASteadySlowTransferOutlastsTheTimeOutInBothDirections)
{
    CBaseSocket::WSAStartup();
    const std::string strData = TestBytes(FILE_SIZE, 7);
    for (const SlowServer& server : g_servers)
    {
        SCOPED_TRACE(server.szName);
        std::vector<CThrottledRelay::Route> routes = {{0, PortBase() + server.nServer}};
        for (unsigned n = 0; n < 6; ++n)
            routes.push_back({PortBase() + server.nPassiveOffset + n, 0});
        CThrottledRelay relay(RELAY_ADDRESS, routes, PIECE, PIECE_INTERVAL_MS);
        ASSERT_TRUE(relay.IsListening(routes.size()));
        CCertificateTrust::Forget(RELAY_ADDRESS, relay.Port());
        const HostInfo host = Host(server.nServer);
        SlowLineLog log;
        CFTPSession session;
        session.SetTimeout(TIMEOUT_SECONDS);
        session.Create(&log, host.nProtocol, host.strUser, host.strPassword, RELAY_ADDRESS, relay.Port());
        ASSERT_EQ(ERR_OK, session.Connect());
        const std::string strRemote =
            "/slow-line/" + std::string(server.szName) + "-" + std::to_string(GetCurrentProcessId()) + ".bin";

        CBufferStream up;
        WriteStream(up, strData);
        DWORD dwStart = GetTickCount();
        EXPECT_EQ(ERR_OK, session.Upload(nullptr, strRemote.c_str(), &up));
        printf("%s: the upload of %u bytes took %lu ms with a time-out of %d s.\n", server.szName, (unsigned)FILE_SIZE,
               (unsigned long)(GetTickCount() - dwStart), TIMEOUT_SECONDS);
        EXPECT_TRUE(ReadWholeFile(HomeFolder(server.nServer) + LocalPath(strRemote).substr(2)) == strData);

        CBufferStream down;
        dwStart = GetTickCount();
        EXPECT_EQ(ERR_OK, session.Download(nullptr, strRemote.c_str(), &down));
        printf("%s: the download took %lu ms.\n", server.szName, (unsigned long)(GetTickCount() - dwStart));
        EXPECT_TRUE(std::string(down.GetData() ? down.GetData() : "", down.GetLength()) == strData);
        EXPECT_GE(relay.Up() + relay.Down(), 2 * (uint64_t)FILE_SIZE);
        session.Close();
    }
}

// Every data connection goes silent after a quarter of a megabyte (the relay stops moving and
// reading it and keeps it open), while logins and commands are answered. Five uploads: the first
// waits for the time-out and is repeated on a new login, which meets the silence again; that
// second silence in a row ends the session's use of the server, so the other four fail at once,
// reaching nobody.
TEST(FtpSlowLine, TwoSilencesInARowEndTheUseOfASilentServerAndTheRestFailsAtOnce)
{
    CBaseSocket::WSAStartup();
    const std::string strData = TestBytes(1024 * 1024, 9);
    std::vector<CThrottledRelay::Route> routes = {{0, PortBase() + Plain}};
    for (unsigned n = 0; n < 6; ++n)
        routes.push_back({PortBase() + 10 + n, 0});
    // The pace of a fast line: only the silence matters here.
    CThrottledRelay relay(RELAY_ADDRESS, routes, 65536, 1);
    ASSERT_TRUE(relay.IsListening(routes.size()));
    relay.FreezeAfter(256 * 1024);
    const HostInfo host = Host(Plain);
    SlowLineLog log;
    CFTPSession session;
    session.SetTimeout(TIMEOUT_SECONDS);
    session.Create(&log, host.nProtocol, host.strUser, host.strPassword, RELAY_ADDRESS, relay.Port());
    ASSERT_EQ(ERR_OK, session.Connect());
    std::vector<ErrorID> results;
    std::vector<int> frozenAfter, connectionsAfter;
    const DWORD dwStart = GetTickCount();
    for (int i = 0; i < 5; ++i)
    {
        CBufferStream up;
        WriteStream(up, strData);
        const std::string strRemote = "/silent/" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
        results.push_back(session.Upload(nullptr, strRemote.c_str(), &up));
        frozenAfter.push_back(relay.Frozen());
        connectionsAfter.push_back(relay.Connections());
    }
    printf("Five uploads to the silent server took %lu ms and %d waits with a time-out of %d s.\n",
           (unsigned long)(GetTickCount() - dwStart), relay.Frozen(), TIMEOUT_SECONDS);
    for (ErrorID nResult : results)
        EXPECT_EQ(ERR_SOCKET_TIMEOUT, nResult);
    // Two waits for the first file, none for the rest, which reach nobody.
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2, 2}), frozenAfter);
    EXPECT_EQ(connectionsAfter[0], connectionsAfter[4]);
    EXPECT_NE(std::string::npos, log.text.find("The server took nothing of the data for 3 s")) << log.text;
    EXPECT_NE(std::string::npos, log.text.find("silent for the whole time-out 2 times in a row")) << log.text;
    EXPECT_EQ(std::string::npos, GetErrorText(ERR_SOCKET_TIMEOUT).find("Unknown error"));
    session.Close();
}
