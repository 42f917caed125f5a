// Links below a local destination folder, made with the real file system (Linux links under
// wine): the folder's listing tells them apart, and the transfer engine reads, writes, makes and
// deletes nothing through them, naming the link in its log, also when a folder became a link
// after the engine had used it. The destination folder itself may be a link.

#include "foundation/PathUtils.h"
#include "transfer/TransferEngine.h"
#include "tests/support/FileSystemLink.h"
#include "tests/support/FileContents.h"
#include "tests/support/FolderContents.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace
{
const char CANARY[] = "beside the destination";

// dest\ with a plain folder, a link to the folder outside\ and a link to a file in it.
class LocalDestinationLinks : public ::testing::Test
{
protected:
    LocalDestinationLinks() : m_scratch("destlinks") {}

    void SetUp() override
    {
        m_scratch.File("outside\\c.txt", CANARY);
        m_scratch.File("outside\\inner\\d.txt", CANARY);
        m_scratch.File("dest\\plain\\p.txt", "the set's copy");
        m_scratch.File("source.txt", "a new copy");
        ASSERT_TRUE(MakeFileSystemLink(m_scratch.Path("dest\\sub"), "../outside"));
        ASSERT_TRUE(MakeFileSystemLink(m_scratch.Path("dest\\plain\\f.txt"), "../../outside/c.txt"));
        m_outside = ListFilesBelow(m_scratch.Path("outside\\"));
    }
    void TearDown() override { EXPECT_TRUE(RemoveTreeKeepingLinkTargets(m_scratch.Path())); }

    HostInfo Destination(const std::string& strFolder)
    {
        HostInfo host;
        host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        host.strFolder = m_scratch.Path(strFolder);
        return host;
    }

    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(m_outside, ListFilesBelow(m_scratch.Path("outside\\")));
        EXPECT_EQ(CANARY, ReadWholeFile(m_scratch.Path("outside\\c.txt")));
        EXPECT_EQ(CANARY, ReadWholeFile(m_scratch.Path("outside\\inner\\d.txt")));
    }

    CTestTempFolder m_scratch;
    std::set<std::string> m_outside;
};
// One line refuses the path and names the link it would go through: the link's own path, or "it"
// when the path is the link itself.
bool NamesTheLink(CRecordingLog& log, const std::string& strPath, const std::string& strLink,
                  const std::string& strFolder)
{
    const std::string strNamed = RemovePathSeparator(strPath) == strLink ? "it" : "'" + strLink + "'";
    const std::string strReason = ": " + strNamed + " is a link inside the destination folder '" + strFolder + "'";
    for (const CRecordingLog::Line& line : log.Lines())
        if (line.strText.find(strReason) != std::string::npos &&
            (line.strText.rfind("'" + strPath + "' was not ", 0) == 0 ||
             line.strText.rfind("'" + RemovePathSeparator(strPath) + "' was not ", 0) == 0))
            return true;
    return false;
}

} // namespace

TEST_F(LocalDestinationLinks, ListingTellsLinksFromFolders)
{
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Destination("dest\\")));
    CFTPListing listing;
    ASSERT_EQ(ERR_OK, engine.GetList(m_scratch.Path("dest\\"), listing));
    ASSERT_EQ(2u, listing.lstFolders.size());
    for (const CFTPListing::FileInfo& entry : listing.lstFolders)
        EXPECT_EQ(entry.strName == "sub" ? CFTPListing::TypeLink : CFTPListing::TypeFolder, entry.nType)
            << entry.strName;
}

TEST_F(LocalDestinationLinks, NothingIsWrittenMadeOrDeletedThroughALink)
{
    struct Case
    {
        const char* pszWhat;
        const char* pszPath;   // below the destination folder
        const char* pszLink;
        std::function<ErrorID(CTransferEngine&, const std::string&)> call;
    };
    const auto upload = [&](CTransferEngine& engine, const std::string& strPath) {
        return engine.UploadFile(nullptr, m_scratch.Path("source.txt"), strPath);
    };
    const auto deleteFile = [](CTransferEngine& engine, const std::string& strPath) { return engine.DeleteFile(strPath); };
    const auto deleteFolder = [](CTransferEngine& engine, const std::string& strPath) {
        return engine.DeleteFolder(strPath);
    };
    const Case cases[] = {
        {"upload into a folder link", "sub\\c.txt", "sub", upload},
        {"upload that makes folders below a link", "sub\\new\\deeper\\e.txt", "sub", upload},
        {"upload onto a file link", "plain\\f.txt", "plain\\f.txt", upload},
        {"file deleted through a folder link", "sub\\c.txt", "sub", deleteFile},
        {"file deleted through a folder link, deeper", "sub\\inner\\d.txt", "sub", deleteFile},
        {"file link deleted", "plain\\f.txt", "plain\\f.txt", deleteFile},
        {"folder link deleted", "sub\\", "sub", deleteFolder},
        {"folder deleted below a link", "sub\\inner\\", "sub", deleteFolder},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CRecordingLog log;
        CTransferEngine engine;
        const HostInfo host = Destination("dest\\");
        ASSERT_EQ(ERR_OK, engine.Create(&log, host));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, c.call(engine, host.strFolder + c.pszPath));
        EXPECT_TRUE(NamesTheLink(log, host.strFolder + c.pszPath, host.strFolder + c.pszLink, host.strFolder))
            << log.All();
        engine.Close();
        ExpectOutsideUntouched();
        EXPECT_FALSE(IsFolder(m_scratch.Path("outside\\new")));
    }
    EXPECT_TRUE(IsFileSystemLink(m_scratch.Path("dest\\sub")));
    EXPECT_TRUE(IsFileSystemLink(m_scratch.Path("dest\\plain\\f.txt")));
}

// The user may choose a link as the destination folder: only what lies below it counts, and plain
// paths below a destination work as ever.
TEST_F(LocalDestinationLinks, DestinationThatIsALinkAndPlainPathsWork)
{
    for (const char* pszFolder : {"dest\\sub\\", "dest\\"})
    {
        SCOPED_TRACE(pszFolder);
        CRecordingLog log;
        CTransferEngine engine;
        const HostInfo host = Destination(pszFolder);
        ASSERT_EQ(ERR_OK, engine.Create(&log, host));
        EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "set\\a\\b.txt"));
        EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "set\\a\\b.txt"));
        EXPECT_EQ(ERR_OK, engine.DeleteFile(host.strFolder + "set\\a\\b.txt"));
        EXPECT_EQ(ERR_OK, engine.DeleteFolder(host.strFolder + "set\\a\\"));
        EXPECT_EQ(ERR_OK, engine.DeleteFolder(host.strFolder + "set\\"));
        EXPECT_FALSE(log.Contains("link")) << log.All();
        engine.Close();
    }
    EXPECT_EQ(ERR_OK, [&] {
        CTransferEngine engine;
        engine.Create(nullptr, Destination("dest\\"));
        return engine.DeleteFile(m_scratch.Path("dest\\plain\\p.txt"));
    }());
    ExpectOutsideUntouched();
}

// A restore, a verification and the settings copy's download read through the same calls: none of
// them reads what a link below the destination folder leads to, whether the restored file is new
// or replaces one that is there (which stays as it was).
TEST_F(LocalDestinationLinks, NothingIsReadThroughALink)
{
    struct Case
    {
        const char* pszWhat;
        const char* pszPath;   // below the destination folder
        const char* pszLink;
    };
    const Case cases[] = {
        {"file below a folder link", "sub\\c.txt", "sub"},
        {"file below a folder link, deeper", "sub\\inner\\d.txt", "sub"},
        {"file link", "plain\\f.txt", "plain\\f.txt"},
    };
    m_scratch.File("restored\\kept\\copy.txt", "the user's file");
    const std::string strReplaced = m_scratch.Path("restored\\kept\\copy.txt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        CRecordingLog log;
        CTransferEngine engine;
        const HostInfo host = Destination("dest\\");
        ASSERT_EQ(ERR_OK, engine.Create(&log, host));
        const std::string strRestored = m_scratch.Path("restored\\copy.txt");
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.DownloadFile(nullptr, strRestored, host.strFolder + c.pszPath));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(strRestored.c_str()));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.DownloadFile(nullptr, strReplaced, host.strFolder + c.pszPath));
        EXPECT_EQ("the user's file", ReadWholeFile(strReplaced));
        EXPECT_EQ(1, CountFiles(m_scratch.Path("restored\\kept\\"))) << "a temporary copy was left";
        CFTPListing::FileInfo info;
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.GetFileInfo(host.strFolder + c.pszPath, info));
        EXPECT_TRUE(log.Contains("'" + host.strFolder + c.pszPath + "' was not read: ")) << log.All();
        EXPECT_TRUE(log.Contains(" is a link inside the destination folder '" + host.strFolder + "'")) << log.All();
        engine.Close();
    }
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Destination("dest\\")));
    EXPECT_EQ(ERR_OK,
              engine.DownloadFile(nullptr, m_scratch.Path("restored\\p.txt"), m_scratch.Path("dest\\plain\\p.txt")));
    EXPECT_EQ("the set's copy", ReadWholeFile(m_scratch.Path("restored\\p.txt")));
    engine.Close();
    ExpectOutsideUntouched();
}

// A folder that the engine wrote into a moment ago is replaced by a link while the same
// connection goes on, as during a long backup: the next upload into it, and a deletion in it, are
// refused all the same.
TEST_F(LocalDestinationLinks, AFolderThatBecomesALinkDuringAConnectionIsRefused)
{
    CRecordingLog log;
    CTransferEngine engine;
    const HostInfo host = Destination("dest\\");
    ASSERT_EQ(ERR_OK, engine.Create(&log, host));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "set\\a.txt"));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "set\\deeper\\b.txt"));
    ASSERT_TRUE(RemoveTreeKeepingLinkTargets(m_scratch.Path("dest\\set\\")));
    ASSERT_TRUE(MakeFileSystemLink(m_scratch.Path("dest\\set"), "../outside"));

    EXPECT_EQ(ERR_LINK_IN_DESTINATION,
              engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "set\\new.txt"));
    EXPECT_EQ(ERR_LINK_IN_DESTINATION,
              engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "set\\deeper\\b.txt"));
    EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.DeleteFile(host.strFolder + "set\\c.txt"));
    EXPECT_TRUE(log.Contains("'" + host.strFolder + "set' is a link inside the destination folder")) << log.All();
    engine.Close();
    ExpectOutsideUntouched();
    EXPECT_FALSE(IsFolder(m_scratch.Path("outside\\deeper")));
}

// Links that are there when the run starts, met after the run has used the folders beside them:
// a read, a write and a deletion through them are refused as in a run's first step.
TEST_F(LocalDestinationLinks, ALinkPresentWhenTheRunStartsIsRefusedThroughoutTheRun)
{
    CRecordingLog log;
    CTransferEngine engine;
    const HostInfo host = Destination("dest\\");
    ASSERT_EQ(ERR_OK, engine.Create(&log, host));
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, m_scratch.Path("source.txt"), host.strFolder + "plain\\q.txt"));
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, m_scratch.Path("restored\\p.txt"), host.strFolder + "plain\\p.txt"));
    for (const char* pszPath : {"sub\\c.txt", "plain\\f.txt"})
    {
        SCOPED_TRACE(pszPath);
        const std::string strPath = host.strFolder + pszPath;
        CFTPListing::FileInfo info;
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.DownloadFile(nullptr, m_scratch.Path("restored\\c.txt"), strPath));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.GetFileInfo(strPath, info));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.UploadFile(nullptr, m_scratch.Path("source.txt"), strPath));
        EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.DeleteFile(strPath));
    }
    EXPECT_EQ(ERR_LINK_IN_DESTINATION, engine.DeleteFolder(host.strFolder + "sub\\"));
    engine.Close();
    ExpectOutsideUntouched();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_scratch.Path("restored\\c.txt").c_str()));
}
