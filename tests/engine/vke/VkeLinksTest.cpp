// Backups and restores through the real "vke.exe" with a destination that holds links below its
// folder: a backed-up folder replaced by a link to a folder of the user's beside the destination,
// a link named like an old time-stamped version, links inside an old version, and a stored copy
// replaced by a link to a file of the user's. In a local folder,
// on vsftpd and on OpenSSH's SFTP server alike, whatever the set then does (zip turned on, a
// source dropped, old versions removed) leaves what the links lead to as it was: nothing deleted
// or written there, the link itself left, named in the log, and the backup ends with errors.

#include <winsock2.h>

#include "VkeFirstStart.h"
#include "VkeOperations.h"
#include "foundation/PathUtils.h"
#include "transfer/TransferEngine.h"
#include "tests/support/FileSystemLink.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace VkeTest;

namespace VkeLinkKinds
{
enum DestinationKind
{
    LOCAL_FOLDER,
    FTP_PLAIN,
    SFTP,
};

inline void PrintTo(DestinationKind kind, std::ostream* pOut)
{
    *pOut << (kind == LOCAL_FOLDER ? "local folder" : kind == FTP_PLAIN ? "FTP" : "SFTP");
}
} // namespace VkeLinkKinds

using namespace VkeLinkKinds;

namespace
{

const char CANARY[] = "The user's own file, beside the destination.\r\n";

// One case's folder at the destination's place: the destination "dest" and the user's folders
// beside it, as the server names them and as this program sees them.
struct Place
{
    HostInfo host;             // its folder: the case's folder, with its closing separator
    std::string strLocalView;  // the same folder here, ending with "\"

    HostInfo Destination() const
    {
        HostInfo destination = host;
        destination.strFolder = host.strFolder + "dest" + host.GetPathSeparator();
        return destination;
    }
    // The destination's own name of a path below the case's folder (written with "\").
    std::string Named(const std::string& strRelative) const
    {
        return host.RemovePathSeparator(host.strFolder + strRelative);
    }
};

// "../" once for each folder between the case's folder and the link.
std::string RelativeTarget(const std::string& strLinkRelative, const std::string& strTarget)
{
    std::string strUp;
    for (char c : strLinkRelative)
        if (c == '\\')
            strUp += "../";
    return strUp + strTarget;
}

// The count that the last line of the log holding "<before><count><after>" gives; 0 when no line
// gives one.
int CountInLog(const std::string& strLog, const std::string& strBefore, const std::string& strAfter)
{
    int nCount = 0;
    for (size_t nAt = strLog.find(strBefore); nAt != std::string::npos; nAt = strLog.find(strBefore, nAt + 1))
    {
        const size_t nDigits = nAt + strBefore.size();
        size_t nEnd = nDigits;
        while (nEnd < strLog.size() && strLog[nEnd] >= '0' && strLog[nEnd] <= '9')
            ++nEnd;
        if (nEnd > nDigits && strLog.compare(nEnd, strAfter.size(), strAfter) == 0)
            nCount = std::atoi(strLog.substr(nDigits, nEnd - nDigits).c_str());
    }
    return nCount;
}

} // namespace

class VkeLinks : public CFirstStartTest, public ::testing::WithParamInterface<DestinationKind>
{
protected:
    VkeLinks() : CFirstStartTest("vkelinks") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_place = MakePlace(GetParam());
        ASSERT_TRUE(m_engine.Start());
        ASSERT_EQ(ERR_OK, m_client.Connect());
    }
    void TearDown() override
    {
        if (FindEngineWindow() != nullptr)
        {
            EXPECT_TRUE(RunVkStop());
        }
        EXPECT_EQ(0u, m_engine.WaitForEnd());
        CFirstStartTest::TearDown();
        // The links go without following them; then the rest of the case.
        EXPECT_TRUE(RemoveTreeKeepingLinkTargets(m_place.strLocalView));
    }

    Place MakePlace(DestinationKind kind)
    {
        const std::string strName =
            "vkelinks-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        Place place;
        if (kind == LOCAL_FOLDER)
        {
            place.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
            place.host.strFolder = m_scratch.Path(strName + "\\");
            place.strLocalView = place.host.strFolder;
        }
        else if (kind == FTP_PLAIN)
        {
            place.host = vsftpd::Host(vsftpd::Plain);
            place.host.strFolder = "/" + strName + "/";
            place.strLocalView = vsftpd::HomeFolder() + "\\" + strName + "\\";
        }
        else
        {
            place.host.nProtocol = HostInfo::PROTOCOL_SFTP;
            place.host.strHost = "127.0.0.1";
            place.host.nPort = (int32_t)sshd::Port();
            place.host.strUser = sshd::User();
            place.host.strPassword = sshd::Password();
            place.host.strFolder = sshd::ServerDataFolder() + "/" + strName + "/";
            place.strLocalView = sshd::LocalPath(place.host.strFolder);
        }
        return place;
    }

    // Files at the case's folder, written as the server's own user would write them (so that
    // the server may delete them as it would the user's files), by relative path and content.
    void PutFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The test's own connection to a server needs Winsock, as the engine's does.
        WSADATA wsa;
        ASSERT_EQ(0, ::WSAStartup(MAKEWORD(2, 2), &wsa));
        CTransferEngine engine;
        ASSERT_EQ(ERR_OK, engine.Create(nullptr, m_place.host));
        for (const auto& file : files)
        {
            const std::string strLocal = m_scratch.Path("upload.tmp");
            ASSERT_TRUE(WriteWholeFile(strLocal, file.second));
            ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, strLocal, m_place.Named(file.first))) << file.first;
        }
        engine.Close();
        ::WSACleanup();
    }

    // strLink (below the case's folder) becomes a link to strTarget (below it as well).
    void MakeLink(const std::string& strLink, const std::string& strTarget)
    {
        ASSERT_TRUE(MakeFileSystemLink(m_place.strLocalView + strLink, RelativeTarget(strLink, strTarget))) << strLink;
    }

    // A folder that a backup wrote, replaced by a link to the user's folder "outside".
    void ReplaceByLink(const std::string& strFolder)
    {
        ASSERT_TRUE(RemoveTreeKeepingLinkTargets(m_place.strLocalView + strFolder + "\\"));
        MakeLink(strFolder, "outside");
    }

    // The path of the file below the destination folder, with "\".
    std::string FindBelowDestination(const std::string& strName)
    {
        for (const std::string& strFile : ListFilesBelow(m_place.strLocalView + "dest\\"))
            if (GetFileNamePart(strFile) == strName)
                return strFile;
        ADD_FAILURE() << strName << " was not backed up";
        return strName;
    }

    void SendSet(const CStaticProperties& props)
    {
        ASSERT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::SetPropertiesNoCleanup, props));
    }
    void ChangeSet(const CStaticProperties& props)
    {
        ASSERT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::SetProperties, props));
    }
    int Backup()
    {
        EXPECT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::StartBackup, CBackupFilter()));
        return WaitForEndOf(m_client, "Backup");
    }

    // A line of the log names the path as a link.
    void ExpectNamedAsLink(const std::string& strRelative)
    {
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        const std::string strName = "'" + m_place.Named(strRelative) + "'";
        bool bNamed = false;
        for (size_t nStart = 0; nStart < strLog.size() && !bNamed;)
        {
            const size_t nEnd = std::min(strLog.find('\n', nStart), strLog.size());
            const std::string strLine = strLog.substr(nStart, nEnd - nStart);
            bNamed = strLine.find(strName) != std::string::npos &&
                     strLine.find(" a link inside the destination folder") != std::string::npos;
            nStart = nEnd + 1;
        }
        EXPECT_TRUE(bNamed) << strName << " is not named as a link in the log:\n" << strLog;
    }

    // The backup's count of errors is the files it could not store, and a refresh after it finds
    // those files in error, no more and no fewer: both tell the user the same number.
    void ExpectBackupAndRefreshCountAlike(int nFailedFiles)
    {
        const std::string strBackupLog = ReadWholeFile(GetLogFilePath());
        ASSERT_EQ(ERR_OK, StartWhenIdle(m_client, KernelCommand::Refresh, CBackupFilter()));
        EXPECT_EQ(nFailedFiles > 0 ? 7 : 6, WaitForEndOf(m_client, "Refresh")) << m_client.Status().strStatus;
        const std::string strRefreshLog = ReadWholeFile(GetLogFilePath()).substr(strBackupLog.size());
        EXPECT_EQ(nFailedFiles, CountInLog(strBackupLog, "Backup finished with ", " errors.")) << strBackupLog;
        EXPECT_EQ(nFailedFiles, CountInLog(strRefreshLog, "\"", " errors found.")) << strRefreshLog;
    }

    // The link is still there, as a link.
    void ExpectLinkKept(const std::string& strRelative)
    {
        EXPECT_TRUE(IsFileSystemLink(m_place.strLocalView + strRelative)) << strRelative << " is gone";
    }

    // Backs up the set, then replaces the stored folder that holds strFile by a link to the user's
    // folder "outside" beside the destination, which holds the files given (by relative path and
    // content); strFolder is the linked folder's path below the place.
    void BackUpAndLinkTheFolderOf(const CStaticProperties& props, const std::string& strFile,
                                  const std::vector<std::pair<std::string, std::string>>& outside,
                                  std::string& strFolder)
    {
        SendSet(props);
        ASSERT_EQ(6, Backup()) << m_client.Status().strStatus;
        strFolder = "dest\\" + RemovePathSeparator(GetFolderPart(FindBelowDestination(strFile)));
        ASSERT_NO_FATAL_FAILURE(PutFiles(outside));
        ASSERT_NO_FATAL_FAILURE(ReplaceByLink(strFolder));
    }

    // Backs up data\src\y.txt and z.txt, then replaces the stored copy of y.txt by a link to the
    // user's file beside the destination; strStored is that copy's path below the place.
    void StoreTwoFilesAndLinkOne(std::string& strStored)
    {
        m_scratch.File("data\\src\\y.txt", "the set's y.txt");
        m_scratch.File("data\\src\\z.txt", "the set's z.txt");
        SendSet(MakeSet(0, {"data"}));
        ASSERT_EQ(6, Backup()) << m_client.Status().strStatus;

        PutFiles({{"outside\\secret.txt", CANARY}});
        strStored = "dest\\" + FindBelowDestination("y.txt");
        ASSERT_TRUE(::DeleteFileA((m_place.strLocalView + strStored).c_str()));
        MakeLink(strStored, "outside/secret.txt");
    }

    CStaticProperties MakeSet(int32_t nOptions, const std::vector<std::string>& roots)
    {
        CStaticProperties props;
        props.host = m_place.Destination();
        props.config.nOptions = nOptions;
        for (const std::string& strRoot : roots)
            EXPECT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path(strRoot + "\\"), false));
        return props;
    }

    Place m_place;
    CEngine m_engine;
    CClient m_client;
};

// Zip turned on: the clean-up of the plain copies and the archives that the next backup writes
// both meet the folder that became a link.
TEST_P(VkeLinks, ZipTurnedOnNeitherDeletesNorWritesThroughAFolderLink)
{
    m_scratch.File("data\\top.txt", "top");
    m_scratch.File("data\\sub\\c.txt", "the set's c.txt");
    m_scratch.File("data\\sub\\deeper\\e.txt", "the set's e.txt");
    CStaticProperties props = MakeSet(0, {"data"});
    std::string strSub;
    ASSERT_NO_FATAL_FAILURE(
        BackUpAndLinkTheFolderOf(props, "c.txt", {{"outside\\c.txt", CANARY}, {"outside\\note.txt", CANARY}}, strSub));
    const FileTree outside = ReadTree(m_place.strLocalView + "outside\\");

    props.config.nOptions |= BACKUP_ZIP_FILES;
    ChangeSet(props);
    EXPECT_EQ(7, Backup()) << m_client.Status().strStatus;

    ExpectSameTree(outside, ReadTree(m_place.strLocalView + "outside\\"));
    ExpectLinkKept(strSub);
    ExpectNamedAsLink(strSub);
    // c.txt and e.txt: neither their old copies went nor their archives came.
    ExpectBackupAndRefreshCountAlike(2);
}

// A dropped source: its copies go at once, and the link in their place stays with what it leads
// to.
TEST_P(VkeLinks, DroppedSourceCleanUpDeletesNothingThroughAFolderLink)
{
    m_scratch.File("data\\top.txt", "top");
    m_scratch.File("data2\\sub\\d.txt", "the set's d.txt");
    CStaticProperties props = MakeSet(0, {"data", "data2"});
    std::string strSub;
    ASSERT_NO_FATAL_FAILURE(BackUpAndLinkTheFolderOf(props, "d.txt", {{"outside\\d.txt", CANARY}}, strSub));
    const FileTree outside = ReadTree(m_place.strLocalView + "outside\\");

    ASSERT_EQ(ERR_OK, props.source.RemoveRoot(m_scratch.Path("data2\\")));
    ChangeSet(props);
    EXPECT_EQ(7, Backup()) << m_client.Status().strStatus;

    ExpectSameTree(outside, ReadTree(m_place.strLocalView + "outside\\"));
    ExpectLinkKept(strSub);
    ExpectNamedAsLink(strSub);
    // Only deletions failed: every file of the set is stored.
    ExpectBackupAndRefreshCountAlike(0);
}

// Old versions removed: a link named like one is no version, and links inside an old version
// (to a folder, to a file) are never emptied; the rest of that version goes. An old version is
// one that holds the set's own settings copy: the set's first backup leaves the folder alone, and
// once the copy is there, the next backup removes it.
TEST_P(VkeLinks, OldVersionsRemovedLeaveLinksAndWhatTheyLeadTo)
{
    m_scratch.File("data\\top.txt", "top");
    PutFiles({{"outside\\a.txt", CANARY},
              {"outside\\inner\\b.txt", CANARY},
              {"outside2\\c.txt", CANARY},
              {"outside2\\f.txt", CANARY},
              {"dest\\2001-01-02\\old.txt", "an old version's copy"}});
    MakeLink("dest\\2001-01-01", "outside");
    MakeLink("dest\\2001-01-02\\sub", "outside2");
    MakeLink("dest\\2001-01-02\\f.txt", "outside2/f.txt");
    const FileTree outside = ReadTree(m_place.strLocalView + "outside\\");
    const FileTree outside2 = ReadTree(m_place.strLocalView + "outside2\\");

    CStaticProperties props = MakeSet(BACKUP_TIME_STAMPED, {"data"});
    props.config.timeStamp.nKeep = 1;
    SendSet(props);
    EXPECT_EQ(7, Backup()) << m_client.Status().strStatus;
    ExpectLinkKept("dest\\2001-01-01");
    ExpectNamedAsLink("dest\\2001-01-01");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES,
              ::GetFileAttributesA((m_place.strLocalView + "dest\\2001-01-02\\old.txt").c_str()))
        << "a folder without the set's settings copy was taken for its version";
    PutFiles({{"dest\\2001-01-02\\" + std::string(GetDataFileName()),
               ReadWholeFile(m_place.strLocalView + "dest\\" + FindBelowDestination(GetDataFileName()))}});
    // A backup without changes does nothing at all: the clean-up comes with a change.
    m_scratch.File("data\\top.txt", "top, changed");
    EXPECT_EQ(7, Backup()) << m_client.Status().strStatus;

    ExpectSameTree(outside, ReadTree(m_place.strLocalView + "outside\\"));
    ExpectSameTree(outside2, ReadTree(m_place.strLocalView + "outside2\\"));
    ExpectLinkKept("dest\\2001-01-01");
    for (const char* pszLink : {"dest\\2001-01-02\\sub", "dest\\2001-01-02\\f.txt"})
    {
        ExpectLinkKept(pszLink);
        ExpectNamedAsLink(pszLink);
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              ::GetFileAttributesA((m_place.strLocalView + "dest\\2001-01-02\\old.txt").c_str()));
    // The refused deletions are the run's errors, no file of the set.
    ExpectBackupAndRefreshCountAlike(0);
}

// A stored copy replaced by a link to the user's file beside the destination: the restore reads
// nothing through it. That file is named in the log as not restored, with the link as the reason,
// the other files come back, and the restore ends with errors.
TEST_P(VkeLinks, ARestoreReadsNothingThroughAFileLink)
{
    std::string strStored;
    ASSERT_NO_FATAL_FAILURE(StoreTwoFilesAndLinkOne(strStored));

    StartRestoreOfTheRoot(m_client, m_scratch.Path("restored\\"), "");
    EXPECT_EQ(7, WaitForEndOf(m_client, "Restore")) << m_client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_EQ(std::string::npos, strLog.find("Restore finished with no errors")) << strLog;
    ExpectNamedAsLink(strStored);
    EXPECT_NE(std::string::npos, strLog.find("Failed to restore file: ")) << strLog;
    const std::set<std::string> restored = ListFilesBelow(m_scratch.Path("restored\\"));
    EXPECT_EQ(std::set<std::string>{"data\\src\\z.txt"}, restored);
    ExpectLinkKept(strStored);
    EXPECT_EQ(CANARY, ReadWholeFile(m_place.strLocalView + "outside\\secret.txt"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, VkeLinks, ::testing::Values(LOCAL_FOLDER, FTP_PLAIN, SFTP));

// A folder at the destination that the server's account may pass through but not read, holding a
// link to the user's folder or file beside the destination. SFTP refuses to list such a folder;
// an FTP server lists it as empty, with a success reply, so its listing shows no link. Nothing
// that the listing does not show is read or deleted through it, and no folder of it is written
// into: what the links lead to stays as it was.
class VkeUnlistedFolders : public VkeLinks
{
protected:
    // The folder (below the case's folder) gets the Linux mode; true once the server's own
    // listing of it shows strName, or no longer does.
    bool SetFolderMode(const std::string& strFolder, const char* pszMode, const std::string& strName, bool bShown)
    {
        const std::string strUnix = FileSystemLinkDetail::UnixPath(m_place.strLocalView + strFolder);
        if (strUnix.empty() || strUnix.find('"') != std::string::npos)
            return false;
        return FileSystemLinkDetail::RunAndWaitFor("/bin/chmod " + std::string(pszMode) + " \"" + strUnix + "\"",
                                                   [&] { return IsListedByServer(strFolder, strName) == bShown; });
    }
    // Passed through, never read.
    void LockFolder(const std::string& strFolder, const std::string& strInside)
    {
        ASSERT_TRUE(IsListedByServer(strFolder, strInside)) << strFolder;
        ASSERT_TRUE(SetFolderMode(strFolder, "311", strInside, false)) << strFolder;
    }

    bool IsListedByServer(const std::string& strFolder, const std::string& strName)
    {
        WSADATA wsa;
        if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            return false;
        bool bListed = false;
        {
            CTransferEngine engine;
            CFTPListing listing;
            if (engine.Create(nullptr, m_place.host) == ERR_OK &&
                engine.GetList(m_place.host.AppendPathSeparator(m_place.Named(strFolder)), listing) == ERR_OK)
                for (const auto* pList : {&listing.lstFiles, &listing.lstFolders})
                    for (const CFTPListing::FileInfo& entry : *pList)
                        bListed = bListed || entry.strName == strName;
            engine.Close();
        }
        ::WSACleanup();
        return bListed;
    }
};

// A stored copy replaced by a link to the user's file, in a folder the server cannot list: the
// restore reads nothing there, names the files as not restored and ends with errors.
TEST_P(VkeUnlistedFolders, ARestoreReadsNothingThroughALinkItCannotSee)
{
    std::string strStored;
    ASSERT_NO_FATAL_FAILURE(StoreTwoFilesAndLinkOne(strStored));
    LockFolder(GetFolderPart(strStored), "z.txt");

    StartRestoreOfTheRoot(m_client, m_scratch.Path("restored\\"), "");
    EXPECT_EQ(7, WaitForEndOf(m_client, "Restore")) << m_client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_EQ(std::string::npos, strLog.find("Restore finished with no errors")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Failed to restore file: ")) << strLog;
    EXPECT_EQ(std::set<std::string>{}, ListFilesBelow(m_scratch.Path("restored\\")));
    ExpectLinkKept(strStored);
    EXPECT_EQ(CANARY, ReadWholeFile(m_place.strLocalView + "outside\\secret.txt"));
}

// A dropped source whose folder became a link inside a folder the server cannot list: its copies
// go, and nothing is deleted through the link.
TEST_P(VkeUnlistedFolders, DroppedSourceCleanUpDeletesNothingThroughALinkItCannotSee)
{
    m_scratch.File("data\\top.txt", "top");
    m_scratch.File("data2\\sub\\d.txt", "the set's d.txt");
    CStaticProperties props = MakeSet(0, {"data", "data2"});
    std::string strSub;
    ASSERT_NO_FATAL_FAILURE(BackUpAndLinkTheFolderOf(props, "d.txt", {{"outside\\d.txt", CANARY}}, strSub));
    LockFolder(GetFolderPart(strSub), GetFileNamePart(strSub));
    const FileTree outside = ReadTree(m_place.strLocalView + "outside\\");

    ASSERT_EQ(ERR_OK, props.source.RemoveRoot(m_scratch.Path("data2\\")));
    ChangeSet(props);
    EXPECT_EQ(7, Backup()) << m_client.Status().strStatus;

    ExpectSameTree(outside, ReadTree(m_place.strLocalView + "outside\\"));
    ExpectLinkKept(strSub);
}

// A backed-up folder that became a link inside a folder the server cannot list: a new file of
// that folder is not written through it, and the backup ends with errors.
TEST_P(VkeUnlistedFolders, ANewFileIsNotWrittenThroughALinkItCannotSee)
{
    m_scratch.File("data\\src\\y.txt", "the set's y.txt");
    std::string strSrc;
    ASSERT_NO_FATAL_FAILURE(
        BackUpAndLinkTheFolderOf(MakeSet(0, {"data"}), "y.txt", {{"outside\\note.txt", CANARY}}, strSrc));
    LockFolder(GetFolderPart(strSrc), GetFileNamePart(strSrc));
    const FileTree outside = ReadTree(m_place.strLocalView + "outside\\");

    m_scratch.File("data\\src\\new.txt", "the set's new file");
    EXPECT_EQ(7, Backup()) << m_client.Status().strStatus;

    ExpectSameTree(outside, ReadTree(m_place.strLocalView + "outside\\"));
    ExpectLinkKept(strSrc);
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_NE(std::string::npos, strLog.find("' on its way could not be looked at for links")) << strLog;
}

INSTANTIATE_TEST_SUITE_P(Servers, VkeUnlistedFolders, ::testing::Values(FTP_PLAIN, SFTP));
