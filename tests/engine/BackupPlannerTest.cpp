/*
 * Builds a small folder tree on disk, runs the backup planner over it and compares the planned
 * uploads with expected text lines. Plan makes a new planner for each call, while the in-memory
 * records and the log live as long as the test, so one call sees what earlier ones left. A
 * completed backup is imitated by planning first and then calling MarkAllBackedUp; the next plan
 * with bFull false then acts as an incremental run. Tests that loop over options clear the records
 * first, which makes the next plan a first run again.
 */
#include "engine/BackupPlanner.h"

#include "tests/support/TempFolder.h"
#include "foundation/FileHandle.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// The record of backed-up files as the planner sees it, kept in a plain map. A registry item's
// export is only counted.
class CMapRecords : public IBackupRecords
{
public:
    CCritSec& GetLock() override { return m_lock; }

    CFileInfo* Find(const std::string& strPath) override
    {
        auto it = m_map.find(Key(strPath));
        // The pointer goes straight into the map. Inserting other records leaves it valid, as
        // std::map does not move its nodes, but Clear ends it.
        return it == m_map.end() ? nullptr : &it->second;
    }

    // Finds or creates a record. A known record comes back with its old size and time, not read
    // again, so the planner can still notice that the file on disk differs. A known registry item
    // counts as exported only when the caller passes pbCreated; a new one counts either way.
    CFileInfo* UpdateLocalFileInfo(const SourceInfo& source, bool* pbCreated) override
    {
        if (CFileInfo* pRecord = Find(source.strLocalPath))
        {
            if (pbCreated)
            {
                *pbCreated = false;
                if (pRecord->nType == SourceInfo::Registry)
                    ++nExports;
            }
            return pRecord;
        }
        CFileInfo& record = m_map[Key(source.strLocalPath)];
        record.strLocalPath = source.GetSourcePath();
        record.strName = source.strName;
        record.nType = source.nType;
        if (source.nType == SourceInfo::Folder)
        {
            // A folder starts with its relative path as the remote one and returns before
            // ReadLocal, since size and time are kept for files.
            record.strRemotePath = source.strRelativePath;
            return &record;
        }
        if (source.nType == SourceInfo::Registry)
            ++nExports;
        ReadLocal(record);
        if (pbCreated)
            *pbCreated = true;
        return &record;
    }

    // What a completed upload leaves in the record.
    void MarkAllBackedUp()
    {
        for (auto& entry : m_map)
        {
            CFileInfo& record = entry.second;
            // Folder records keep the remote path they were planned with; the test for kept remote
            // folders depends on such a path.
            if (record.nType == SourceInfo::Folder)
                continue;
            record.nState = FILE_STATE_BACKED_UP;
            record.strRemotePath = GetFileNamePart(record.strLocalPath);
            // Size and time are taken afresh here because UpdateLocalFileInfo leaves known records
            // alone. Without this, a file changed before the imitated upload would still look
            // changed in the next incremental plan.
            ReadLocal(record);
        }
    }

    void Clear()
    {
        m_map.clear();
        nExports = 0;
    }

    int nExports = 0;

private:
    // Lookups and inserts share this key form, so a path has to pass through here before it
    // touches m_map; a raw path could miss its record or add a second one.
    static std::string Key(const std::string& strPath) { return LowerPath(RemovePathSeparator(strPath, '\\')); }

    static void ReadLocal(CFileInfo& record)
    {
        record.nLocalSize = QueryFileSize(record.strLocalPath);
        CFileHandle file;
        // If the file cannot be opened, ftFile keeps its earlier value, although the size above
        // has already been replaced.
        if (file.Create(record.strLocalPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr) == ERR_OK)
        {
            FILETIME ft;
            ::GetFileTime(file, nullptr, nullptr, &ft);
            record.ftFile = WinFileTime(ft, true);
        }
    }

    CCritSec m_lock;
    std::map<std::string, CFileInfo> m_map;
};

class CLines : public ILog
{
public:
    void Separator(int) override {}
    void Write(int nKind, int, const char* pszText) override
    {
        // Whatever is not LOGGER_ERROR gets the "I " prefix. Tests match the "E " prefix to tell
        // that a skipped item was reported as an error.
        lstLines.push_back((nKind == LOGGER_ERROR ? "E " : "I ") + std::string(pszText));
    }
    std::vector<std::string> lstLines;
};

// "remote folder: file names" of every target, sorted, so that the folder listing's order
// does not matter.
std::vector<std::string> Describe(const TargetList& list)
{
    std::vector<std::string> lst;
    for (const BackupTarget& target : list)
    {
        std::vector<std::string> names;
        for (const std::string& file : target.lstFiles)
            names.push_back(GetFileNamePart(file));
        std::sort(names.begin(), names.end());
        std::string strText = target.strRemoteFolder + ":";
        for (const std::string& name : names)
            strText += " " + name;
        lst.push_back(strText);
    }
    // Plain byte order decides here, and the expected lists must follow it: space sorts before
    // '/', and '/' before ':'. Hence "Docs (2): d.txt" precedes "Docs/Sub: c.txt", which precedes
    // "Docs: a.txt". A target with an empty remote folder starts with ':' and comes ahead of the
    // letters.
    std::sort(lst.begin(), lst.end());
    return lst;
}

// Two roots named Docs on different paths, a sub-folder and a root file.
class BackupPlannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::CreateDirectoryA((m_tree / "A").c_str(), nullptr);
        ::CreateDirectoryA((m_tree / "A\\Docs").c_str(), nullptr);
        ::CreateDirectoryA((m_tree / "A\\Docs\\Sub").c_str(), nullptr);
        ::CreateDirectoryA((m_tree / "B").c_str(), nullptr);
        ::CreateDirectoryA((m_tree / "B\\Docs").c_str(), nullptr);
        CTestTempFolder::WriteFile(m_tree / "A\\Docs\\a.txt", "alpha");
        CTestTempFolder::WriteFile(m_tree / "A\\Docs\\b.txt", "bravo");
        CTestTempFolder::WriteFile(m_tree / "A\\Docs\\Sub\\c.txt", "charlie");
        CTestTempFolder::WriteFile(m_tree / "B\\Docs\\d.txt", "delta");
        CTestTempFolder::WriteFile(m_tree / "x.txt", "x-ray");
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_tree / "A\\Docs", false));
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_tree / "B\\Docs", false));
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_tree / "x.txt", false));
    }

    // The skipped count belongs to the planner made here, so it covers this one call, whereas
    // m_log collects lines over the whole test.
    std::vector<std::string> Plan(bool bFull, int* pnSkipped = nullptr)
    {
        CBackupPlanner planner(m_records, m_props, m_filter, &m_log);
        TargetList list;
        EXPECT_EQ(ERR_OK, planner.CreateTargetList(list, bFull));
        if (pnSkipped)
            *pnSkipped = planner.GetSkippedCount();
        return Describe(list);
    }

    CTestTempFolder m_tree{"plan"};
    CStaticProperties m_props;
    CBackupFilter m_filter;
    CMapRecords m_records;
    CLines m_log;
};

typedef std::vector<std::string> Lines;

TEST_F(BackupPlannerTest, FirstRunTargetsForEveryZipMode)
{
    struct Case
    {
        int32_t nOptions;
        Lines expected;
        int nSkipped;
    };
    // With no options or with zipped files, a.txt and b.txt are separate targets; zipped folders
    // join them into one. The single archive has one target with an empty remote folder, and d.txt
    // is missing from it.
    const Case cases[] = {
        {0, {": x.txt", "Docs (2): d.txt", "Docs/Sub: c.txt", "Docs: a.txt", "Docs: b.txt"}, 0},
        {BACKUP_ZIP_FILES | BACKUP_ENCRYPT,
         {": x.txt", "Docs (2): d.txt", "Docs/Sub: c.txt", "Docs: a.txt", "Docs: b.txt"}, 0},
        {BACKUP_ZIP_FOLDERS, {": x.txt", "Docs (2): d.txt", "Docs/Sub: c.txt", "Docs: a.txt b.txt"}, 0},
        // One archive names its entries after the roots' folders: the second Docs is refused.
        {BACKUP_SINGLE_ARCHIVE, {": a.txt b.txt c.txt x.txt"}, 1},
    };
    for (const Case& c : cases)
    {
        m_props.config.nOptions = c.nOptions;
        m_records.Clear();
        // Starting at -1 keeps a count that was not written from passing as the expected 0.
        int nSkipped = -1;
        EXPECT_EQ(c.expected, Plan(false, &nSkipped)) << "options " << c.nOptions;
        EXPECT_EQ(c.nSkipped, nSkipped) << "options " << c.nOptions;
    }
}

TEST_F(BackupPlannerTest, IncrementalRunTakesOnlyWhatChanged)
{
    for (int32_t nOptions : {0, (int32_t)BACKUP_ZIP_FOLDERS})
    {
        m_props.config.nOptions = nOptions;
        m_records.Clear();
        Plan(false);
        m_records.MarkAllBackedUp();
        EXPECT_EQ(Lines(), Plan(false)) << "options " << nOptions;

        // The text grows from 5 to 17 bytes, so the change shows in the size even if the file time
        // has not moved on.
        CTestTempFolder::WriteFile(m_tree / "A\\Docs\\b.txt", "bravo, longer now");
        // A zipped folder is planned as a whole: the change to b.txt brings the unchanged a.txt
        // along.
        Lines expected = nOptions ? Lines{"Docs: a.txt b.txt"} : Lines{"Docs: b.txt"};
        EXPECT_EQ(expected, Plan(false)) << "options " << nOptions;
        // A full run takes everything, changed or not.
        EXPECT_EQ(nOptions ? 4u : 5u, Plan(true).size()) << "options " << nOptions;
    }
}

TEST_F(BackupPlannerTest, UnreadableFileIsLoggedCountedAndRetried)
{
    Plan(false);
    m_records.MarkAllBackedUp();
    const std::string strLocked = m_tree / "A\\Docs\\a.txt";
    CTestTempFolder::WriteFile(strLocked, "alpha, changed");
    {
        // Share mode 0 makes other opens of the file fail while this handle lives. The inner block
        // closes it before the last plan, which needs to read the file.
        CFileHandle lock;
        ASSERT_EQ(ERR_OK, lock.Create(strLocked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        int nSkipped = 0;
        EXPECT_EQ(Lines(), Plan(false, &nSkipped));
        EXPECT_EQ(1, nSkipped);
        ASSERT_EQ(1u, m_log.lstLines.size());
        // Position 0 means the line begins with this text; the reason that follows it is left
        // open.
        EXPECT_EQ(0u, m_log.lstLines[0].find("E Skipping '" + strLocked + "'."));
        EXPECT_EQ(FILE_STATE_ERROR, m_records.Find(strLocked)->nState);
    }
    // Nothing marked the file as backed up after the failure, so the next incremental plan takes
    // it again, and it alone.
    EXPECT_EQ(Lines{"Docs: a.txt"}, Plan(false));
}

TEST_F(BackupPlannerTest, FolderRootKeepsTheRemoteFolderItsRecordsName)
{
    // B\Docs was backed up as Docs before A\Docs joined the set: it keeps Docs.
    SourceInfo rootB;
    rootB.pOwner = &m_props.source;
    ASSERT_EQ(ERR_OK, rootB.Create(m_tree / "B\\Docs"));
    // Puts a folder record in place before the first plan, as if an earlier backup had stored
    // B\Docs. A\Docs then has to move aside to "Docs (2)", and its sub-folder moves with it.
    m_records.UpdateLocalFileInfo(rootB, nullptr)->strRemotePath = "Docs\\";
    EXPECT_EQ((Lines{": x.txt", "Docs (2)/Sub: c.txt", "Docs (2): a.txt", "Docs (2): b.txt", "Docs: d.txt"}),
              Plan(false));
    // The newly chosen folder is written back to the root's record, with a closing backslash, so
    // that later runs can find it there.
    EXPECT_EQ("Docs (2)\\", m_records.Find(m_tree / "A\\Docs")->strRemotePath);
}

TEST_F(BackupPlannerTest, FileRootOfATakenNameIsRefused)
{
    ::CreateDirectoryA((m_tree / "C").c_str(), nullptr);
    CTestTempFolder::WriteFile(m_tree / "C\\x.txt", "another x");
    ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_tree / "C\\x.txt", false));
    int nSkipped = 0;
    Lines planned = Plan(true, &nSkipped);
    EXPECT_EQ(1, std::count(planned.begin(), planned.end(), ": x.txt"));
    EXPECT_EQ(1, nSkipped);
    ASSERT_EQ(1u, m_log.lstLines.size());
    // The refused file is the x.txt at the top of the tree, although SetUp added it before
    // C\x.txt: the order of the AddRoot calls does not decide who keeps the name.
    EXPECT_EQ("E Skipping '" + (m_tree / "x.txt") + "': another item of the set is stored under the same name.",
              m_log.lstLines[0]);
}

TEST_F(BackupPlannerTest, RegistryRootsAreExportedOnceInEveryKindOfRun)
{
    ASSERT_EQ(ERR_OK, m_props.source.AddRoot("HKEY_CURRENT_USER\\Software\\VkPlannerTest", false));
    for (int32_t nOptions : {0, (int32_t)BACKUP_ZIP_FOLDERS, (int32_t)BACKUP_SINGLE_ARCHIVE})
    {
        m_props.config.nOptions = nOptions;
        m_records.Clear();
        Plan(false);
        // The counter runs on until Clear, so the expected values 1, 2 and 3 mean one more export
        // per plan. The first comes from creating the record, the later ones from finding it
        // again.
        EXPECT_EQ(1, m_records.nExports) << "first run, options " << nOptions;
        // The registry record is marked as backed up like a file, yet the incremental run must
        // still export it.
        m_records.MarkAllBackedUp();
        Plan(false);
        EXPECT_EQ(2, m_records.nExports) << "incremental run, options " << nOptions;
        Plan(true);
        EXPECT_EQ(3, m_records.nExports) << "full run, options " << nOptions;
    }
}
}
