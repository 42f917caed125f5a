// The clean-up of items dropped from the set, against a folder destination: what is deleted
// there, and the records of files that stay but lost the archive they were stored in.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/CleanupOperation.h"
#include "foundation/AppPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct CCleanedSet
{
    explicit CCleanedSet(int32_t nOptions) : origin("cleanfrom"), remote("cleanremote")
    {
        origin.File("Docs\\a.txt", "alpha");
        origin.File("Docs\\b.txt", "beta");
        origin.File("Docs\\Old\\c.txt", "gamma");
        origin.File("Docs\\Old\\d.txt", "delta");
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = remote.Path();
        item.props.config.nOptions = nOptions;
        item.props.config.strPassword = "pw";
        EXPECT_EQ(ERR_OK, item.props.source.AddRoot(origin / "Docs", false));
        StoreBackup(item);
        // The copy of the settings that every backup leaves, which proves the place the set's.
        item.strIdentity = "0123456789abcdef0123456789abcdef";
        EXPECT_EQ(ERR_OK, SaveSettingsFile(remote / GetDataFileName(), item));
    }

    // Runs the clean-up of a selection without the given paths (a folder ends with "\").
    ErrorID DropAndClean(const std::vector<std::string>& lstDropped)
    {
        CBackupSource newSource = item.props.source;
        for (const std::string& strPath : lstDropped)
            EXPECT_EQ(ERR_OK, newSource.Include(origin / strPath, false, true));
        IDelayedAction* pAction = nullptr;
        EXPECT_EQ(ERR_OK, CreateCleanupOperation(item, &newSource, pAction));
        item.props.source = newSource;
        const ErrorID nResult = pAction->Execute(&log);
        delete pAction;
        return nResult;
    }

    const CFileInfo* Record(const std::string& strRelative) { return item.fileInfo.Find(origin / strRelative); }

    CTestTempFolder origin;
    CTestTempFolder remote;
    CBackupItem item;
    CRecordingLog log;
};

void ExpectStoredAgainNextTime(const CFileInfo* pRecord)
{
    ASSERT_NE(nullptr, pRecord);
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, pRecord->nState);
    EXPECT_EQ("", pRecord->strRemotePath);
    EXPECT_EQ(0, pRecord->nBackupCount);
}
} // namespace

TEST(CleanupOperation, DroppedFolderGoesWithItsArchiveAndItsFolder)
{
    CCleanedSet set(BACKUP_ZIP_FOLDERS);
    ASSERT_TRUE(CTestTempFolder::Exists(set.remote / "Docs\\Old\\Old.zip"));
    EXPECT_EQ(ERR_OK, set.DropAndClean({"Docs\\Old\\"}));
    EXPECT_FALSE(CTestTempFolder::Exists(set.remote / "Docs\\Old"));
    EXPECT_EQ(nullptr, set.Record("Docs\\Old\\c.txt"));
    EXPECT_EQ(nullptr, set.Record("Docs\\Old"));
    // The other folder's archive and records are untouched.
    EXPECT_TRUE(CTestTempFolder::Exists(set.remote / "Docs\\Docs.zip"));
    EXPECT_EQ(FILE_STATE_BACKED_UP, set.Record("Docs\\a.txt")->nState);
    EXPECT_EQ((std::vector<int>{LOG_SEPARATOR_LINE, LOG_SEPARATOR_LINE | LOG_SEPARATOR_END}), set.log.Separators());
    EXPECT_EQ("Cleanup operation started.", set.log.Lines().front().strText);
    EXPECT_EQ("Cleanup operation finished successfully.", set.log.Lines().back().strText);
}

TEST(CleanupOperation, FilesThatSharedADeletedArchiveAreStoredAgain)
{
    struct Case
    {
        int32_t nOptions;
        const char* pszDropped;
        const char* pszDeleted;          // the stored file that goes
        std::vector<const char*> kept;   // records that lost their stored copy with it
        std::vector<const char*> intact; // records whose stored copy stays
    };
    const Case cases[] = {
        {BACKUP_ZIP_FOLDERS, "Docs\\Old\\c.txt", "Docs\\Old\\Old.zip", {"Docs\\Old\\d.txt"}, {"Docs\\a.txt", "Docs\\b.txt"}},
        {BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, "Docs\\a.txt", "Docs\\Docs.zip.enc", {"Docs\\b.txt"}, {"Docs\\Old\\c.txt"}},
        {BACKUP_SINGLE_ARCHIVE, "Docs\\b.txt", "vkfiles.zip", {"Docs\\a.txt", "Docs\\Old\\c.txt", "Docs\\Old\\d.txt"}, {}},
        {BACKUP_ZIP_FILES, "Docs\\b.txt", "Docs\\b.txt.zip", {}, {"Docs\\a.txt", "Docs\\Old\\d.txt"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.nOptions);
        CCleanedSet set(test.nOptions);
        ASSERT_TRUE(CTestTempFolder::Exists(set.remote / test.pszDeleted));
        EXPECT_EQ(ERR_OK, set.DropAndClean({test.pszDropped}));
        EXPECT_FALSE(CTestTempFolder::Exists(set.remote / test.pszDeleted));
        EXPECT_EQ(nullptr, set.Record(test.pszDropped));
        for (const char* pszKept : test.kept)
            ExpectStoredAgainNextTime(set.Record(pszKept));
        for (const char* pszIntact : test.intact)
            EXPECT_EQ(FILE_STATE_BACKED_UP, set.Record(pszIntact)->nState) << pszIntact;

        // The next backup's change search takes the files again.
        CManagerRecords records(set.item.fileInfo);
        CBackupFilter all;
        CBackupPlanner planner(records, set.item.props, all, nullptr);
        TargetList targets;
        ASSERT_EQ(ERR_OK, planner.CreateTargetList(targets, false));
        StringList lstPlanned;
        for (const BackupTarget& target : targets)
            lstPlanned.insert(lstPlanned.end(), target.lstFiles.begin(), target.lstFiles.end());
        for (const char* pszKept : test.kept)
            EXPECT_NE(lstPlanned.end(), std::find(lstPlanned.begin(), lstPlanned.end(), set.origin / pszKept)) << pszKept;
    }
}

TEST(CleanupOperation, UnreachableDestinationFailsTheOperation)
{
    CCleanedSet set(0);
    set.item.props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    set.item.props.host.strHost = "127.0.0.1";
    set.item.props.host.nPort = 1;   // nothing listens there
    EXPECT_NE(ERR_OK, set.DropAndClean({"Docs\\b.txt"}));
    EXPECT_TRUE(set.log.Contains("Cleanup operation failed."));
}

// A place without the set's own settings copy (none, or another set's) may hold somebody else's
// files under the names the records give: nothing is deleted there, and the operation says so.
TEST(CleanupOperation, NothingIsDeletedWhereTheSetsOwnCopyIsNotFound)
{
    for (const char* pszCopy : {"none", "another set's"})
    {
        SCOPED_TRACE(pszCopy);
        CCleanedSet set(0);
        ::DeleteFileA((set.remote / GetDataFileName()).c_str());
        if (std::string(pszCopy) != "none")
        {
            CBackupItem other;
            other.strIdentity = "ffffffffffffffffffffffffffffffff";
            ASSERT_EQ(ERR_OK, SaveSettingsFile(set.remote / GetDataFileName(), other));
        }
        EXPECT_NE(ERR_OK, set.DropAndClean({"Docs\\b.txt"}));
        EXPECT_TRUE(CTestTempFolder::Exists(set.remote / "Docs\\b.txt"));
        EXPECT_TRUE(set.log.Contains("holds no copy of this backup set's settings"));
        EXPECT_TRUE(set.log.Contains("Cleanup operation failed."));
    }
}
