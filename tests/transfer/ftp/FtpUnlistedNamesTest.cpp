// Names below a destination on vsftpd that the server's plain listing does not show: those that
// begin with a dot, which it hides unless asked, and everything in a folder that its account may
// pass through but not read, which it lists as empty with a success reply. A link among them is
// never read, written or deleted through; the set's own names that begin with a dot are stored,
// read and deleted as any others.

#include <winsock2.h>

#include "tests/support/FileSystemLink.h"
#include "tests/support/RecordingLog.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "transfer/TransferEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
const char CANARY[] = "the user's own file";

// A case's folder on the plain vsftpd server: the destination "dest" and the user's folder
// "outside" beside it, written by the server's account.
class FtpUnlistedNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA wsa;
        ASSERT_EQ(0, ::WSAStartup(MAKEWORD(2, 2), &wsa));
        const std::string strName =
            "unlisted-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        m_strRemote = "/" + strName;
        m_strLocalView = vsftpd::HomeFolder() + "\\" + strName + "\\";
        m_host = vsftpd::Host(vsftpd::Plain);
        m_host.strFolder = m_strRemote + "/dest/";
        ASSERT_TRUE(WriteWholeFile(m_local / "canary.txt", CANARY));
        CTransferEngine writer;
        ASSERT_EQ(ERR_OK, writer.Create(nullptr, vsftpd::Host(vsftpd::Plain)));
        for (const char* pszPath :
             {"/outside/c.txt", "/dest/.real/keep.txt", "/dest/.dotfile.txt", "/dest/locked/keep.txt"})
            ASSERT_EQ(ERR_OK, writer.UploadFile(nullptr, m_local / "canary.txt", m_strRemote + pszPath)) << pszPath;
        writer.Close();
        ASSERT_TRUE(MakeFileSystemLink(m_strLocalView + "dest\\.hl", "../outside"));
        ASSERT_TRUE(MakeFileSystemLink(m_strLocalView + "dest\\.hf.txt", "../outside/c.txt"));
        ASSERT_TRUE(MakeFileSystemLink(m_strLocalView + "dest\\locked\\l", "../../outside"));
        ASSERT_TRUE(MakeFileSystemLink(m_strLocalView + "dest\\locked\\f.txt", "../../outside/c.txt"));
        // Passed through, never read: the server lists it as empty.
        ASSERT_TRUE(SetFolderMode("dest\\locked", "311", false));
    }
    void TearDown() override
    {
        EXPECT_TRUE(SetFolderMode("dest\\locked", "755", true));
        EXPECT_TRUE(RemoveTreeKeepingLinkTargets(m_strLocalView));
        ::WSACleanup();
    }

    // True once the server's listing of dest/locked/ shows its keep.txt, or no longer does.
    bool SetFolderMode(const std::string& strFolder, const char* pszMode, bool bListed)
    {
        const std::string strUnix = FileSystemLinkDetail::UnixPath(m_strLocalView + strFolder);
        if (strUnix.empty() || strUnix.find('"') != std::string::npos)
            return false;
        return FileSystemLinkDetail::RunAndWaitFor("/bin/chmod " + std::string(pszMode) + " \"" + strUnix + "\"",
                                                   [&] { return IsKeepListed() == bListed; });
    }
    bool IsKeepListed()
    {
        CTransferEngine engine;
        CFTPListing listing;
        bool bListed =
            engine.Create(nullptr, m_host) == ERR_OK && engine.GetList(m_host.strFolder + "locked/", listing) == ERR_OK;
        engine.Close();
        return bListed && !listing.lstFiles.empty() && listing.lstFiles.front().strName == "keep.txt";
    }

    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(CANARY, ReadWholeFile(m_strLocalView + "outside\\c.txt"));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_strLocalView + "outside\\new.txt").c_str()));
    }

    CTestTempFolder m_local{"ftp-unlisted"};
    std::string m_strRemote;
    std::string m_strLocalView;
    HostInfo m_host;
};
}   // namespace

TEST_F(FtpUnlistedNames, NothingIsReadWrittenOrDeletedThroughALinkTheListingDoesNotShow)
{
    struct Case
    {
        const char* pszPath;   // below the destination folder
        const char* pszWhat;
        ErrorID nExpected;
        // What the log says of the path: the link, the folder it could not look at, or the name
        // that the listing does not show.
        const char* pszNamed;
    };
    const Case cases[] = {
        // Hidden by a plain listing; the listing of hidden names shows the links.
        {".hl/c.txt", "deleted", ERR_LINK_IN_DESTINATION, "'%s.hl' is a link inside the destination folder"},
        {".hl/new.txt", "written", ERR_LINK_IN_DESTINATION, "'%s.hl' is a link inside the destination folder"},
        {".hl/c.txt", "read", ERR_LINK_IN_DESTINATION, "'%s.hl' is a link inside the destination folder"},
        {".hf.txt", "read", ERR_LINK_IN_DESTINATION, "it is a link inside the destination folder"},
        {".hf.txt", "deleted", ERR_LINK_IN_DESTINATION, "it is a link inside the destination folder"},
        // In a folder listed as empty: as far as the listing shows, nothing is there to read or
        // delete, and a folder the server enters although it is not listed is not written into.
        {"locked/l/c.txt", "deleted", ERR_MISSING, "'%slocked/l' is not in the server's listing of its folder"},
        {"locked/l/c.txt", "read", ERR_MISSING, "'%slocked/l' is not in the server's listing of its folder"},
        {"locked/f.txt", "read", ERR_MISSING, "it is not in the server's listing of its folder"},
        {"locked/f.txt", "deleted", ERR_MISSING, "it is not in the server's listing of its folder"},
        {"locked/l/new.txt", "written", ERR_LINK_IN_DESTINATION, "'%slocked/' on its way could not be looked at"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszWhat) + " " + c.pszPath);
        const std::string strPath = m_host.strFolder + c.pszPath;
        CRecordingLog log;
        CTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(&log, m_host));
        ErrorID nResult = ERR_OK;
        if (std::string(c.pszWhat) == "deleted")
            nResult = engine.DeleteFile(strPath);
        else if (std::string(c.pszWhat) == "written")
            nResult = engine.UploadFile(nullptr, m_local / "canary.txt", strPath);
        else
            nResult = engine.DownloadFile(nullptr, m_local / "restored.txt", strPath);
        engine.Close();
        EXPECT_EQ(c.nExpected, nResult);
        char szNamed[512];
        snprintf(szNamed, sizeof(szNamed), c.pszNamed, m_host.strFolder.c_str());
        EXPECT_TRUE(log.Contains("'" + strPath + "' was not " + c.pszWhat + ": " + szNamed)) << log.All();
        ExpectOutsideUntouched();
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_local / "restored.txt").c_str()));
    }
}

TEST_F(FtpUnlistedNames, NamesBeginningWithADotAreStoredReadAndDeleted)
{
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, m_host));
    ASSERT_TRUE(WriteWholeFile(m_local / "new.txt", "a new copy"));
    EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, m_local / "new.txt", m_host.strFolder + ".real/.new/new.txt"));
    EXPECT_EQ("a new copy", ReadWholeFile(m_strLocalView + "dest\\.real\\.new\\new.txt"));
    EXPECT_EQ(ERR_OK, engine.DownloadFile(nullptr, m_local / "keep.txt", m_host.strFolder + ".real/keep.txt"));
    EXPECT_EQ(CANARY, ReadWholeFile(m_local / "keep.txt"));
    CFTPListing::FileInfo info;
    EXPECT_EQ(ERR_OK, engine.GetFileInfo(m_host.strFolder + ".dotfile.txt", info));
    EXPECT_EQ(sizeof(CANARY) - 1, info.nSize);
    EXPECT_EQ(ERR_OK, engine.DeleteFile(m_host.strFolder + ".dotfile.txt"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_strLocalView + "dest\\.dotfile.txt").c_str()));
    engine.Close();
}
