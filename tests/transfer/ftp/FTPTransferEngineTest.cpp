// The FTP transfer engine against real vsftpd servers: plain FTP, explicit and implicit FTPS,
// a server that honours ASCII mode, and one that allows active mode only.
#include "CuttingRelay.h"
#include "VsftpdPeer.h"

#include "foundation/BufferStream.h"
#include "foundation/PathUtils.h"
#include "tests/support/FolderContents.h"
#include "transfer/AbandonedPartials.h"
#include "transfer/BaseSocket.h"
#include "transfer/CertificateTrust.h"
#include "transfer/FTPTransferEngine.h"
#include "transfer/SslEngine.h"
#include "transfer/TransferEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace vsftpd;

namespace
{
class CapturedLog : public ILog
{
public:
    void Separator(int) override {}
    // Echoed, so that a failing or hanging case shows the dialogue.
    void Write(int nKind, int, const char* pszText) override
    {
        printf("%lu %d %s\n", GetTickCount() % 1000000, nKind, pszText);
        fflush(stdout);
        lines.push_back(std::to_string(nKind) + " " + pszText);
    }
    bool Has(const std::string& strPart) const
    {
        for (const auto& line : lines)
            if (line.find(strPart) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

// The files of a folder (and below) that end as a partial file does.
std::vector<std::string> PartialFilesIn(const std::string& strFolder)
{
    std::vector<std::string> partials;
    for (const std::string& strFile : ListFilesBelow(strFolder))
        if (strFile.size() > 7 && strFile.compare(strFile.size() - 7, 7, ".vkpart") == 0)
            partials.push_back(strFile);
    return partials;
}

class FTPServers : public ::testing::Environment
{
public:
    void SetUp() override
    {
        CBaseSocket::WSAStartup();
        // The servers' certificate is trusted afresh by each run (the runtime folder, and with
        // it the certificate, may be new while the registry is not).
        for (unsigned n : {1, 2, 3, 4, 5, 70, 71, 74})
            CCertificateTrust::Forget("127.0.0.1", PortBase() + n);
    }
};
const auto* g_servers = ::testing::AddGlobalTestEnvironment(new FTPServers);

const Server g_allServers[] = {Plain, Explicit, Implicit, Ascii, ActiveOnly, ProExplicit, ProImplicit, ProActiveOnly};

std::string ServerName(Server n)
{
    switch (n)
    {
    case Plain: return "Plain";
    case Explicit: return "ExplicitTls";
    case Implicit: return "ImplicitTls";
    case Ascii: return "AsciiMode";
    case ProExplicit: return "ProftpdExplicitTls";
    case ProImplicit: return "ProftpdImplicitTls";
    case ProActiveOnly: return "ProftpdActiveOnly";
    default: return "ActiveOnly";
    }
}
// The last-write time of a file in the server's folder, in local time.
SYSTEMTIME ServerFileTime(const std::string& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    FILETIME ftLocal = {};
    SYSTEMTIME st = {};
    if (GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data) &&
        FileTimeToLocalFileTime(&data.ftLastWriteTime, &ftLocal))
        FileTimeToSystemTime(&ftLocal, &st);
    return st;
}

size_t CountLines(const CapturedLog& log, const std::string& strStart)
{
    size_t n = 0;
    for (const auto& line : log.lines)
        n += line.compare(0, strStart.size(), strStart) == 0 ? 1 : 0;
    return n;
}
} // namespace

class FTPTransferEngineOnServer : public ::testing::TestWithParam<Server>
{
};

TEST_P(FTPTransferEngineOnServer, FilesSurviveUploadAndDownloadByteForByte)
{
    const std::string strName = ServerName(GetParam());
    CTestTempFolder localFolder(("ftp-rt-" + strName).c_str());
    const std::string strLocal = localFolder.Path();
    CapturedLog log;
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&log, Host(GetParam())));
    std::string strHome;
    engine.GetHomeFolder(strHome);
    EXPECT_EQ("/", strHome);

    struct Case { const char* name; size_t size; };
    // A name may begin with blanks: they are part of it, in listings and in every command.
    const Case cases[] = {{"empty.bin", 0}, {"small.enc", 1000}, {"large.zip", 700000}, {"  lead blank.txt", 10}};
    const std::string strRemoteFolder = "/rt-" + strName + "/deep/er/";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string strData = TestBytes(c.size, (unsigned)c.size + 7);
        ASSERT_TRUE(WriteWholeFile(strLocal + c.name, strData));
        ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, strLocal + c.name, strRemoteFolder + c.name));
        EXPECT_TRUE(ReadWholeFile(HomeFolder(GetParam()) + "\\rt-" + strName + "\\deep\\er\\" + c.name) == strData);

        const std::string strBack = strLocal + "back\\" + c.name;
        ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, strBack, strRemoteFolder + c.name));
        EXPECT_TRUE(ReadWholeFile(strBack) == strData);
        EXPECT_EQ(std::vector<std::string>(), PartialFilesIn(strLocal + "back\\"));

        CFTPListing::FileInfo info;
        ASSERT_EQ(ERR_OK, engine.GetFileInfo(strRemoteFolder + c.name, info));
        EXPECT_EQ(c.name, info.strName);
        EXPECT_EQ(c.size, info.nSize);
        // The date is the server file's, to the second, in local time.
        SYSTEMTIME stServer = ServerFileTime(HomeFolder(GetParam()) + "\\rt-" + strName + "\\deep\\er\\" + c.name);
        EXPECT_EQ(stServer.wYear, info.date.nYear);
        EXPECT_EQ(stServer.wMonth, info.date.nMonth);
        EXPECT_EQ(stServer.wDay, info.date.nDay);
        EXPECT_EQ(stServer.wHour, info.time.nHour);
        EXPECT_EQ(stServer.wMinute, info.time.nMinute);
        EXPECT_EQ(stServer.wSecond, info.time.nSecond);
    }

    CFTPListing listing;
    ASSERT_EQ(ERR_OK, engine.GetList(strRemoteFolder, listing));
    std::vector<std::string> listed;
    for (const auto& file : listing.lstFiles)
        listed.push_back(file.strName);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ((std::vector<std::string>{"  lead blank.txt", "empty.bin", "large.zip", "small.enc"}), listed);

    for (const Case& c : cases)
        EXPECT_EQ(ERR_OK, engine.DeleteFile(strRemoteFolder + c.name));
    EXPECT_EQ(ERR_OK, engine.DeleteFolder("/rt-" + strName + "/deep/er/"));
    EXPECT_EQ(ERR_OK, engine.DeleteFolder("/rt-" + strName + "/deep/"));
    EXPECT_EQ(ERR_OK, engine.DeleteFolder("/rt-" + strName + "/"));
    EXPECT_EQ(ERR_OK, engine.Close());
    EXPECT_TRUE(log.Has("0 TYPE I"));
    EXPECT_TRUE(log.Has("0 MDTM "));
    if (GetParam() == Explicit || GetParam() == Implicit)
    {
        EXPECT_TRUE(log.Has("0 PBSZ 0"));
        EXPECT_TRUE(log.Has("0 PROT P"));
    }
    EXPECT_TRUE(log.Has("0 PASS ***"));
    EXPECT_FALSE(log.Has(VK_VSFTPD_PASSWORD));
    // Every data connection worked at the first go: none was refused (a server that demands
    // TLS session reuse refuses a full handshake) and retried in the other mode.
    if (GetParam() != ActiveOnly && GetParam() != ProActiveOnly)
    {
        EXPECT_FALSE(log.Has("trying active mode"));
        EXPECT_FALSE(log.Has("logging in again"));
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, FTPTransferEngineOnServer, ::testing::ValuesIn(g_allServers),
                         [](const ::testing::TestParamInfo<Server>& info) { return ServerName(info.param); });

TEST(FTPTransferEngine, ActiveOnlyServerMakesTheSessionStayInActiveMode)
{
    CFTPSession session;
    const HostInfo host = Host(ActiveOnly);
    session.Create(nullptr, host.nProtocol, host.strUser, host.strPassword, host.strHost, (UINT)host.nPort);
    ASSERT_EQ(ERR_OK, session.Connect());
    ASSERT_TRUE(session.IsPassive());
    CFTPListing listing;
    ASSERT_EQ(ERR_OK, session.GetList("/", listing));
    EXPECT_FALSE(session.IsPassive());
    EXPECT_EQ(ERR_OK, session.GetList("/", listing));
    EXPECT_FALSE(session.IsPassive());
}

TEST(FTPTransferEngine, ChangedServerCertificateIsRefused)
{
    for (Server nServer : {Explicit, Implicit})
    {
        SCOPED_TRACE(ServerName(nServer));
        // Its own name for the server, so that other test programs running at the same time
        // keep trusting 127.0.0.1.
        HostInfo host = Host(nServer);
        host.strHost = "localhost";
        ASSERT_TRUE(CCertificateTrust::Set(host.strHost, (UINT)host.nPort, std::string(64, 'a')));
        CapturedLog log;
        CFTPTransferEngine engine;
        EXPECT_EQ(ERR_TLS_CERTIFICATE_CHANGED, engine.Create(&log, host));
        // Both fingerprints are named, each for what it is.
        EXPECT_TRUE(log.Has("not the one trusted before: trusted is SHA-256 " + std::string(64, 'a') +
                            ", the server now shows SHA-256 "));
        EXPECT_FALSE(log.Has("now shows SHA-256 " + std::string(64, 'a')));
        EXPECT_FALSE(log.Has("USER"));
        // Once the user removes the old fingerprint, the server is trusted again.
        ASSERT_TRUE(CCertificateTrust::Forget(host.strHost, (UINT)host.nPort));
        CapturedLog logAgain;
        CFTPTransferEngine again;
        EXPECT_EQ(ERR_OK, again.Create(&logAgain, host));
        EXPECT_TRUE(logAgain.Has("is trusted from now on"));
        again.Close();
    }
}

TEST(FTPTransferEngine, AnonymousLoginReadsButCannotWrite)
{
    CTestTempFolder localFolder("ftp-anon");
    const std::string strLocal = localFolder.Path();
    CapturedLog log;
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&log, Host(Plain, true)));
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, strLocal + "readme.txt", "/readme.txt"));
    EXPECT_EQ("read-only area\n", ReadWholeFile(strLocal + "readme.txt"));
    // The upload's data goes out before the server's answer to STOR: its refusal is still the
    // answer, at once and with the server's text.
    EXPECT_EQ(ERR_FTP_REPLY, engine.UploadFile(nullptr, strLocal + "readme.txt", "/copy.txt"));
    EXPECT_EQ(1u, CountLines(log, "0 STOR "));
    EXPECT_EQ(1u, CountLines(log, "0 USER "));
    EXPECT_TRUE(log.Has("2 The server refused STOR /copy.txt."));
    EXPECT_TRUE(log.Has(".vkpart: 550 "));
    // The session stays in step: the next command gets its own reply.
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, strLocal + "again.txt", "/readme.txt"));
    EXPECT_EQ("read-only area\n", ReadWholeFile(strLocal + "again.txt"));
    engine.Close();
}

TEST(FTPTransferEngine, FailedDownloadKeepsTheOriginalAndReadOnlyOriginalIsReplaced)
{
    CTestTempFolder localFolder("ftp-keep");
    const std::string strLocal = localFolder.Path();
    const std::string strTarget = strLocal + "target.txt";
    ASSERT_TRUE(WriteWholeFile(strTarget, "original"));
    SetFileAttributesA(strTarget.c_str(), FILE_ATTRIBUTE_READONLY);
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(Plain)));
    EXPECT_EQ(ERR_FTP_REPLY, engine.DownloadFile(nullptr, strTarget, "/no-such-file.txt"));
    EXPECT_EQ("original", ReadWholeFile(strTarget));
    EXPECT_EQ(std::vector<std::string>(), PartialFilesIn(strLocal));

    ASSERT_TRUE(WriteWholeFile(strLocal + "new.txt", "replacement"));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, strLocal + "new.txt", "/keep/new.txt"));
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, strTarget, "/keep/new.txt"));
    EXPECT_EQ("replacement", ReadWholeFile(strTarget));
    EXPECT_EQ(ERR_INVALID_ARG, engine.DownloadFile(nullptr, "bare-name.txt", "/keep/new.txt"));
    engine.DeleteFile("/keep/new.txt");
    engine.DeleteFolder("/keep/");
    engine.Close();
}

// The local side is looked at only when making the partial file fails: each case must still end
// with the whole file in place, and a file of the user's named as a partial file once was
// ("<target>.vkpart"), whatever its attributes, stays as it was beside it.
TEST(FTPTransferEngine, DownloadMakesMissingFoldersAndLeavesTheUsersFilesNamedLikeAPartialFile)
{
    CTestTempFolder localFolder("ftp-local-side");
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(Plain)));
    ASSERT_TRUE(WriteWholeFile(localFolder / "new.txt", "fresh copy"));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, localFolder / "new.txt", "/local-side/new.txt"));
    struct Case
    {
        const char* szName;
        const char* szTarget;
        DWORD dwUsersAttributes;   // of the user's "<target>.vkpart"; 0 for none
    } cases[] = {
        {"missing folders", "a\\b\\c\\file.txt", 0},
        {"user's file", "plain.txt", FILE_ATTRIBUTE_NORMAL},
        {"user's read-only file", "read-only.txt", FILE_ATTRIBUTE_READONLY},
        {"user's hidden file", "hidden.txt", FILE_ATTRIBUTE_HIDDEN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const std::string strTarget = localFolder / c.szTarget;
        const std::string strUsers = strTarget + ".vkpart";
        if (c.dwUsersAttributes != 0)
        {
            ASSERT_TRUE(WriteWholeFile(strUsers, "the user's own file"));
            SetFileAttributesA(strUsers.c_str(), c.dwUsersAttributes);
        }
        ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, strTarget, "/local-side/new.txt"));
        EXPECT_EQ("fresh copy", ReadWholeFile(strTarget));
        if (c.dwUsersAttributes != 0)
        {
            EXPECT_EQ("the user's own file", ReadWholeFile(strUsers));
            const DWORD dwKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
            EXPECT_EQ(c.dwUsersAttributes & dwKept, GetFileAttributesA(strUsers.c_str()) & dwKept);
            SetFileAttributesA(strUsers.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(strUsers.c_str());
        }
        EXPECT_EQ(std::vector<std::string>(), PartialFilesIn(GetFolderPart(strTarget)));
    }
    engine.DeleteFile("/local-side/new.txt");
    engine.DeleteFolder("/local-side/");
    engine.Close();
}

TEST(FTPTransferEngine, WrongPasswordIsReportedAsLoginFailure)
{
    HostInfo host = Host(Plain);
    host.strPassword = "wrong";
    CapturedLog log;
    CFTPTransferEngine engine;
    EXPECT_EQ(ERR_FTP_REPLY, engine.Create(&log, host));
    EXPECT_TRUE(log.Has("Invalid login or password."));
    std::string strHome = "x";
    engine.GetHomeFolder(strHome);
    EXPECT_EQ("", strHome);
}

TEST(FTPTransferEngine, CloseFromAnotherThreadCancelsAnUpload)
{
    CTestTempFolder localFolder("ftp-cancel");
    const std::string strLocal = localFolder.Path();
    ASSERT_TRUE(WriteWholeFile(strLocal + "big.bin", TestBytes(40 << 20, 3)));
    for (Server nServer : {Plain, Explicit})
    {
        SCOPED_TRACE(ServerName(nServer));
        CFTPTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(nServer)));
        struct Closer : IProgressHandler
        {
            CFTPTransferEngine* pEngine = nullptr;
            bool bClosed = false;
            void SetProgress(uint64_t nDone) override
            {
                if (nDone <= (1 << 20) || bClosed)
                    return;
                // The upload goes on once the other thread's Close has ended: went on at once, it
                // could end before a loaded machine gives that thread its turn.
                std::thread([this] { pEngine->Close(); }).join();
                bClosed = true;
            }
            void SetTotal(uint64_t) override {}
            uint64_t GetProgress() override { return 0; }
            uint64_t GetTotal() override { return 0; }
            void Begin() override {}
            void End() override {}
            void SetText(const std::string&) override {}
        } closer;
        closer.pEngine = &engine;
        EXPECT_EQ(ERR_CANCELLED, engine.UploadFile(&closer, strLocal + "big.bin", "/cancelled.bin"));
        EXPECT_TRUE(closer.bClosed);
        EXPECT_EQ(ERR_NOT_OPEN, engine.DeleteFile("/cancelled.bin"));
    }
}

namespace
{
// Gives some bytes, then fails, as a local file does when its disk goes away.
class BrokenStream : public ISerialStream64In
{
public:
    ErrorID Read(void* pBuffer, Stream64::Size nWanted, Stream64::Size* pRead) override
    {
        if (m_nGiven >= 300000)
            return ERR_ACCESS_DENIED;
        memset(pBuffer, 'n', (size_t)nWanted);
        m_nGiven += nWanted;
        *pRead = nWanted;
        return ERR_OK;
    }

private:
    Stream64::Size m_nGiven = 0;
};
} // namespace

TEST(FTPTransferEngine, FailedUploadKeepsThePreviousCopyAndLeavesNoPartialFile)
{
    for (Server nServer : {Plain, ProExplicit})
    {
        SCOPED_TRACE(ServerName(nServer));
        const HostInfo host = Host(nServer);
        CFTPSession session;
        session.Create(nullptr, host.nProtocol, host.strUser, host.strPassword, host.strHost, (UINT)host.nPort);
        ASSERT_EQ(ERR_OK, session.Connect());
        CBufferStream good;
        Stream64::Size nWritten = 0;
        good.Write("previous good copy", 18, &nWritten);
        ASSERT_EQ(ERR_OK, session.Upload(nullptr, "/safe/archive.zip", &good));
        BrokenStream broken;
        EXPECT_EQ(ERR_ACCESS_DENIED, session.Upload(nullptr, "/safe/archive.zip", &broken));
        const std::string strFolder = HomeFolder(nServer) + "\\safe\\";
        EXPECT_EQ("previous good copy", ReadWholeFile(strFolder + "archive.zip"));
        EXPECT_EQ(std::set<std::string>{"archive.zip"}, ListFilesBelow(strFolder));
        // A complete upload replaces it.
        CBufferStream newer;
        newer.Write("newer copy", 10, &nWritten);
        ASSERT_EQ(ERR_OK, session.Upload(nullptr, "/safe/archive.zip", &newer));
        EXPECT_EQ("newer copy", ReadWholeFile(strFolder + "archive.zip"));
        session.DeleteFile("/safe/archive.zip");
        session.DeleteFolder("/safe/");
        session.Close();
    }
}

TEST(FTPTransferEngine, DownloadKeepsTheOriginalWhenItCannotBeReplaced)
{
    CTestTempFolder localFolder("ftp-replace");
    const std::string strLocal = localFolder.Path();
    const std::string strTarget = strLocal + "held.txt";
    ASSERT_TRUE(WriteWholeFile(strTarget, "original"));
    CFTPTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Host(Plain)));
    ASSERT_TRUE(WriteWholeFile(strLocal + "new.txt", "replacement"));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, strLocal + "new.txt", "/held/new.txt"));
    // Another program holds the original open, allowing it to be deleted but not replaced.
    HANDLE h = CreateFileA(strTarget.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ErrorID nResult = engine.DownloadFile(nullptr, strTarget, "/held/new.txt");
    CloseHandle(h);
    const std::string strNow = ReadWholeFile(strTarget);
    // Either replaced or kept: never neither.
    if (nResult == ERR_OK)
        EXPECT_EQ("replacement", strNow);
    else
        EXPECT_EQ("original", strNow);
    engine.DeleteFile("/held/new.txt");
    engine.DeleteFolder("/held/");
    engine.Close();
}

TEST(FTPTransferEngine, MissingFileIsRefusedAtOnceWithTheServersText)
{
    // Over TLS the refusal comes on the control connection while the data connection's
    // handshake waits for a server that never takes part in it.
    for (Server nServer : {Plain, Explicit, Implicit, ActiveOnly, ProExplicit})
    {
        SCOPED_TRACE(ServerName(nServer));
        CTestTempFolder localFolder("ftp-missing");
        CapturedLog log;
        CFTPTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(&log, Host(nServer)));
        EXPECT_EQ(ERR_FTP_REPLY, engine.DownloadFile(nullptr, localFolder / "missing.txt", "/no-such-file.txt"));
        EXPECT_EQ(1u, CountLines(log, "0 RETR "));
        EXPECT_EQ(1u, CountLines(log, "0 USER "));
        // Only where passive mode itself is refused is the other mode tried.
        EXPECT_EQ(nServer == ActiveOnly, log.Has("trying active mode"));
        EXPECT_TRUE(log.Has("2 The server refused RETR /no-such-file.txt: 550 "));
        engine.Close();
    }
}

TEST(FTPTransferEngine, LostControlConnectionIsMadeAgainInTheSameModeWithItsOwnTlsSession)
{
    // The servers with TLS demand that data connections resume the control connection's
    // session: after a new login only the new connection's session is accepted.
    for (Server nServer : {Plain, Explicit, ProExplicit})
    {
        SCOPED_TRACE(ServerName(nServer));
        HostInfo host = Host(nServer);
        CCuttingRelay relay((unsigned)host.nPort);
        host.nPort = (int32_t)relay.port;
        CapturedLog log;
        CFTPSession session;
        session.Create(&log, host.nProtocol, host.strUser, host.strPassword, host.strHost, (UINT)host.nPort);
        ASSERT_EQ(ERR_OK, session.Connect());
        for (const char* szName : {"first.txt", "second.txt", "third.txt"})
        {
            SCOPED_TRACE(szName);
            CBufferStream stream;
            Stream64::Size nWritten = 0;
            stream.Write(szName, (Stream64::Size)strlen(szName), &nWritten);
            ASSERT_EQ(ERR_OK, session.Upload(nullptr, (std::string("/relayed/") + szName).c_str(), &stream));
            EXPECT_EQ(szName, ReadWholeFile(HomeFolder(nServer) + "\\relayed\\" + szName));
            relay.Cut();
        }
        EXPECT_TRUE(session.IsPassive());
        EXPECT_TRUE(log.Has("logging in again"));
        EXPECT_FALSE(log.Has("trying active mode"));
        EXPECT_EQ(3u, CountLines(log, "0 STOR "));
        for (const char* szName : {"first.txt", "second.txt", "third.txt"})
            session.DeleteFile((std::string("/relayed/") + szName).c_str());
        session.DeleteFolder("/relayed/");
        session.Close();
    }
}

// An upload below a destination folder lists each folder on its way for links, the file's own
// folder last, once for the whole run: that listing also shows the partial files an earlier run
// left there, and the folder is not listed a second time for them nor for the run's next files.
TEST(FTPTransferEngine, TheFirstUploadIntoAGuardedFolderFindsLeftoversInTheGuardsListing)
{
    CTestTempFolder local("ftp-guarded-leftovers");
    ASSERT_TRUE(WriteWholeFile(local / "new.zip", "new"));
    HostInfo host = Host(Plain);
    host.strFolder = "/guarded/";
    {
        CTransferEngine earlier;
        ASSERT_EQ(ERR_OK, earlier.Create(nullptr, host));
        ASSERT_EQ(ERR_OK, earlier.UploadFile(nullptr, local / "new.zip", "/guarded/sub/first.zip"));
        earlier.Close();
    }
    const std::string strFolder = HomeFolder(Plain) + "\\guarded\\sub\\";
    const std::string strLeft = "old.zip." + CAbandonedPartials::OwnerTag() + "-1a-2.vkpart";
    ASSERT_TRUE(WriteWholeFile(strFolder + strLeft, "left"));

    CapturedLog log;
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&log, host));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "new.zip", "/guarded/sub/new.zip"));
    const int nMore = 20;
    for (int n = 0; n < nMore; ++n)
        ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "new.zip", "/guarded/sub/newer" + std::to_string(n)));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((strFolder + strLeft).c_str()));
    EXPECT_TRUE(log.Has("Removed a partial upload that an earlier run left: /guarded/sub/" + strLeft));
    EXPECT_EQ("new", ReadWholeFile(strFolder + "newer0"));
    // The run's one look at each folder, and none more: every other command stores a file.
    EXPECT_EQ(1u, CountLines(log, "0 LIST /guarded/sub/"));
    EXPECT_EQ(2u, CountLines(log, "0 LIST"));
    EXPECT_EQ(size_t(nMore + 1), CountLines(log, "0 STOR"));
    EXPECT_EQ(size_t(nMore + 1 + 2), CountLines(log, "0 PASV"));
    EXPECT_EQ(size_t(nMore + 1), CountLines(log, "0 RNTO"));
    for (int n = 0; n < nMore; ++n)
        engine.DeleteFile("/guarded/sub/newer" + std::to_string(n));
    for (const char* szName : {"first.zip", "new.zip"})
        engine.DeleteFile(std::string("/guarded/sub/") + szName);
    engine.DeleteFolder("/guarded/sub/");
    engine.DeleteFolder("/guarded/");
    engine.Close();
}

// Only the partial files that carry this program's tag are its own: a user's stored file that
// ends in ".vkpart", another computer's partial file and the forms of other destinations stay.
TEST(FTPTransferEngine, PartialUploadsLeftOnTheServerAreRemovedByTheNextRunWritingThere)
{
    CTestTempFolder local("ftp-leftovers");
    ASSERT_TRUE(WriteWholeFile(local / "new.zip", "new"));
    // An earlier run made the folders, and its cut connection left partial files.
    {
        CTransferEngine earlier;
        ASSERT_EQ(ERR_OK, earlier.Create(nullptr, Host(Plain)));
        ASSERT_EQ(ERR_OK, earlier.UploadFile(nullptr, local / "new.zip", "/leftovers/first.zip"));
        ASSERT_EQ(ERR_OK, earlier.UploadFile(nullptr, local / "new.zip", "/untouched/first.zip"));
        earlier.Close();
    }
    const std::string strHome = HomeFolder(Plain);
    const std::string strOwn = CAbandonedPartials::OwnerTag();
    struct Entry
    {
        std::string name;
        bool bRemoved;
    } entries[] = {{"a.zip." + strOwn + "-1a2c-5.vkpart", true},
                   {"b c.enc." + strOwn + "-3-4.vkpart", true},
                   {"a.zip.vkpart", false},
                   {"b c.enc.vkpart", false},
                   {"a.zip.0123456789abcdef-1a2c-5.vkpart", false},
                   {"a.zip.1a-2b-3c.vkpart", false},
                   {"a.zip", false},
                   {"notes.vkpart.txt", false},
                   {".a.zip." + strOwn + "-1-2.part", false},
                   {"vkpart", false}};
    for (const Entry& e : entries)
        ASSERT_TRUE(WriteWholeFile(strHome + "\\leftovers\\" + e.name, "left"));
    const std::string strUntouched = "old.zip." + strOwn + "-1-2.vkpart";
    ASSERT_TRUE(WriteWholeFile(strHome + "\\untouched\\" + strUntouched, "left"));

    CapturedLog log;
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(&log, Host(Plain)));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "new.zip", "/leftovers/new.zip"));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "new.zip", "/leftovers/newer.zip"));
    for (const Entry& e : entries)
        EXPECT_EQ(e.bRemoved, GetFileAttributesA((strHome + "\\leftovers\\" + e.name).c_str()) == INVALID_FILE_ATTRIBUTES)
            << e.name;
    EXPECT_EQ("new", ReadWholeFile(strHome + "\\leftovers\\newer.zip"));
    EXPECT_EQ("left", ReadWholeFile(strHome + "\\untouched\\" + strUntouched));
    EXPECT_TRUE(log.Has("Removed a partial upload that an earlier run left: /leftovers/" + entries[0].name));
    // The folder is looked at once per connection.
    EXPECT_EQ(1u, CountLines(log, "0 LIST"));
    for (const Entry& e : entries)
        engine.DeleteFile("/leftovers/" + e.name);
    for (const char* szName : {"first.zip", "new.zip", "newer.zip"})
        engine.DeleteFile(std::string("/leftovers/") + szName);
    for (const std::string& strName : {std::string("first.zip"), strUntouched})
        engine.DeleteFile("/untouched/" + strName);
    engine.DeleteFolder("/leftovers/");
    engine.DeleteFolder("/untouched/");
    engine.Close();
}
