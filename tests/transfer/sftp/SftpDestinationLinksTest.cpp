// A folder below an SFTP destination that the server's account may pass through but not list,
// holding a link to the user's folder beside the destination: the transfer engine cannot tell
// what lies below that folder, so it reads, writes and deletes nothing there, and names the
// folder in its log.
#include "transfer/BaseSocket.h"
#include "transfer/TransferEngine.h"

#include "tests/support/FileSystemLink.h"
#include "tests/transfer/sftp/SftpTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const char CANARY[] = "the user's own file";

// Sets the Linux mode of the folder behind the Windows path; true once done is true.
bool SetFolderMode(const std::string& strFolder, const char* pszMode, const std::function<bool()>& done)
{
    const std::string strUnix = FileSystemLinkDetail::UnixPath(strFolder);
    if (strUnix.empty() || strUnix.find('"') != std::string::npos)
        return false;
    return FileSystemLinkDetail::RunAndWaitFor("/bin/chmod " + std::string(pszMode) + " \"" + strUnix + "\"", done);
}

class SftpUnlistedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBaseSocket::WSAStartup();
        m_strRemote = sshd::ServerDataFolder() + "/" + sshd::UniqueName("unlisted");
        m_strLocalView = sshd::LocalPath(m_strRemote) + "\\";
        m_host = sshd::Destination(sshd::LOGIN_PASSWORD);
        m_host.strFolder = m_strRemote + "/dest/";
        ASSERT_TRUE(WriteWholeFile(m_local / "canary.txt", CANARY));
        // Written by the server's own account, which may delete them as the user's files.
        CTransferEngine writer;
        ASSERT_EQ(ERR_OK, writer.Create(nullptr, sshd::Destination(sshd::LOGIN_PASSWORD)));
        ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, m_local / "canary.txt", m_strRemote + "/outside/c.txt"));
        ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, m_local / "canary.txt", m_strRemote + "/dest/locked/keep.txt"));
        writer.Close();
        ASSERT_TRUE(MakeFileSystemLink(m_strLocalView + "dest\\locked\\l", "../../outside"));
        // Passed through, never listed.
        ASSERT_TRUE(SetFolderMode(m_strLocalView + "dest\\locked", "111", [&] { return !IsListable(); }));
    }
    void TearDown() override
    {
        EXPECT_TRUE(SetFolderMode(m_strLocalView + "dest\\locked", "755", [&] { return IsListable(); }));
        EXPECT_TRUE(RemoveTreeKeepingLinkTargets(m_strLocalView));
    }

    bool IsListable()
    {
        CTransferEngine engine;
        CFTPListing listing;
        return engine.Create(nullptr, m_host) == ERR_OK &&
               engine.GetList(m_strRemote + "/dest/locked/", listing) == ERR_OK;
    }

    CTestTempFolder m_local{"sftp-unlisted"};
    std::string m_strRemote;
    std::string m_strLocalView;
    HostInfo m_host;
};
}   // namespace

TEST_F(SftpUnlistedFolder, NothingBelowAFolderThatCannotBeListedIsTouched)
{
    struct Case
    {
        const char* pszWhat;
        std::function<ErrorID(CTransferEngine&, const std::string&)> call;
    };
    auto deleteFile = [](CTransferEngine& engine, const std::string& strPath) {
        return engine.DeleteFile(strPath + "c.txt");
    };
    auto upload = [&](CTransferEngine& engine, const std::string& strPath) {
        return engine.UploadFile(nullptr, m_local / "canary.txt", strPath + "new.txt");
    };
    auto download = [&](CTransferEngine& engine, const std::string& strPath) {
        return engine.DownloadFile(nullptr, m_local / "restored.txt", strPath + "c.txt");
    };
    const Case cases[] = {{"deleted", deleteFile}, {"written", upload}, {"read", download}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        sshd::CRecordingLog log;
        CTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(&log, m_host));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, c.call(engine, m_strRemote + "/dest/locked/l/"));
        EXPECT_TRUE(log.Contains(std::string("was not ") + c.pszWhat + ": '" + m_strRemote +
                                 "/dest/locked/' on its way could not be looked at for links"))
            << log.All();
        engine.Close();
        EXPECT_EQ(CANARY, ReadWholeFile(m_strLocalView + "outside\\c.txt"));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_strLocalView + "outside\\new.txt").c_str()));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_local / "restored.txt").c_str()));
    }
}
