// The SFTP engine against a real OpenSSH server: logins, host keys, statuses, paths, transfers.

#include "transfer/SftpEngine.h"
#include "transfer/SftpKnownHosts.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/sftp/SshdPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
class CProgressCounter : public ISftpEngineCallback
{
public:
    HRESULT OnProgress(int nEvent, int nBytes) override
    {
        // Byte counts of other events are left out, so the total can be compared exactly with the
        // size of the transferred file.
        if (nEvent == SFTP_PROGRESS_BYTES)
            m_nBytes += nBytes;
        return 0;
    }
    // Adds up over the whole connection, so a test sets it to 0 before each transfer it measures.
    // Without that, reading back a 30001-byte file just written would show 60002.
    long long m_nBytes = 0;
};

// One connected TCP socket and one engine over it.
class CConnection
{
public:
    CConnection() { CreateSftpEngine(&m_pEngine); }
    // The engine was handed the socket in Connect, so it is released before the handle is closed.
    // The handle stays the property of this object, and both checks allow for an object that never
    // got that far.
    ~CConnection()
    {
        if (m_pEngine != nullptr)
            m_pEngine->Release();
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
    }

    // Opens the TCP connection, then lets the engine log in over it; a failure of either step
    // comes back as a negative HRESULT. Call it once per object, since a second call would
    // overwrite m_socket while the first socket is still open.
    HRESULT Connect(unsigned nPort, const SftpAuthInfo& auth)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons((u_short)nPort);
        addr.sin_addr.s_addr = inet_addr("127.0.0.1");
        // The socket error is read at once, before another socket call can replace it. A refused
        // connection, 10061, becomes 0x8007274D, which FAILED recognises.
        if (connect(m_socket, (sockaddr*)&addr, sizeof(addr)) != 0)
            return HRESULT_FROM_WIN32(WSAGetLastError());
        SftpCipherInfo ciphers = {"3des-cbc,arcfour,cast128-cbc,twofish-cbc,blowfish-cbc", 0};
        return m_pEngine->Connect(m_socket, &auth, &ciphers, 1, "127.0.0.1", nPort, &m_progress);
    }

    // A failed login is returned as it is and no session is attempted. Tests that are about the
    // login or the host key call Connect alone, so that the result cannot come from OpenSession.
    HRESULT Open(unsigned nPort, const SftpAuthInfo& auth)
    {
        HRESULT hr = Connect(nPort, auth);
        return FAILED(hr) ? hr : m_pEngine->OpenSession();
    }

    DWORD Status()
    {
        // Preset to a value outside the SFTP status codes: if the engine wrote nothing, the result
        // would be 65535 and not 0, the protocol's code for success.
        DWORD nStatus = 0xFFFF;
        m_pEngine->GetLastError(&nStatus);
        return nStatus;
    }

    // Copies the engine's text into a string of its own, so later engine calls cannot change what
    // a test has already fetched. A null text becomes an empty string, because std::string must
    // not be built from null.
    std::string LastText()
    {
        const char* szText = nullptr;
        m_pEngine->GetLastErrorText(&szText);
        return szText != nullptr ? szText : "";
    }

    // Gives an empty string when the engine supplies no folder, which then fails the comparison
    // with an expected path instead of crashing the test.
    std::string CurrentDir()
    {
        const char* szDir = nullptr;
        m_pEngine->GetCurrentDir(&szDir);
        return szDir != nullptr ? szDir : "";
    }

    SOCKET m_socket = INVALID_SOCKET;
    ISftpEngine* m_pEngine = nullptr;
    // Connect gives the engine a pointer to this counter. As a member it is destroyed after the
    // destructor's body has run, so it is still there when the engine is released.
    CProgressCounter m_progress;
};

// The three key fields are null because this method uses the password alone. The result is usually
// passed as a temporary, which lives until the whole Open or Connect call has returned.
SftpAuthInfo PasswordLogin()
{
    return {SFTP_AUTH_PASSWORD, sshd::User(), sshd::Password(), nullptr, nullptr, nullptr};
}

class SftpEngineTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, as Winsock must be started before any connection
    // creates a socket.
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        // Static, so the folder lasts until the program ends. A plain local would remove it on
        // return, while the default known-hosts file still points into it.
        static CTestTempFolder s_scratch("vk-engine-known-hosts");
        s_strKnownHosts = s_scratch / "known_hosts";
        CSftpKnownHosts::SetDefaultFile(s_strKnownHosts);
    }

    // A folder of this test on the server, made through the engine.
    std::string MakeScratchFolder(CConnection& connection)
    {
        // The connection must have an open session. The check is an EXPECT because gtest's ASSERT
        // macros cannot be used in a function that returns a value; if the folder cannot be made,
        // the path is still returned and the test is marked as failed.
        std::string strFolder = sshd::ServerDataFolder() + "/" + sshd::UniqueName("engine");
        EXPECT_EQ(S_OK, connection.m_pEngine->MakeDir(strFolder.c_str())) << connection.LastText();
        return strFolder;
    }

    // Keeps the path of the shared store, so that a test which switched the default file can
    // switch back to it.
    static std::string s_strKnownHosts;
};
std::string SftpEngineTest::s_strKnownHosts;

struct LoginCase
{
    const char* szName;
    int nMethod;
    const char* szKey;    // under the server's keys folder; null for none
    bool bPassphrase;
    // Selects the server port that demands a key and a password together; a password alone is
    // refused there.
    bool bBothPort;
};

// Each login uses a new connection, so no case can profit from an earlier one's authentication.
TEST_F(SftpEngineTest, LogsInWithPasswordKeysPassphrasesAndBoth)
{
    const LoginCase cases[] = {
        {"password", SFTP_AUTH_PASSWORD, nullptr, false, false},
        {"ed25519 key", SFTP_AUTH_PUBLIC_KEY, "id_ed25519", false, false},
        {"rsa key", SFTP_AUTH_PUBLIC_KEY, "id_rsa", false, false},
        {"ed25519 key with passphrase", SFTP_AUTH_PUBLIC_KEY, "id_ed25519_pass", true, false},
        {"rsa key with passphrase", SFTP_AUTH_PUBLIC_KEY, "id_rsa_pass", true, false},
        {"key and password", SFTP_AUTH_KEY_AND_PASSWORD, "id_ed25519_pass", true, true},
    };
    for (const LoginCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // Named strings, because the login data holds bare pointers into them: temporaries would
        // be gone before Open reads them.
        std::string strPrivate = c.szKey != nullptr ? sshd::KeyFile(c.szKey) : "";
        std::string strPublic = c.szKey != nullptr ? strPrivate + ".pub" : "";
        // The password is supplied in the key cases too, so it is nMethod that selects how to log
        // in. A key without a passphrase gets an empty string, while a login without a key gets
        // null paths.
        SftpAuthInfo auth = {c.nMethod, sshd::User(), sshd::Password(),
                             c.szKey != nullptr ? strPublic.c_str() : nullptr,
                             c.szKey != nullptr ? strPrivate.c_str() : nullptr,
                             c.bPassphrase ? sshd::Passphrase() : ""};
        CConnection connection;
        ASSERT_EQ(S_OK, connection.Open(c.bBothPort ? sshd::BothPort() : sshd::Port(), auth))
            << connection.LastText();
        // Also shows that OpenSession leaves the current folder at the account's starting folder,
        // on which the tests with relative paths rely.
        EXPECT_EQ(sshd::ServerDataFolder(), connection.CurrentDir());
    }
}

TEST_F(SftpEngineTest, RefusedLoginsFailWithoutShowingSecrets)
{
    // The table below keeps pointers into these two strings, so they must outlive it.
    const std::string strKey = sshd::KeyFile("id_ed25519_pass");
    const std::string strMissing = sshd::KeyFile("no_such_key");
    struct RefusedCase
    {
        const char* szName;
        SftpAuthInfo auth;
        unsigned nPort;
        // Tells the causes apart: a refused secret gives 0x80070005 (access denied), a key file
        // that is not there 0x80070002 (file not found).
        HRESULT hrExpected;
    } cases[] = {
        {"wrong password", {SFTP_AUTH_PASSWORD, sshd::User(), "Wrong-Secret-1", nullptr, nullptr, nullptr},
         sshd::Port(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"wrong passphrase", {SFTP_AUTH_PUBLIC_KEY, sshd::User(), "", "", strKey.c_str(), "Wrong-Secret-2"},
         sshd::Port(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"missing key file", {SFTP_AUTH_PUBLIC_KEY, sshd::User(), "", "", strMissing.c_str(), ""},
         sshd::Port(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"password alone where key and password are required",
         {SFTP_AUTH_PASSWORD, sshd::User(), sshd::Password(), nullptr, nullptr, nullptr}, sshd::BothPort(),
         HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"key and wrong password",
         {SFTP_AUTH_KEY_AND_PASSWORD, sshd::User(), "Wrong-Secret-3", "", strKey.c_str(), sshd::Passphrase()},
         sshd::BothPort(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        CConnection connection;
        // Connect without OpenSession, so the failure must come from the login itself.
        EXPECT_EQ(c.hrExpected, connection.Connect(c.nPort, c.auth));
        EXPECT_EQ((DWORD)SFTP_STATUS_NO_CONNECTION, connection.Status());
        std::string strText = connection.LastText();
        EXPECT_FALSE(strText.empty());
        // The invented secrets share this prefix, so one search covers the password and passphrase
        // cases alike.
        EXPECT_EQ(std::string::npos, strText.find("Wrong-Secret"));
        // The real passphrase is searched for as well: the last case supplies it correctly beside
        // a wrong password, and it must not appear in the message either.
        EXPECT_EQ(std::string::npos, strText.find(sshd::Passphrase()));
        // Nothing works without a login.
        EXPECT_TRUE(FAILED(connection.m_pEngine->OpenSession()));
    }
}

TEST_F(SftpEngineTest, RecordsHostKeyOnFirstUseAndRefusesChangedKey)
{
    // A store of its own, empty at the start: in the shared one an earlier test may already have
    // recorded this server, and there would be no first use to observe.
    CTestTempFolder scratch("vk-engine-tofu");
    const std::string strStore = scratch / "known_hosts";
    CSftpKnownHosts::SetDefaultFile(strStore);
    const std::string strName = "[127.0.0.1]:" + std::to_string(sshd::Port());
    {
        CConnection first;
        ASSERT_EQ(S_OK, first.Open(sshd::Port(), PasswordLogin())) << first.LastText();
    }
    // The record must stand at the very start of the file (position 0), and a single line feed
    // means a single record. The text is kept to compare with the store after the second login.
    std::string strRecords = ReadWholeFile(strStore);
    ASSERT_EQ(0u, strRecords.find(strName + " ")) << strRecords;
    EXPECT_EQ(1, std::count(strRecords.begin(), strRecords.end(), '\n'));
    {
        CConnection again;
        ASSERT_EQ(S_OK, again.Open(sshd::Port(), PasswordLogin())) << again.LastText();
    }
    EXPECT_EQ(strRecords, ReadWholeFile(strStore)) << "a known key is not recorded twice";

    // The other server's port now carries the first server's key: as if its key had changed.
    std::string strOtherName = "[127.0.0.1]:" + std::to_string(sshd::OtherKeyPort());
    ASSERT_TRUE(WriteWholeFile(strStore, strOtherName + strRecords.substr(strName.size())));
    {
        CConnection changed;
        // A changed key has an error code of its own, apart from the access-denied code of a
        // refused login. The message must name the host with its port and show a SHA256
        // fingerprint.
        EXPECT_EQ(SFTP_E_HOST_KEY_CHANGED, changed.Connect(sshd::OtherKeyPort(), PasswordLogin()));
        std::string strText = changed.LastText();
        EXPECT_NE(std::string::npos, strText.find("has changed")) << strText;
        EXPECT_NE(std::string::npos, strText.find(strOtherName)) << strText;
        EXPECT_NE(std::string::npos, strText.find("SHA256:")) << strText;
        EXPECT_TRUE(FAILED(changed.m_pEngine->OpenSession()));
    }
    // A record for one port says nothing about another: the first server is recorded anew.
    {
        // The rewritten store holds a record for the other port alone, so this login counts as a
        // first use again and succeeds.
        CConnection first;
        EXPECT_EQ(S_OK, first.Open(sshd::Port(), PasswordLogin())) << first.LastText();
    }
    // The default file is process-wide; left as it is, later tests would use a store in a folder
    // that goes away with this test.
    CSftpKnownHosts::SetDefaultFile(s_strKnownHosts);
}

// "type blob" of a host key that sshd.sh made: set "hostkeys" is the server's own, "hostkeys-other"
// another machine's.
std::string HostKey(const char* szSet, const char* szType)
{
    std::string strLine = ReadWholeFile(
        sshd::LocalPath(std::string(VK_SSHD_DIR) + "/" + szSet + "/ssh_host_" + szType + "_key.pub"));
    // Finds the second space, which ends the key and starts the comment. In "ssh-rsa AAAA name"
    // the spaces are at 7 and 12, so the first 12 characters, "ssh-rsa AAAA", are kept.
    size_t nBlobEnd = strLine.find(' ', strLine.find(' ') + 1);
    return strLine.substr(0, nBlobEnd);
}

TEST_F(SftpEngineTest, AcceptsOnlyAKeyThatMatchesARecordOfTheHostWhateverItsType)
{
    const std::string strName = "[127.0.0.1]:" + std::to_string(sshd::Port());
    auto record = [&](const std::string& strKey) { return strName + " " + strKey + "\n"; };
    const std::string strOtherEcdsa = HostKey("hostkeys-other", "ecdsa");
    // Starts at the first space and keeps it, so that another type name can be put straight in
    // front of the same key data.
    const std::string strOtherEcdsaBlob = strOtherEcdsa.substr(strOtherEcdsa.find(' '));
    // One matching record is enough: the case with three lines starts with another machine's rsa
    // key and is still accepted for its last line. The line between them holds the right key under
    // port 1, a different host entry.
    const struct StoreCase
    {
        const char* szName;
        std::string strStore;
        HRESULT hrExpected;
    } cases[] = {
        // The server holds keys of three types: the recorded type is the one asked for.
        {"own ecdsa key recorded", record(HostKey("hostkeys", "ecdsa")), S_OK},
        {"own rsa key recorded", record(HostKey("hostkeys", "rsa")), S_OK},
        {"another ed25519 key recorded", record(HostKey("hostkeys-other", "ed25519")), SFTP_E_HOST_KEY_CHANGED},
        {"another rsa key recorded", record(HostKey("hostkeys-other", "rsa")), SFTP_E_HOST_KEY_CHANGED},
        {"a key of a type the server lacks", record("ecdsa-sha2-nistp384" + strOtherEcdsaBlob),
         SFTP_E_HOST_KEY_CHANGED},
        {"another server's key and this one's", record(HostKey("hostkeys-other", "rsa")) +
                                                     "[127.0.0.1]:1 " + HostKey("hostkeys", "ed25519") + "\n" +
                                                     record(HostKey("hostkeys", "ed25519")),
         S_OK},
        // Damaged lines hide nothing after them.
        {"own key after damaged lines",
         "damaged\n|1|no-hash ssh-ed25519 AAAA\n" + record(HostKey("hostkeys", "ed25519")),
         S_OK},
        {"another key after damaged lines", "damaged\n" + record(HostKey("hostkeys-other", "ed25519")),
         SFTP_E_HOST_KEY_CHANGED},
    };
    CTestTempFolder scratch("vk-engine-types");
    const std::string strStore = scratch / "known_hosts";
    CSftpKnownHosts::SetDefaultFile(strStore);
    for (const StoreCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        // The store is rewritten for each case, so a case sees just its own records.
        ASSERT_TRUE(WriteWholeFile(strStore, c.strStore));
        CConnection connection;
        EXPECT_EQ(c.hrExpected, connection.Connect(sshd::Port(), PasswordLogin())) << connection.LastText();
        const std::string strText = connection.LastText();
        // The engine leaves a text after a successful login too, and it tells a key that was
        // checked against a record from one that was newly recorded.
        EXPECT_NE(std::string::npos, strText.find(c.hrExpected == S_OK ? "verified" : "has changed")) << strText;
        // Neither an accepted nor a refused key is recorded beside the existing records.
        EXPECT_EQ(c.strStore, ReadWholeFile(strStore));
    }

    // A store whose last line has no line end: the new record goes on a line of its own.
    const std::string strOtherHost = "[127.0.0.1]:1 " + HostKey("hostkeys", "ed25519");
    ASSERT_TRUE(WriteWholeFile(strStore, strOtherHost));
    // The first pass finds no record for this port and adds one; the second finds that record,
    // which shows that it was written in a form the engine can read back.
    for (const char* szVerdict : {"is now recorded", "verified"})
    {
        CConnection connection;
        EXPECT_EQ(S_OK, connection.Connect(sshd::Port(), PasswordLogin())) << connection.LastText();
        EXPECT_NE(std::string::npos, connection.LastText().find(szVerdict)) << connection.LastText();
    }
    const std::string strRecords = ReadWholeFile(strStore);
    // The line feed expected between the two records is the one the engine had to add. Without it
    // the new record would run on from the old one and neither would be readable.
    EXPECT_EQ(0u, strRecords.find(strOtherHost + "\n" + strName + " ")) << strRecords;
    CSftpKnownHosts::SetDefaultFile(s_strKnownHosts);
}

TEST_F(SftpEngineTest, WritesAndReadsFilesByteForByteWithProgress)
{
    CConnection connection;
    ASSERT_EQ(S_OK, connection.Open(sshd::Port(), PasswordLogin())) << connection.LastText();
    const std::string strFolder = MakeScratchFolder(connection);
    // Sizes around the engine's 1 MB block and the protocol's 30000-byte requests.
    for (size_t nSize : {(size_t)0, (size_t)1, (size_t)30001, (size_t)(1024 * 1024), (size_t)(2500 * 1000),
                         (size_t)(9 * 1024 * 1024 + 333)})
    {
        // With 1 MB blocks and 30000-byte requests, 30001 bytes leave a last request of one byte,
        // 1048576 fill a block exactly, and 2500000 make two blocks and 402848 bytes more. Size 0
        // must still create an empty file.
        SCOPED_TRACE(nSize);
        // The size is also the seed, so files of different sizes hold different bytes.
        const std::string strData = sshd::TestBytes(nSize, (unsigned)nSize);
        const std::string strPath = strFolder + "/file" + std::to_string(nSize);
        sshd::CStringIn in(strData);
        connection.m_progress.m_nBytes = 0;
        ASSERT_EQ(S_OK, connection.m_pEngine->WriteFile(strPath.c_str(), &in, 0, -1)) << connection.LastText();
        EXPECT_EQ((long long)nSize, connection.m_progress.m_nBytes);
        // A plain comparison inside EXPECT_TRUE: EXPECT_EQ would print both contents on a
        // mismatch, here up to 9 MB each.
        EXPECT_TRUE(ReadWholeFile(sshd::LocalPath(strPath)) == strData);

        sshd::CStringOut out;
        connection.m_progress.m_nBytes = 0;
        ASSERT_EQ(S_OK, connection.m_pEngine->ReadFile(strPath.c_str(), &out, 0, -1)) << connection.LastText();
        EXPECT_TRUE(out.m_strData == strData);
        EXPECT_EQ((long long)nSize, connection.m_progress.m_nBytes);
    }
    // Writing again replaces the file whole.
    const std::string strPath = strFolder + "/file30001";
    // Five bytes over a file of 30001: if the engine did not cut the old file off, 29996 old bytes
    // would remain behind them.
    sshd::CStringIn shorter("short");
    ASSERT_EQ(S_OK, connection.m_pEngine->WriteFile(strPath.c_str(), &shorter, 0, -1));
    EXPECT_EQ("short", ReadWholeFile(sshd::LocalPath(strPath)));
}

TEST_F(SftpEngineTest, ReadsWholeFilesFromAServerThatAnswersLargeReadsWithFewerBytes)
{
    // Files are written through the ordinary server and read through the capped one, so a
    // difference points to the reading side. Both sessions stay open throughout.
    CConnection writer;
    ASSERT_EQ(S_OK, writer.Open(sshd::Port(), PasswordLogin())) << writer.LastText();
    const std::string strFolder = MakeScratchFolder(writer);
    const std::string strKey = sshd::KeyFile("id_ed25519");
    const std::string strPublicKey = strKey + ".pub";
    const SftpAuthInfo capped = {SFTP_AUTH_PUBLIC_KEY, sshd::CappedReadUser(), "", strPublicKey.c_str(),
                                 strKey.c_str(), ""};
    CConnection reader;
    // One reader serves the whole loop, because what it learns about the server's limit belongs to
    // its session.
    ASSERT_EQ(S_OK, reader.Open(sshd::CappedReadPort(), capped)) << reader.LastText();
    // Twice each: the first read finds out, the later ones run on what the session learnt.
    for (size_t nSize : {(size_t)(3 * 1024 * 1024 + 5), (size_t)300000, (size_t)65537, (size_t)(3 * 1024 * 1024 + 5)})
    {
        // The largest size, 3145733 bytes, comes first and last, so the same content is read both
        // before and after the session knows the limit. 65537 is one byte more than 64 KB.
        SCOPED_TRACE(nSize);
        const std::string strData = sshd::TestBytes(nSize, (unsigned)nSize + 1);
        const std::string strPath = strFolder + "/capped" + std::to_string(nSize);
        sshd::CStringIn in(strData);
        ASSERT_EQ(S_OK, writer.m_pEngine->WriteFile(strPath.c_str(), &in, 0, -1)) << writer.LastText();
        sshd::CStringOut out;
        ASSERT_EQ(S_OK, reader.m_pEngine->ReadFile(strPath.c_str(), &out, 0, -1)) << reader.LastText();
        EXPECT_TRUE(out.m_strData == strData);
    }
}

TEST_F(SftpEngineTest, KeepsItsOwnCurrentFolderForRelativePaths)
{
    CConnection connection;
    ASSERT_EQ(S_OK, connection.Open(sshd::Port(), PasswordLogin())) << connection.LastText();
    const std::string strFolder = MakeScratchFolder(connection);
    // The login starts in the parent of the scratch folder, so the last part of the path alone is
    // enough to enter it: "/data/engine-1" gives "engine-1".
    const std::string strName = strFolder.substr(strFolder.rfind('/') + 1);

    ASSERT_EQ(S_OK, connection.m_pEngine->ChangeDir(strName.c_str())) << connection.LastText();
    EXPECT_EQ(strFolder, connection.CurrentDir());
    ASSERT_EQ(S_OK, connection.m_pEngine->MakeDir("sub"));
    ASSERT_EQ(S_OK, connection.m_pEngine->ChangeDir("sub/"));
    // The slash at the end of "sub/" must not be kept, or paths built from the current folder
    // would differ from those the tests expect.
    EXPECT_EQ(strFolder + "/sub", connection.CurrentDir());
    sshd::CStringIn in("relative");
    ASSERT_EQ(S_OK, connection.m_pEngine->WriteFile("r.txt", &in, 0, -1));
    // Reading by the absolute path proves that "r.txt" was placed in the engine's current folder
    // and not in the login folder.
    EXPECT_EQ("relative", ReadWholeFile(sshd::LocalPath(strFolder + "/sub/r.txt")));

    ASSERT_EQ(S_OK, connection.m_pEngine->ChangeDir(".."));
    // The two dots are resolved to the parent's path and do not stay in the reported folder.
    EXPECT_EQ(strFolder, connection.CurrentDir());
    ASSERT_EQ(S_OK, connection.m_pEngine->ChangeDir("/"));
    EXPECT_EQ("/", connection.CurrentDir());

    // A failed change leaves the folder where it was.
    EXPECT_TRUE(FAILED(connection.m_pEngine->ChangeDir("no-such-folder")));
    EXPECT_EQ((DWORD)SFTP_STATUS_NO_SUCH_FILE, connection.Status());
    // The target exists but is a file. This must fail like a missing folder and with the same
    // status.
    EXPECT_TRUE(FAILED(connection.m_pEngine->ChangeDir((strFolder + "/sub/r.txt").c_str())));
    EXPECT_EQ((DWORD)SFTP_STATUS_NO_SUCH_FILE, connection.Status());
    EXPECT_EQ("/", connection.CurrentDir());
}

TEST_F(SftpEngineTest, ListsFoldersAndDescribesFiles)
{
    CConnection connection;
    ASSERT_EQ(S_OK, connection.Open(sshd::Port(), PasswordLogin())) << connection.LastText();
    const std::string strFolder = MakeScratchFolder(connection);
    // 1234 bytes give a number that is easy to find in the listing line, and the file name holds a
    // space to show that names are not cut there.
    sshd::CStringIn in(std::string(1234, 'x'));
    ASSERT_EQ(S_OK, connection.m_pEngine->WriteFile((strFolder + "/a file.txt").c_str(), &in, 0, -1));
    ASSERT_EQ(S_OK, connection.m_pEngine->MakeDir((strFolder + "/folder").c_str()));

    sshd::CStringOut listing;
    ASSERT_EQ(S_OK, connection.m_pEngine->GetList(strFolder.c_str(), &listing));
    std::vector<std::string> lines;
    size_t nStart = 0, nEnd;
    // Splits at line feeds, leaving nStart one past the last one. For "ab\ncd\n" it ends at 6, the
    // size; text after the last line feed would make the size larger and fail the next check.
    while ((nEnd = listing.m_strData.find('\n', nStart)) != std::string::npos)
    {
        lines.push_back(listing.m_strData.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    EXPECT_EQ(listing.m_strData.size(), nStart) << "every line ends with a line feed";
    // Exactly two entries: "." and ".." must not be listed.
    ASSERT_EQ(2u, lines.size()) << listing.m_strData;
    // The server may list in any order. Sorting puts the file first, since '-' comes before 'd'.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ('-', lines[0][0]);
    EXPECT_NE(std::string::npos, lines[0].find(" 1234 "));
    EXPECT_EQ("a file.txt", lines[0].substr(lines[0].size() - 10));
    EXPECT_EQ('d', lines[1][0]);
    EXPECT_EQ("folder", lines[1].substr(lines[1].size() - 6));

    sshd::CStringOut info;
    ASSERT_EQ(S_OK, connection.m_pEngine->GetFileInfo((strFolder + "/a file.txt").c_str(), &info));
    unsigned long long nSize = 0;
    unsigned long nTime = 0;
    // The description is two numbers, the size and the time of last change in seconds since 1970.
    ASSERT_EQ(2, sscanf(info.m_strData.c_str(), "%llu %lu", &nSize, &nTime)) << info.m_strData;
    EXPECT_EQ(1234u, nSize);
    // Ten minutes of tolerance, since the time is set on the server's side and compared with this
    // program's clock.
    EXPECT_LT(std::abs((long long)nTime - (long long)time(nullptr)), 600) << info.m_strData;
}

TEST_F(SftpEngineTest, EveryFailureIsNegativeWithTheServersStatus)
{
    CConnection connection;
    ASSERT_EQ(S_OK, connection.Open(sshd::Port(), PasswordLogin())) << connection.LastText();
    const std::string strFolder = MakeScratchFolder(connection);
    const std::string strMissing = strFolder + "/missing";
    // The server's data folder must already hold this folder with present.txt in it; the test does
    // not make them.
    const std::string strReadOnly = sshd::ServerDataFolder() + "/readonly";
    sshd::CStringOut out;
    ASSERT_EQ(S_OK, connection.m_pEngine->MakeDir((strFolder + "/full").c_str()));
    // Makes "full" a folder with content, which the DeleteDir case needs in order to be refused.
    ASSERT_EQ(S_OK, connection.m_pEngine->MakeDir((strFolder + "/full/inner").c_str()));

    ISftpEngine* e = connection.m_pEngine;
    struct FailureCase
    {
        const char* szName;
        // The calls are stored here and made later in the loop. They capture by reference, so the
        // paths and the engine must outlive the table.
        std::function<HRESULT()> call;
        DWORD nStatus;
    } cases[] = {
        {"read a missing file", [&] { return e->ReadFile(strMissing.c_str(), &out, 0, -1); }, SFTP_STATUS_NO_SUCH_FILE},
        {"describe a missing file", [&] { return e->GetFileInfo(strMissing.c_str(), &out); }, SFTP_STATUS_NO_SUCH_FILE},
        {"list a missing folder", [&] { return e->GetList(strMissing.c_str(), &out); }, SFTP_STATUS_NO_SUCH_FILE},
        {"delete a missing file", [&] { return e->DeleteFile(strMissing.c_str()); }, SFTP_STATUS_NO_SUCH_FILE},
        {"write into a read-only folder",
         [&] {
             sshd::CStringIn in("data");
             return e->WriteFile((strReadOnly + "/new.txt").c_str(), &in, 0, -1);
         },
         SFTP_STATUS_PERMISSION_DENIED},
        {"make a folder in a read-only folder", [&] { return e->MakeDir((strReadOnly + "/new").c_str()); },
         SFTP_STATUS_PERMISSION_DENIED},
        {"delete from a read-only folder", [&] { return e->DeleteFile((strReadOnly + "/present.txt").c_str()); },
         SFTP_STATUS_PERMISSION_DENIED},
        // The server reports these with the status "failure" alone.
        {"delete a folder that is not empty", [&] { return e->DeleteDir((strFolder + "/full").c_str()); },
         SFTP_STATUS_FAILURE},
        {"make a folder that exists", [&] { return e->MakeDir((strFolder + "/full").c_str()); }, SFTP_STATUS_FAILURE},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_TRUE(FAILED(c.call()));
        // Read straight after the failed call, because the next operation replaces the status.
        EXPECT_EQ(c.nStatus, connection.Status()) << connection.LastText();
    }
    // The refused delete must also have had no effect on the server.
    EXPECT_EQ("read-only content\n", ReadWholeFile(sshd::LocalPath(strReadOnly + "/present.txt")));
}

TEST_F(SftpEngineTest, OperationsWithoutSessionFailWithNoConnection)
{
    // Uses the bare engine without a socket, as a connection object is of no use when Connect is
    // never called.
    ISftpEngine* pEngine = nullptr;
    ASSERT_EQ(S_OK, CreateSftpEngine(&pEngine));
    sshd::CStringOut out;
    sshd::CStringIn in("x");
    // A non-null start value, so that the later check proves that GetCurrentDir sets the pointer
    // to null even when it fails.
    const char* szDir = "unset";
    // A braced list is evaluated from left to right, so GetCurrentDir runs last and the status
    // read below is the one left after it.
    const HRESULT results[] = {pEngine->OpenSession(), pEngine->ReadFile("/a", &out, 0, -1),
                               pEngine->WriteFile("/a", &in, 0, -1), pEngine->GetList("/", &out),
                               pEngine->MakeDir("/a"), pEngine->ChangeDir("/"), pEngine->GetFileInfo("/a", &out),
                               pEngine->DeleteFile("/a"), pEngine->DeleteDir("/a"), pEngine->GetCurrentDir(&szDir)};
    for (HRESULT hr : results)
        EXPECT_TRUE(FAILED(hr));
    DWORD nStatus = 0;
    ASSERT_EQ(S_OK, pEngine->GetLastError(&nStatus));
    EXPECT_EQ((DWORD)SFTP_STATUS_NO_CONNECTION, nStatus);
    EXPECT_EQ(nullptr, szDir);
    // A count of 0 shows that the failed calls kept no reference to the engine.
    EXPECT_EQ(0u, pEngine->Release());
}
}
