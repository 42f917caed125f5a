// A link below a destination on vsftpd whose folder also holds a file named with a line break and
// the text of a folder line: the server's listing then shows the link's name twice, as the link
// and as a forged folder, and the forged line comes last. Nothing is read, written or deleted
// through the link.

#include <winsock2.h>

#include "tests/support/FileSystemLink.h"
#include "tests/support/RecordingLog.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "transfer/TransferEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char CANARY[] = "the user's own file";

class FtpForgedListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA wsa;
        ASSERT_EQ(0, ::WSAStartup(MAKEWORD(2, 2), &wsa));
        const std::string strName =
            "forged-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        m_strLocalView = vsftpd::HomeFolder() + "\\" + strName + "\\";
        m_host = vsftpd::Host(vsftpd::Plain);
        m_host.strFolder = "/" + strName + "/dest/";
        ASSERT_TRUE(WriteWholeFile(m_local / "canary.txt", CANARY));
        CTransferEngine writer;
        ASSERT_EQ(ERR_OK, writer.Create(nullptr, vsftpd::Host(vsftpd::Plain)));
        for (const char* pszPath : {"/outside/c.txt", "/dest/keep.txt"})
            ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, m_local / "canary.txt", "/" + strName + pszPath)) << pszPath;
        writer.Close();
        ASSERT_TRUE(MakeFileSystemLink(m_strLocalView + "dest\\sub", "../outside"));
        // Windows names hold no line break: the file is made from Linux. The server sorts its
        // listing by name, so "zz..." comes after the link's line.
        const std::string strUnix = FileSystemLinkDetail::UnixPath(m_strLocalView + "dest");
        ASSERT_FALSE(strUnix.empty() || strUnix.find_first_of("'\"\\") != std::string::npos) << strUnix;
        ASSERT_TRUE(FileSystemLinkDetail::RunAndWaitFor(
            "/usr/bin/python3 -c \"open('" + strUnix +
                "/zz\\ndrwxr-xr-x    2 1000     1000         4096 Jan 10 12:30 sub', 'w').close()\"",
            [&] { return CountListed("sub") == 2; }));
    }
    void TearDown() override
    {
        EXPECT_TRUE(RemoveTreeKeepingLinkTargets(m_strLocalView));
        ::WSACleanup();
    }

    // How many entries of the server's listing of the destination folder bear the name.
    int CountListed(const std::string& strName)
    {
        CTransferEngine engine;
        CFTPListing listing;
        int nCount = 0;
        if (engine.Create(nullptr, m_host) == ERR_OK && engine.GetList(m_host.strFolder, listing) == ERR_OK)
            for (const auto* pList : {&listing.lstFiles, &listing.lstFolders})
                for (const CFTPListing::FileInfo& entry : *pList)
                    nCount += entry.strName == strName ? 1 : 0;
        engine.Close();
        return nCount;
    }

    CTestTempFolder m_local{"ftp-forged"};
    std::string m_strLocalView;
    HostInfo m_host;
};
}   // namespace

TEST_F(FtpForgedListing, ALinkThatAForgedFolderLineFollowsIsNeitherReadWrittenNorDeleted)
{
    for (const char* pszWhat : {"read", "deleted", "written"})
    {
        SCOPED_TRACE(pszWhat);
        const std::string strWhat = pszWhat;
        const std::string strPath = m_host.strFolder + (strWhat == "written" ? "sub/new.txt" : "sub/c.txt");
        CRecordingLog log;
        CTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(&log, m_host));
        ErrorID nResult = ERR_OK;
        if (strWhat == "deleted")
            nResult = engine.DeleteFile(strPath);
        else if (strWhat == "written")
            nResult = engine.UploadFile(nullptr, m_local / "canary.txt", strPath);
        else
            nResult = engine.DownloadFile(nullptr, m_local / "restored.txt", strPath);
        engine.Close();
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, nResult);
        EXPECT_TRUE(log.Contains("'" + strPath + "' was not " + strWhat + ": the server's listing shows '" +
                                 m_host.strFolder + "sub' more than once as different kinds"))
            << log.All();
        EXPECT_EQ(CANARY, ReadWholeFile(m_strLocalView + "outside\\c.txt"));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_strLocalView + "outside\\new.txt").c_str()));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_local / "restored.txt").c_str()));
    }
}
