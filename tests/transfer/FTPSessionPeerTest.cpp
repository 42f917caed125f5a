// The FTP session against a scripted server, for what vsftpd will not produce.
#include "EndsWithin.h"
#include "ScriptedFtpPeer.h"
#include "UnansweredPort.h"

#include "foundation/AutoHandle.h"
#include "foundation/BufferStream.h"
#include "transfer/BaseSocket.h"
#include "transfer/FTPSession.h"
#include "transfer/FTPTransferEngine.h"
#include "transfer/LeftoverPartials.h"
#include "transfer/TransferEngine.h"

#include "tests/support/FileContents.h"
#include "tests/support/OperationLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace
{
typedef ScriptedFtpPeer::Connection Peer;

class CapturedLog : public ILog
{
public:
    void Separator(int) override {}
    // Echoed, so that a failing or hanging case shows the dialogue. A session closed from
    // another thread may write from there too.
    void Write(int nKind, int, const char* pszText) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        printf("%lu %d %s\n", GetTickCount() % 1000000, nKind, pszText);
        fflush(stdout);
        lines.push_back(std::to_string(nKind) + " " + pszText);
    }
    bool Has(const std::string& strPart) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(strPart) != std::string::npos; });
    }
    std::vector<std::string> lines;

private:
    std::mutex m_lock;
};

HostInfo Host(const ScriptedFtpPeer& peer, HostInfo::ProtocolType nProtocol = HostInfo::PROTOCOL_FTP)
{
    HostInfo info;
    info.nProtocol = nProtocol;
    info.strHost = "127.0.0.1";
    info.nPort = (int32_t)peer.port;
    info.strUser = "user";
    info.strPassword = "secret";
    return info;
}

void Connect(CFTPSession& session, const ScriptedFtpPeer& peer, ILog* pLog = nullptr,
             HostInfo::ProtocolType nProtocol = HostInfo::PROTOCOL_FTP)
{
    session.Create(pLog, nProtocol, "user", "secret", "127.0.0.1", peer.port);
}

bool Sent(const ScriptedFtpPeer& peer, const std::string& strPrefix)
{
    return std::any_of(peer.commands.begin(), peer.commands.end(),
                       [&](const std::string& c) { return c.compare(0, strPrefix.size(), strPrefix) == 0; });
}

// A partial upload's name for the target: the target's name, an id of the attempt, ".vkpart".
bool IsPartialOf(const std::string& strTarget, const std::string& strPartial)
{
    const std::string strEnd = ".vkpart";
    return strPartial.size() > strTarget.size() + 1 + strEnd.size() &&
           strPartial.compare(0, strTarget.size() + 1, strTarget + ".") == 0 &&
           strPartial.compare(strPartial.size() - strEnd.size(), strEnd.size(), strEnd) == 0 &&
           IsLeftoverPartialName(HostInfo::PROTOCOL_FTP, strPartial.substr(strPartial.rfind('/') + 1));
}

// The stream an upload reads, holding the data from its start.
void FillUploadStream(CBufferStream& stream, const std::string& strData)
{
    Stream64::Size nWritten = 0;
    stream.Write(strData.data(), strData.size(), &nWritten);
    stream.Seek(0, 0);
}

const char* const DosListing = "01-15-24  10:30AM       <DIR>          sub\r\n"
                               "01-15-24  10:31AM                 1234 file.zip\r\n";

struct Winsock : ::testing::Environment
{
    void SetUp() override { CBaseSocket::WSAStartup(); }
};
const auto* g_winsock = ::testing::AddGlobalTestEnvironment(new Winsock);
} // namespace

TEST(FTPSessionPeer, RepliesSplitAcrossReadsOrJoinedInOneSegmentStayInStep)
{
    ScriptedFtpPeer peer({[](Peer& c) {
        c.Send("220-welcome\r\n");
        Sleep(100);
        c.Send("220 ready\r\n");
        c.Expect("USER", "331 go on\r\n");
        c.Expect("PASS", "230-first part\r\n");
        Sleep(100);
        c.Send("230 in\r\n");
        c.Expect("PWD", "257 \"/home\" is it\r\n");
        c.Expect("TYPE I", "200 binary\r\n");
        c.Expect("PASV", c.OpenPassive());
        c.ReadLine();   // LIST
        c.AcceptData();
        // The final reply comes with the preliminary one, before the data.
        c.Send("150 here it comes\r\n226 done\r\n");
        c.SendData(DosListing);
        c.CloseData();
        c.Expect("PWD", "257 \"/home\"\r\n");
    }});
    CFTPSession session;
    Connect(session, peer);
    ASSERT_EQ(ERR_OK, session.Connect());
    std::string strFolder;
    session.GetCurrentDirectory(strFolder, false);
    EXPECT_EQ("/home/", strFolder);
    CFTPListing listing;
    ASSERT_EQ(ERR_OK, session.GetList("/home", listing));
    ASSERT_EQ(1u, listing.lstFiles.size());
    EXPECT_EQ("file.zip", listing.lstFiles.front().strName);
    EXPECT_EQ(1234u, listing.lstFiles.front().nSize);
    ASSERT_EQ(ERR_OK, session.GetCurrentDirectory(strFolder, true));
    EXPECT_EQ("/home/", strFolder);
}

TEST(FTPSessionPeer, SizeUnknownToTheServerFallsBackToListForTheWholeProcess)
{
    auto listOnce = [](Peer& c) {
        c.Expect("PASV", c.OpenPassive());
        c.ReadLine();   // LIST
        c.AcceptData();
        c.Send("150 listing\r\n");
        c.SendData(DosListing);
        c.CloseData();
        c.Send("226 done\r\n");
    };
    ScriptedFtpPeer peer({[&](Peer& c) {
        c.LogIn();
        c.Expect("SIZE", "500 SIZE not understood\r\n");
        listOnce(c);
        listOnce(c);
    }});
    ASSERT_TRUE(CFTPTransferEngine::IsSizeUsable());
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(peer)));
    for (int i = 0; i < 2; ++i)
    {
        CFTPListing::FileInfo info;
        ASSERT_EQ(ERR_OK, engine.GetFileInfo("/file.zip", info));
        EXPECT_EQ("file.zip", info.strName);
        EXPECT_EQ(1234u, info.nSize);
        EXPECT_FALSE(CFTPTransferEngine::IsSizeUsable());
    }
    engine.Close();
    peer.Join();
    EXPECT_EQ(1, std::count_if(peer.commands.begin(), peer.commands.end(),
                               [](const std::string& c) { return c.compare(0, 4, "SIZE") == 0; }));
}

TEST(FTPSessionPeer, PassiveAddressOfTheServerIsNotFollowed)
{
    ScriptedFtpPeer peer({[](Peer& c) {
        c.LogIn();
        // A decoy on loopback: a client that followed it would find nothing there and never come
        // to the real data port, which the script therefore waits for only so long.
        c.Expect("PASV", c.OpenPassive("127,0,0,2"));
        c.ReadLine();   // RETR
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(c.m_listen, &readable);
        timeval limit = {30, 0};
        if (::select(0, &readable, nullptr, nullptr, &limit) != 1 || !c.AcceptData())
            return;
        c.Send("150 sending\r\n");
        c.SendData("payload");
        c.CloseData();
        c.Send("226 done\r\n");
    }});
    CFTPSession session;
    Connect(session, peer);
    ASSERT_EQ(ERR_OK, session.Connect());
    CBufferStream stream;
    ASSERT_EQ(ERR_OK, session.Download(nullptr, "/f.bin", &stream));
    EXPECT_EQ("payload", std::string(stream.GetData(), stream.GetLength()));
}

TEST(FTPSessionPeer, ExplicitTlsUpgradeFailures)
{
    struct Case
    {
        const char* name;
        const char* authReply;
        ErrorID expected;
        const char* message;
    };
    const Case cases[] = {
        {"refused", "500 AUTH not understood\r\n", ERR_FTP_NOT_UNDERSTOOD, "Server doesn't support SSL/TLS connection types."},
        // Text after the 234 came in the clear and must not be read as a reply over TLS.
        {"injected", "234 go ahead\r\n230 injected\r\n", ERR_INVALID_DATA, "Failed to establish SSL connection."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedFtpPeer peer({[&](Peer& p) {
            p.Send("220 hi\r\n");
            p.Expect("AUTH TLS", c.authReply);
        }});
        CapturedLog log;
        CFTPSession session;
        Connect(session, peer, &log, HostInfo::PROTOCOL_FTP_EXPLICIT_SSL);
        EXPECT_EQ(c.expected, session.Connect());
        EXPECT_TRUE(log.Has(c.message));
        session.Close();
        peer.Join();
        EXPECT_FALSE(Sent(peer, "USER"));
    }
}

TEST(FTPSessionPeer, BadGreetingsAndEndlessRepliesEndTheConnect)
{
    struct Case { const char* name; std::string greeting; ErrorID expected; };
    const Case cases[] = {
        {"service not available", "421 too busy\r\n", ERR_FTP_GREETING},
        {"reply without end", "220-" + std::string(0x12000, 'x') + "\r\n", ERR_INVALID_DATA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedFtpPeer peer({[&](Peer& p) { p.Send(c.greeting); }});
        CFTPSession session;
        Connect(session, peer);
        EXPECT_EQ(c.expected, session.Connect());
        session.Close();
    }
}

TEST(FTPSessionPeer, TransferCutMidwayIsRepeatedFromTheStartAndRepliesStayInStep)
{
    const std::string strData(300000, 'd');
    ScriptedFtpPeer peer({[&](Peer& c) {
                              c.LogIn();
                              c.Expect("PASV", c.OpenPassive());
                              c.ReadLine();   // RETR
                              c.AcceptData();
                              c.Send("150 sending\r\n");
                              c.SendData(strData.substr(0, 100000));
                              c.CloseData();
                              c.Send("426 Connection closed; transfer aborted.\r\n");
                              // Repeated in the same mode on the same connection: neither was at fault.
                              c.Expect("PASV", c.OpenPassive());
                              c.ReadLine();   // RETR
                              c.AcceptData();
                              c.Send("150 sending\r\n");
                              c.SendData(strData);
                              c.CloseData();
                              c.Send("226 done\r\n");
                          }});
    CTestTempFolder local("ftp-cut");
    const std::string strTarget = local / "f.bin";
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(peer)));
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, strTarget, "/f.bin"));
    const std::string strRead = ReadWholeFile(strTarget);
    EXPECT_TRUE(strRead == strData) << "got " << strRead.size() << " bytes";
    engine.Close();
}

TEST(FTPSessionPeer, ActiveDataConnectionFromAnotherAddressIsRefused)
{
    ScriptedFtpPeer peer({[](Peer& c) {
        c.LogIn();
        std::string strPort = c.ReadLine();
        c.Send("200 ok\r\n");
        c.Expect("LIST", "150 connecting\r\n");
        c.ConnectData(strPort, "127.0.0.2");
        c.SendData(DosListing);
        c.CloseData();
        c.Send("226 done\r\n");
    }});
    CFTPSession session;
    Connect(session, peer);
    ASSERT_EQ(ERR_OK, session.Connect());
    CBufferStream stream;
    EXPECT_EQ(ERR_ACCESS_DENIED, session.ProcessTransferRequestImplPort(
                                     nullptr, CFTPRequest(CFTPRequest::REQ_LIST, nullptr), &stream, nullptr));
    EXPECT_EQ(0u, stream.GetLength());
}

TEST(FTPSessionPeer, PathsWithLineBreaksAreNeverSent)
{
    ScriptedFtpPeer peer({[](Peer& c) { c.LogIn(); }});
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(peer)));
    EXPECT_EQ(ERR_INVALID_ARG, engine.DeleteFile("/a.zip\r\nRMD /"));
    EXPECT_EQ(ERR_INVALID_ARG, engine.DownloadFile(nullptr, std::string(getenv("TEMP") ? getenv("TEMP") : "C:\\") + "\\vk-ftp-crlf.bin", "/b\nDELE c"));
    engine.Close();
    peer.Join();
    EXPECT_FALSE(Sent(peer, "DELE"));
    EXPECT_FALSE(Sent(peer, "RMD"));
    EXPECT_FALSE(Sent(peer, "RETR"));
}

TEST(FTPSessionPeer, MultiLineRepliesAndStrayRepliesNeverAnswerALaterCommand)
{
    ScriptedFtpPeer peer({[](Peer& c) {
        c.Send("220 hi\r\n");
        c.Expect("USER", "331 go on\r\n");
        // A line of the text that starts with other digits does not end the reply.
        c.Expect("PASS", "230-Welcome\r\n100 MB free\r\n230 in\r\n");
        c.Expect("PWD", "257 \"/home\"\r\n");
        // A reply nobody asked for, in the same segment as the one asked for.
        c.Expect("TYPE I", "200 binary\r\n226 stray transfer complete\r\n");
        c.Expect("SIZE", "213 42\r\n");
    }});
    CapturedLog log;
    CFTPSession session;
    Connect(session, peer, &log);
    ASSERT_EQ(ERR_OK, session.Connect());
    std::string strFolder;
    session.GetCurrentDirectory(strFolder, false);
    EXPECT_EQ("/home/", strFolder);
    Stream64::Size nSize = 0;
    ASSERT_EQ(ERR_OK, session.GetSize("/a.zip", nSize));
    EXPECT_EQ(42u, nSize);
    session.Close();
}

TEST(FTPSessionPeer, FoldersWithBlanksAreListedAndUploadsReplaceTheTargetOnlyWhenComplete)
{
    // A server that splits LIST's argument at blanks (and then lists nothing), and refuses to
    // rename onto an existing file.
    ScriptedFtpPeer peer({[&](Peer& c) {
        c.LogIn();
        bool bTargetExists = true;
        for (std::string cmd = c.ReadLine(); !cmd.empty() && cmd != "QUIT"; cmd = c.ReadLine())
        {
            if (cmd.compare(0, 4, "CWD ") == 0)
                c.Send("250 ok\r\n");
            else if (cmd == "PWD")
                c.Send("257 \"/my docs\"\r\n");
            else if (cmd == "PASV")
                c.Send(c.OpenPassive());
            else if (cmd.compare(0, 4, "LIST") == 0)
            {
                c.AcceptData();
                c.Send("150 listing\r\n");
                if (cmd == "LIST")
                    c.SendData(DosListing);
                c.CloseData();
                c.Send("226 done\r\n");
            }
            else if (cmd.compare(0, 5, "STOR ") == 0)
            {
                c.AcceptData();
                c.Send("150 go ahead\r\n");
                c.ReceiveData();
                c.CloseData();
                c.Send("226 stored\r\n");
            }
            else if (cmd.compare(0, 5, "RNFR ") == 0)
                c.Send("350 ready\r\n");
            else if (cmd.compare(0, 5, "RNTO ") == 0)
                c.Send(bTargetExists ? "553 file exists\r\n" : "250 renamed\r\n");
            else if (cmd == "DELE /my docs/a.zip")
            {
                bTargetExists = false;
                c.Send("250 deleted\r\n");
            }
            else
                c.Send("502 not here\r\n");
        }
    }});
    CapturedLog log;
    CFTPSession session;
    Connect(session, peer, &log);
    ASSERT_EQ(ERR_OK, session.Connect());
    CFTPListing listing;
    ASSERT_EQ(ERR_OK, session.GetList("/my docs", listing));
    ASSERT_EQ(1u, listing.lstFiles.size());
    EXPECT_EQ("file.zip", listing.lstFiles.front().strName);

    CBufferStream stream;
    FillUploadStream(stream, "archive");
    ASSERT_EQ(ERR_OK, session.Upload(nullptr, "/my docs/a.zip", &stream));
    session.Close();
    peer.Join();
    auto it = std::find_if(peer.commands.begin(), peer.commands.end(),
                           [](const std::string& c) { return c.compare(0, 5, "STOR ") == 0; });
    ASSERT_NE(peer.commands.end(), it);
    const std::string strPartial = it->substr(5);
    EXPECT_TRUE(IsPartialOf("/my docs/a.zip", strPartial)) << strPartial;
    const std::vector<std::string> expected = {"STOR " + strPartial,  "RNFR " + strPartial, "RNTO /my docs/a.zip",
                                               "DELE /my docs/a.zip", "RNFR " + strPartial, "RNTO /my docs/a.zip"};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), it));
    EXPECT_TRUE(log.Has("deleting the old copy first"));
}

namespace
{
// A server's folders for the scripts below: CWD, MKD and LIST answer by what exists, the way
// ProFTPD and pure-ftpd answer for a folder that is not there (550 to CWD, 450 to LIST).
class FolderServer
{
public:
    typedef std::function<std::string(const std::string&)> NameRule;
    static std::string SameName(const std::string& strAsked) { return strAsked; }
    // chosenName: the name under which the server makes the folder that MKD asks for.
    explicit FolderServer(std::vector<std::string> folders, NameRule chosenName = SameName)
        : m_folders(std::move(folders)), m_chosenName(std::move(chosenName))
    {
    }
    // Serves until QUIT or the end of the connection.
    void Serve(Peer& c)
    {
        c.LogIn();
        for (std::string cmd = c.ReadLine(); !cmd.empty() && cmd != "QUIT"; cmd = c.ReadLine())
            c.Send(Answer(c, cmd));
    }

private:
    std::string Answer(Peer& c, const std::string& cmd)
    {
        const size_t nBlank = cmd.find(' ');
        const std::string verb = cmd.substr(0, nBlank);
        const std::string arg = nBlank == std::string::npos ? std::string() : cmd.substr(nBlank + 1);
        if (verb == "CWD")
        {
            if (!Exists(Resolve(arg)))
                return "550 " + arg + ": No such file or directory\r\n";
            m_cwd = Resolve(arg);
            return "250 ok\r\n";
        }
        if (verb == "PWD")
            return "257 \"" + m_cwd + "\"\r\n";
        if (verb == "MKD")
        {
            const std::string strMade = m_chosenName(arg);
            m_folders.push_back(Resolve(strMade));
            return "257 \"" + strMade + "\" : The directory was successfully created\r\n";
        }
        if (verb == "PASV")
            return c.OpenPassive();
        if (verb == "LIST")
        {
            if (!Exists(Resolve(arg)))
                return "450 No such file or directory\r\n";
            c.AcceptData();
            c.Send("150 listing\r\n");
            c.CloseData();
            return "226 done\r\n";
        }
        if (verb == "STOR")
        {
            if (!Exists(Resolve(arg.substr(0, arg.rfind('/')))))
                return "553 Can't open that file: No such file or directory\r\n";
            c.AcceptData();
            c.Send("150 go ahead\r\n");
            c.ReceiveData();
            c.CloseData();
            return "226 stored\r\n";
        }
        if (verb == "RNFR")
            return "350 ready\r\n";
        if (verb == "RNTO")
            return "250 renamed\r\n";
        return "502 not here\r\n";
    }
    std::string Resolve(const std::string& strPath) const
    {
        std::string strFull = !strPath.empty() && strPath[0] == '/' ? strPath : m_cwd + "/" + strPath;
        while (strFull.size() > 1 && strFull.back() == '/')
            strFull.pop_back();
        for (size_t n; (n = strFull.find("//")) != std::string::npos;)
            strFull.erase(n, 1);
        return strFull;
    }
    bool Exists(const std::string& strFolder) const
    {
        return strFolder == "/" || std::find(m_folders.begin(), m_folders.end(), strFolder) != m_folders.end();
    }

    std::vector<std::string> m_folders;
    NameRule m_chosenName;
    std::string m_cwd = "/";
};

size_t CountSent(const ScriptedFtpPeer& peer, const std::string& strPrefix)
{
    return (size_t)std::count_if(peer.commands.begin(), peer.commands.end(),
                                 [&](const std::string& c) { return c.compare(0, strPrefix.size(), strPrefix) == 0; });
}
} // namespace

TEST(FTPSessionPeer, AFolderRefusedAfterANewLoginKeepsPassiveMode)
{
    // The session stood in a folder that another program removed while the connection was down.
    FolderServer afterLogin({});
    ScriptedFtpPeer peer({[](Peer& c) {
        c.LogIn();
        c.Expect("CWD /gone", "250 ok\r\n");
        c.ReadLine();   // PASV, which the dying server never answers
        ::shutdown(c.m_control, SD_BOTH);
                          },
                          [&](Peer& c) { afterLogin.Serve(c); }});
    CapturedLog log;
    CFTPSession session;
    Connect(session, peer, &log);
    ASSERT_EQ(ERR_OK, session.Connect());
    ASSERT_EQ(ERR_OK, session.ChangeDirectory("/gone"));
    CBufferStream stream;
    EXPECT_NE(ERR_OK, session.Download(nullptr, "/gone/f.bin", &stream));
    EXPECT_TRUE(session.IsPassive());
    session.Close();
    peer.Join();
    EXPECT_FALSE(Sent(peer, "PORT"));
    EXPECT_FALSE(log.Has("trying active mode"));
}

TEST(FTPSessionPeer, ANewFolderIsListedOnceForLeftoversThoughTheServerSays450)
{
    FolderServer server({});
    ScriptedFtpPeer peer({[&](Peer& c) { server.Serve(c); }});
    CTestTempFolder local("ftp-450");
    const std::string strFile = local / "a.zip";
    ASSERT_TRUE(WriteWholeFile(strFile, "archive"));
    CapturedLog log;
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&log, Host(peer)));
    EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, strFile, "/new/a.zip"));
    EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, strFile, "/new/b.zip"));
    EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, strFile, "/other/c.zip"));
    engine.Close();
    peer.Join();
    EXPECT_EQ(2u, CountSent(peer, "LIST"));
    EXPECT_FALSE(log.Has("repeating it"));
}

TEST(FTPSessionPeer, AFolderTheServerMakesUnderAnotherNameIsRefused)
{
    struct Case
    {
        const char* name;
        FolderServer::NameRule rule;
        // Where the files go; null when the folder is refused and nothing is stored.
        const char* storedIn;
    };
    // pure-ftpd makes a relative name's leading blank a "_", but keeps a whole path as it is.
    auto pureFtpd = [](const std::string& s) { return s[0] == ' ' ? "_" + s.substr(1) : s; };
    auto noBlanks = [](std::string s) {
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    };
    const Case cases[] = {
        {"pure-ftpd", pureFtpd, "/dest/ x/"},
        {"a server that renames every blank", noBlanks, nullptr},
    };
    CTestTempFolder local("ftp-mkd");
    const std::string strFile = local / "a.zip";
    ASSERT_TRUE(WriteWholeFile(strFile, "archive"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FolderServer server({"/dest"}, c.rule);
        ScriptedFtpPeer peer({[&](Peer& p) { server.Serve(p); }});
        CapturedLog log;
        CFTPTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(&log, Host(peer)));
        const ErrorID nExpected = c.storedIn ? ERR_OK : ERR_FTP_OTHER_FOLDER;
        EXPECT_EQ(nExpected, engine.UploadFile(nullptr, strFile, "/dest/ x/a.zip"));
        EXPECT_EQ(nExpected, engine.UploadFile(nullptr, strFile, "/dest/ x/b.zip"));
        engine.Close();
        peer.Join();
        if (c.storedIn)
        {
            EXPECT_EQ(1u, CountSent(peer, "MKD"));
            EXPECT_TRUE(Sent(peer, "STOR " + std::string(c.storedIn) + "a.zip."));
            EXPECT_TRUE(Sent(peer, "STOR " + std::string(c.storedIn) + "b.zip."));
        }
        else
        {
            EXPECT_EQ(0u, CountSent(peer, "STOR"));
            EXPECT_TRUE(Sent(peer, "RMD /dest/_x"));
            EXPECT_TRUE(log.Has("The server made the folder \"/dest/ x\" as \"/dest/_x\""));
        }
    }
}

namespace
{
// How long the system itself waits for a connect that is never answered: its first SYN and the
// repeats, each after twice the wait of the one before, from one second; 0 when unknown.
DWORD SystemConnectWaitMs()
{
    const std::string strRetries = ReadWholeFile("Z:\\proc\\sys\\net\\ipv4\\tcp_syn_retries");
    if (strRetries.empty() || !isdigit((unsigned char)strRetries[0]))
        return 0;
    const int nRetries = std::min(atoi(strRetries.c_str()), 20);
    return ((1u << (nRetries + 1)) - 1) * 1000;
}
} // namespace

// A connect that the peer never answers, to the server or to its passive data port, ends
// within the session's time-out with a failure, not after the system's SYN repeats: those take
// longer than the road's limit, so only the session's own time-out ends it within that limit.
// It waits that time-out at least: a connect that gave up at once failed for something else.
TEST(FTPSessionPeer, AConnectThatIsNeverAnsweredEndsWithinTheTimeout)
{
    const DWORD dwSystemWait = SystemConnectWaitMs();
    ASSERT_GT(dwSystemWait, OPERATION_LIMIT_MS) << "the system gives up an unanswered connect within the road's limit";
    UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.filled);
    const std::string strPassive = "227 Entering Passive Mode (127,0,0,1," + std::to_string(unanswered.port >> 8) +
                                   "," + std::to_string(unanswered.port & 255) + ").\r\n";
    auto refuseTheRest = [](Peer& c) {
        while (!c.ReadLine().empty())
            c.Send("502 not here\r\n");
    };
    ScriptedFtpPeer peer({[&](Peer& c) {
                              c.LogIn();
                              c.Expect("PASV", strPassive);
                              refuseTheRest(c);
                          },
                          [&](Peer& c) {
                              c.LogIn();
                              refuseTheRest(c);
                          }});
    struct Case
    {
        const char* name;
        unsigned nPort;
        bool bUpload;
    };
    const Case cases[] = {
        {"the server", unanswered.port, false},
        {"the passive data port", (unsigned)peer.port, true},
    };
    const int nTimeout = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        CFTPSession session;
        session.SetTimeout(nTimeout);
        session.Create(&log, HostInfo::PROTOCOL_FTP, "user", "secret", "127.0.0.1", c.nPort);
        ErrorID nResult = ERR_OK;
        DWORD dwWaited = 0;
        RunWithinLimit(
            [&] {
                DWORD dwStart = ::GetTickCount();
                nResult = session.Connect();
                if (nResult == ERR_OK && c.bUpload)
                {
                    CBufferStream stream;
                    FillUploadStream(stream, "archive");
                    dwStart = ::GetTickCount();
                    nResult = session.Upload(nullptr, "/a.zip", &stream);
                }
                dwWaited = ::GetTickCount() - dwStart;
            },
            OPERATION_LIMIT_MS);
        printf("The unanswered connect to %s ended after %lu ms with a time-out of %d s.\n", c.name,
               (unsigned long)dwWaited, nTimeout);
        EXPECT_NE(ERR_OK, nResult);
        // The tick count moves in steps of up to a few tens of milliseconds.
        EXPECT_GE(dwWaited + 50, (DWORD)nTimeout * 1000);
        session.Close();
    }
}

// The server's session is lost as an upload's data starts: it dies (its data connection reset,
// its control connection closed), or it stops taking the data and says nothing more. Neither may
// hold the upload for longer than the session's time-out: the session logs in again and stores
// the file whole.
TEST(FTPSessionPeer, AnUploadWhoseServerIsLostAsItsDataStartsIsRepeatedOnANewLogin)
{
    // More than the socket buffers of both sides take, so the sender must wait for the peer.
    const std::string strData(16 * 1024 * 1024, 'u');
    struct Case
    {
        const char* name;
        std::function<void(Peer&)> lose;
    };
    const Case cases[] = {
        {"the session dies", [](Peer& c) { c.Die(); }},
        // The data stays unread until the client gives up the connection.
        {"the session stops reading", [](Peer& c) { c.ReadLine(); }},
    };
    for (const Case& lost : cases)
    {
        SCOPED_TRACE(lost.name);
        std::string strStored;
        ScriptedFtpPeer peer({[&](Peer& c) {
                                  c.LogIn();
                                  c.Expect("PASV", c.OpenPassive());
                                  c.ReadLine();   // STOR
                                  c.AcceptData();
                                  lost.lose(c);
                              },
                              [&](Peer& c) {
                                  c.LogInAgain();
                                  c.Expect("PASV", c.OpenPassive());
                                  c.ReadLine();   // STOR
                                  c.AcceptData();
                                  c.Send("150 go\r\n");
                                  strStored = c.ReceiveData();
                                  c.CloseData();
                                  c.Send("226 stored\r\n");
                                  c.Expect("RNFR", "350 ready\r\n");
                                  c.Expect("RNTO", "250 renamed\r\n");
                              }});
        CapturedLog log;
        CFTPSession session;
        session.SetTimeout(2);
        Connect(session, peer, &log);
        ASSERT_EQ(ERR_OK, session.Connect());
        CBufferStream stream;
        FillUploadStream(stream, strData);
        ErrorID nResult = ERR_UNEXPECTED;
        RunWithinLimit([&] { nResult = session.Upload(nullptr, "/big.bin", &stream); }, 120000);
        EXPECT_EQ(ERR_OK, nResult);
        session.Close();
        peer.Join();
        EXPECT_TRUE(strStored == strData) << "stored " << strStored.size() << " bytes";
        EXPECT_TRUE(log.Has("logging in again"));
    }
}

// A Close from another thread while the operation waits for the server's reply ends the wait
// at once, and the operation ends as cancelled, whichever reply it awaited and however much of
// it had come. The waiting thread owns the connection at that moment: the closing thread sends
// nothing on it (no QUIT reaches the server) and reads nothing from it (the part of a reply that
// came stays the worker's), or the two threads' bytes would mix, and a read from the closing
// thread could take the worker's reply and wait for the server while holding what the worker
// needs next. The partial file of a cut upload goes at the next login.
TEST(FTPSessionPeer, ACloseFromAnotherThreadEndsAWaitForAReplyAsACancelWithoutAWordOnTheConnection)
{
    CTestTempFolder local("ftp-close-wait");
    ASSERT_TRUE(WriteWholeFile(local / "a.zip", "archive"));
    const auto upload = [&](CFTPTransferEngine& engine) {
        return engine.UploadFile(nullptr, local / "a.zip", "/a.zip");
    };
    const auto storeTheData = [](Peer& c) {
        c.Expect("PASV", c.OpenPassive());
        c.ReadLine();   // STOR
        c.AcceptData();
        c.ReceiveData();
        c.CloseData();
    };
    const auto storeAndAskForTheRename = [&](Peer& c) {
        storeTheData(c);
        c.Send("150 go\r\n226 stored\r\n");
        c.ReadLine();   // RNFR, with RNTO behind it
    };
    const auto sendPartOfTheRenamesReply = [&](Peer& c) {
        storeAndAskForTheRename(c);
        c.Send("350 rea");
    };
    const auto readTheRemoval = [](Peer& c) { c.ReadLine(); };
    const auto removeAFolder = [](CFTPTransferEngine& engine) { return engine.DeleteFolder("/old/"); };
    struct Case
    {
        const char* name;
        // What the server does until the operation waits for it.
        std::function<void(Peer&)> untilTheWait;
        std::function<ErrorID(CFTPTransferEngine&)> operation;
        bool bUpload;
    };
    const Case cases[] = {
        {"the replies to an upload's data", storeTheData, upload, true},
        {"the reply to the rename that stores an upload", storeAndAskForTheRename, upload, true},
        {"the rest of the rename's reply", sendPartOfTheRenamesReply, upload, true},
        {"the reply to a folder's removal", readTheRemoval, removeAFolder, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAutoHandle waiting, firstEnded;
        ASSERT_TRUE(waiting.CreateEvent(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(firstEnded.CreateEvent(nullptr, TRUE, FALSE, nullptr));
        // Each login first takes the removals of partial files that sessions of this program left
        // for a server on the same port.
        std::vector<std::string> firstCommands;
        const auto firstConnection = [&](Peer& p) {
            p.LogInAgain();
            c.untilTheWait(p);
            ::SetEvent(waiting);
            while (!p.ReadLine().empty())
            {
            }
            firstCommands = p.commands;
            ::SetEvent(firstEnded);
        };
        const auto nextLogin = [](Peer& p) { p.LogInAgain(); };
        ScriptedFtpPeer peer({firstConnection, nextLogin});
        CapturedLog log;
        auto pEngine = std::make_unique<CFTPTransferEngine>();
        ErrorID nCreated = ERR_UNEXPECTED, nResult = ERR_UNEXPECTED;
        // The worker logs in and runs the operation, as the engine's worker thread does.
        std::thread worker([&] {
            nCreated = pEngine->Create(&log, Host(peer));
            if (nCreated == ERR_OK)
                nResult = c.operation(*pEngine);
        });
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(waiting, OPERATION_LIMIT_MS))
            << "the server's script did not get as far as the wait";
        // The session's time-out (300 s) is longer than the limit: only the Close ends the wait
        // within it.
        const auto closeAndLetTheWorkerEnd = [&] {
            pEngine->Close();
            worker.join();
        };
        RunWithinLimit(closeAndLetTheWorkerEnd, OPERATION_LIMIT_MS);
        EXPECT_EQ(ERR_OK, nCreated);
        EXPECT_EQ(ERR_CANCELLED, nResult);
        // The server sees the connection end.
        RunWithinLimit([&] { ::WaitForSingleObject(firstEnded, INFINITE); }, OPERATION_LIMIT_MS);
        EXPECT_EQ(0, std::count(firstCommands.begin(), firstCommands.end(), std::string("QUIT")))
            << "the closing thread spoke on the connection that the worker used";
        EXPECT_FALSE(log.Has("Ignored unexpected reply")) << "the closing thread read the worker's reply";
        // The session stays closed: nothing more goes to the server.
        EXPECT_EQ(ERR_NOT_OPEN, pEngine->DeleteFile("/a.zip"));
        pEngine.reset();
        CFTPTransferEngine next;
        EXPECT_EQ(ERR_OK, next.Create(nullptr, Host(peer)));
        next.Close();
        peer.Join();
        if (c.bUpload)
        {
            EXPECT_TRUE(Sent(peer, "DELE /a.zip.")) << "the cut upload's partial file was not removed";
        }
    }
}

namespace
{
// A server's files as its sessions hold them: a session that opened a file for STOR writes into
// that file, under whatever name it has by then, as a server process writes through its open
// handle. STOR of an existing name truncates that same file; a rename moves the file itself.
class ServerFiles
{
public:
    typedef std::shared_ptr<std::string> File;
    File Open(const std::string& strName)
    {
        File& file = m_names[strName];
        if (!file)
            file = std::make_shared<std::string>();
        file->clear();
        return file;
    }
    bool Rename(const std::string& strFrom, const std::string& strTo)
    {
        auto it = m_names.find(strFrom);
        if (it == m_names.end())
            return false;
        File file = it->second;
        m_names.erase(it);
        m_names[strTo] = file;
        return true;
    }
    bool Remove(const std::string& strName) { return m_names.erase(strName) != 0; }
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> contents;
        for (const auto& name : m_names)
            contents[name.first] = *name.second;
        return contents;
    }

private:
    std::map<std::string, File> m_names;
};

// Serves a session's commands on the files until the client ends it; afterRename runs once a
// rename has been answered.
void ServeFiles(Peer& c, ServerFiles& files, const std::function<void()>& afterRename)
{
    std::string strFrom;
    for (std::string cmd = c.ReadLine(); !cmd.empty() && cmd != "QUIT"; cmd = c.ReadLine())
    {
        const std::string verb = cmd.substr(0, cmd.find(' '));
        const std::string arg = cmd.size() > verb.size() ? cmd.substr(verb.size() + 1) : std::string();
        if (verb == "CWD")
            c.Send("250 here\r\n");
        else if (verb == "PASV")
            c.Send(c.OpenPassive());
        else if (verb == "STOR")
        {
            ServerFiles::File file = files.Open(arg);
            c.AcceptData();
            c.Send("150 go\r\n");
            *file = c.ReceiveData();
            c.CloseData();
            c.Send("226 stored\r\n");
        }
        else if (verb == "DELE")
            c.Send(files.Remove(arg) ? "250 deleted\r\n" : "550 no such file\r\n");
        else if (verb == "RNFR")
        {
            strFrom = arg;
            c.Send("350 ready\r\n");
        }
        else if (verb == "RNTO")
        {
            c.Send(files.Rename(strFrom, arg) ? "250 renamed\r\n" : "550 no such file\r\n");
            afterRename();
        }
        else
            c.Send("502 not here\r\n");
    }
}

// The data an upload reads, which changes when the upload starts again from the beginning, as a
// file that was written to while its first upload hung.
class ChangingStream : public CBufferStream
{
public:
    ChangingStream(const std::string& strFirst, const std::string& strThen) : m_strThen(strThen) { Fill(strFirst); }
    ErrorID Seek(Stream64::Offset nOffset, uint32_t nOrigin) override
    {
        if (nOffset == 0 && nOrigin == 0 && !m_strThen.empty())
        {
            Fill(m_strThen);
            m_strThen.clear();
        }
        return CBufferStream::Seek(nOffset, nOrigin);
    }

private:
    void Fill(const std::string& strData)
    {
        SetSize(0);
        CBufferStream::Seek(0, 0);
        Stream64::Size nWritten = 0;
        Write(strData.data(), strData.size(), &nWritten);
        CBufferStream::Seek(0, 0);
    }
    std::string m_strThen;
};
}   // namespace

// The server's session of an upload stalls with part of the data taken and not yet written, as a
// server process that was stopped; the file changes meanwhile. The upload gives the session up,
// logs in again and stores the new data, and reports it stored. Then the stalled session goes on
// and writes what it held into the file it opened. That file is its own partial file, removed by
// the new login: the stored copy is what the upload sent.
TEST(FTPSessionPeer, AStalledSessionThatWritesLateNeverReachesTheCopyStoredAfterIt)
{
    // More than the socket buffers of both sides take, so the sender must wait for the peer.
    const std::string strOld(16 * 1024 * 1024, 'o');
    const std::string strNew(16 * 1024 * 1024, 'n');
    const size_t nHeld = 1024 * 1024;
    ServerFiles files;
    ServerFiles::File staleFile;
    std::string strHeld;
    bool bWroteLate = false;
    auto writeLate = [&] {
        if (!staleFile || bWroteLate)
            return;
        staleFile->replace(0, std::min(strHeld.size(), staleFile->size()), strHeld);
        bWroteLate = true;
    };
    auto stalled = [&](Peer& c) {
        c.LogIn();
        c.Expect("PASV", c.OpenPassive());
        const std::string cmd = c.ReadLine();   // STOR
        staleFile = files.Open(cmd.substr(5));
        c.AcceptData();
        c.Send("150 go\r\n");
        char buf[65536];
        int n = 0;
        while (strHeld.size() < nHeld && (n = ::recv(c.m_data, buf, sizeof(buf), 0)) > 0)
            strHeld.append(buf, n);
        // Stalled: nothing more is read or answered until the client gives the session up.
        c.ReadLine();
    };
    auto loggedInAgain = [&](Peer& c) {
        c.LogIn();
        ServeFiles(c, files, writeLate);
    };
    ScriptedFtpPeer peer({stalled, loggedInAgain});
    CapturedLog log;
    CFTPSession session;
    session.SetTimeout(2);
    Connect(session, peer, &log);
    ASSERT_EQ(ERR_OK, session.Connect());
    ChangingStream stream(strOld, strNew);
    ErrorID nResult = ERR_UNEXPECTED;
    RunWithinLimit([&] { nResult = session.Upload(nullptr, "/big.bin", &stream); }, 120000);
    EXPECT_EQ(ERR_OK, nResult);
    session.Close();
    peer.Join();
    EXPECT_TRUE(log.Has("logging in again"));
    EXPECT_TRUE(bWroteLate);
    const auto contents = files.Contents();
    ASSERT_EQ(1u, contents.size()) << contents.begin()->first;
    ASSERT_EQ("/big.bin", contents.begin()->first);
    const std::string& strStored = contents.begin()->second;
    EXPECT_TRUE(strStored == strNew)
        << "stored " << strStored.size() << " bytes, first difference at "
        << std::mismatch(strStored.begin(), strStored.end(), strNew.begin(), strNew.end()).first - strStored.begin();
}

// Every attempt of an upload meets a server session that dies once the data starts, so the
// upload fails with its partial files left on the server. Each new login deletes the partial
// file of the attempt before it, and the next command's login the last one, with a line in the
// log, before the command goes on.
TEST(FTPSessionPeer, APartialFileOfAFailedUploadIsDeletedOnceLoggedInAgain)
{
    auto dying = [](Peer& c) {
        c.LogInAgain();
        c.Expect("PASV", c.OpenPassive());
        c.ReadLine();   // STOR
        c.AcceptData();
        c.Die();
    };
    const std::pair<std::string, const char*> replies[] = {
        {"DELE", "250 deleted\r\n"}, {"CWD", "250 here\r\n"}, {"SIZE", "213 5\r\n"}};
    std::vector<std::string> afterLogin;
    ScriptedFtpPeer peer({dying, dying, dying, [&](Peer& c) {
                              c.LogIn();
                              for (std::string cmd = c.ReadLine(); !cmd.empty(); cmd = c.ReadLine())
                              {
                                  afterLogin.push_back(cmd);
                                  const char* pszReply = "502 not here\r\n";
                                  for (const auto& reply : replies)
                                      if (cmd.compare(0, reply.first.size(), reply.first) == 0)
                                          pszReply = reply.second;
                                  c.Send(pszReply);
                              }
                          }});
    CapturedLog log;
    CFTPSession session;
    Connect(session, peer, &log);
    ASSERT_EQ(ERR_OK, session.Connect());
    CBufferStream stream;
    FillUploadStream(stream, "archive");
    EXPECT_NE(ERR_OK, session.Upload(nullptr, "/a.zip", &stream));
    Stream64::Size nSize = 0;
    EXPECT_EQ(ERR_OK, session.GetSize("/other.zip", nSize));
    session.Close();
    peer.Join();
    ASSERT_FALSE(afterLogin.empty());
    EXPECT_EQ(0u, afterLogin.front().find("DELE /a.zip."));
    EXPECT_NE(afterLogin.end(), std::find(afterLogin.begin(), afterLogin.end(), "SIZE /other.zip"));
    std::set<std::string> stored, deleted;
    for (const std::string& cmd : peer.commands)
        if (cmd.compare(0, 5, "STOR ") == 0)
            stored.insert(cmd.substr(5));
        else if (cmd.compare(0, 5, "DELE ") == 0)
            deleted.insert(cmd.substr(5));
    EXPECT_EQ(3u, stored.size());
    EXPECT_EQ(stored, deleted);
    for (const std::string& strPartial : stored)
    {
        EXPECT_TRUE(IsPartialOf("/a.zip", strPartial)) << strPartial;
        EXPECT_TRUE(log.Has("partial file that a failed upload left: " + strPartial)) << strPartial;
    }
}

// The server answers the login and then nothing more; the connections it accepts later it never
// greets. Every command of every file would log in again, each login costing the whole time-out:
// the session gives up on the server once two waits in a row went unanswered (the first command,
// then the new login), so three uploads cost two time-outs in all, and the log says why.
TEST(FTPSessionPeer, AServerThatStopsAnsweringCostsATimeOutPerLoginNotOnePerCommand)
{
    std::atomic<int> nUnanswered{0};
    std::vector<ScriptedFtpPeer::Script> scripts = {[](Peer& c) {
        c.LogIn();
        while (!c.ReadLine().empty())
        {
        }
    }};
    for (int i = 0; i < 20; ++i)
        scripts.push_back([&](Peer& c) {
            ++nUnanswered;
            while (!c.ReadLine().empty())
            {
            }
        });
    ScriptedFtpPeer peer(scripts);
    CapturedLog log;
    CFTPSession session;
    session.SetTimeout(1);
    Connect(session, peer, &log);
    ASSERT_EQ(ERR_OK, session.Connect());
    const DWORD dwStart = ::GetTickCount();
    RunWithinLimit(
        [&] {
        for (const char* pszFile : {"/set/one.bin", "/set/two.bin", "/set/three.bin"})
        {
            CBufferStream stream;
            FillUploadStream(stream, "data");
            EXPECT_NE(ERR_OK, session.Upload(nullptr, pszFile, &stream)) << pszFile;
        }
        },
        120000);
    printf("Three uploads to the silent server took %lu ms with a time-out of 1 s.\n",
           (unsigned long)(::GetTickCount() - dwStart));
    // The first login, and the one that got no greeting after the first command went unanswered.
    const int nMaxSilent = CFTPSession::MaxSilentWaits;
    EXPECT_EQ(nMaxSilent, std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
                  return line.find("Connecting to") != std::string::npos;
              }));
    EXPECT_LE(nUnanswered.load(), nMaxSilent - 1);
    EXPECT_TRUE(log.Has("silent for the whole time-out 2 times in a row"));
    session.Close();
}

// The name each attempt of an upload stores under is asked of the session's write check before
// its STOR goes out, also on the new login after a lost attempt; a refusal is the upload's answer,
// and nothing is stored.
TEST(FTPSessionPeer, EachAttemptsPartialNameIsCheckedBeforeItIsStored)
{
    std::vector<std::string> events;
    CCritSec eventsLock;
    auto note = [&](const std::string& strEvent) {
        CCritSecLock lock(eventsLock);
        events.push_back(strEvent);
    };
    auto dying = [&](Peer& c) {
        c.LogIn();
        c.Expect("PASV", c.OpenPassive());
        note(c.ReadLine());   // STOR
        c.AcceptData();
        c.Die();
    };
    auto storing = [&](Peer& c) {
        c.LogIn();
        for (std::string cmd = c.ReadLine(); !cmd.empty() && cmd != "QUIT"; cmd = c.ReadLine())
        {
            if (cmd == "PASV")
                c.Send(c.OpenPassive());
            else if (cmd.compare(0, 5, "STOR ") == 0)
            {
                note(cmd);
                c.AcceptData();
                c.Send("150 go\r\n");
                c.ReceiveData();
                c.CloseData();
                c.Send("226 stored\r\n");
            }
            else if (cmd.compare(0, 4, "RNFR") == 0)
                c.Send("350 ready\r\n");
            else
                c.Send("250 done\r\n");
        }
    };
    ScriptedFtpPeer peer({dying, storing});
    CFTPSession session;
    Connect(session, peer);
    session.SetWriteCheck([&](const std::string& strPath) {
        note("CHECK " + strPath);
        return ERR_OK;
    });
    ASSERT_EQ(ERR_OK, session.Connect());
    CBufferStream stream;
    FillUploadStream(stream, "archive");
    EXPECT_EQ(ERR_OK, session.Upload(nullptr, "/a.zip", &stream));
    session.SetWriteCheck([&](const std::string& strPath) {
        note("REFUSE " + strPath);
        return ERR_LINK_IN_DESTINATION;
    });
    FillUploadStream(stream, "archive");
    EXPECT_EQ(ERR_LINK_IN_DESTINATION, session.Upload(nullptr, "/b.zip", &stream));
    session.Close();
    peer.Join();
    ASSERT_EQ(5u, events.size());
    for (size_t i = 0; i < 4; i += 2)
    {
        ASSERT_EQ(0u, events[i].find("CHECK /a.zip.")) << events[i];
        EXPECT_EQ("STOR " + events[i].substr(6), events[i + 1]);
    }
    EXPECT_NE(events[0], events[2]);
    EXPECT_EQ(0u, events[4].find("REFUSE /b.zip.")) << events[4];
}
