// Refresh and verification over a real tree and a folder destination: the summary lines, the
// states of files and folders after local and remote changes, a stop, and a destination that
// cannot be reached.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/RefreshPass.h"


#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct CRefreshedTree
{
    explicit CRefreshedTree(int32_t nOptions) : origin("refreshfrom"), remote("refreshremote")
    {
        origin.File("Docs\\a.txt", "alpha");
        origin.File("Docs\\b.txt", "beta");
        origin.File("Docs\\Sub\\c.txt", "gamma");
        origin.Folder("Docs\\Empty");
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = remote.Path();
        item.props.config.nOptions = nOptions;
        item.props.config.strPassword = "pw";
        EXPECT_EQ(ERR_OK, item.props.source.AddRoot(origin / "Docs", false));
        StoreBackup(item);
    }

    ErrorID Refresh(bool bValidate, bool bStop = false)
    {
        std::atomic<bool> bStopFlag(bStop);
        CBackupFilter all;
        CRefreshPass pass(item, all, &log, bStopFlag);
        return pass.Run(&progress, bValidate);
    }

    int32_t State(const std::string& strRelative)
    {
        const CFileInfo* pRecord = item.fileInfo.Find(origin / strRelative);
        return pRecord != nullptr ? pRecord->nState : -1;
    }

    // The lines of the last summary, from "SUMMARY:" on.
    std::vector<std::string> Summary()
    {
        std::vector<std::string> lines;
        for (const CRecordingLog::Line& line : log.Lines())
        {
            if (line.strText == "SUMMARY:")
                lines.clear();
            lines.push_back(line.strText);
        }
        return lines;
    }

    CTestTempFolder origin;
    CTestTempFolder remote;
    CBackupItem item;
    CRecordingLog log;
    CBasicProgressControl progress;
};
} // namespace

TEST(RefreshPass, UnchangedSetIsIdenticalAndFoldersShowTheirCommonState)
{
    CRefreshedTree tree(0);
    EXPECT_EQ(ERR_OK, tree.Refresh(false));
    EXPECT_EQ((std::vector<std::string>{"SUMMARY:", "All files are identical.", "Total files in backup set: 3.",
                                        "Refresh finished"}),
              tree.Summary());
    EXPECT_TRUE(tree.log.Contains("Refresh started."));
    EXPECT_EQ(FILE_STATE_BACKED_UP, tree.State("Docs"));
    EXPECT_EQ(FILE_STATE_EMPTY, tree.State("Docs\\Empty"));
    EXPECT_EQ(14u, tree.item.fileInfo.Find(tree.origin / "Docs")->nLocalSize);
    EXPECT_EQ(OPERATION_FINISHED, tree.progress.GetState());
    EXPECT_EQ(3, tree.progress.GetStatistics()[FILE_STATE_BACKED_UP]);
}

TEST(RefreshPass, LocalChangesGiveModifiedMissingAndPartialStates)
{
    CRefreshedTree tree(0);
    WriteWholeFile(tree.origin / "Docs\\a.txt", "alpha, longer now");
    ::DeleteFileA((tree.origin / "Docs\\Sub\\c.txt").c_str());
    tree.origin.File("Docs\\new.txt", "never stored");
    EXPECT_EQ(ERR_OK, tree.Refresh(false));
    EXPECT_EQ(FILE_STATE_MODIFIED, tree.State("Docs\\a.txt"));
    EXPECT_EQ(FILE_STATE_BACKED_UP, tree.State("Docs\\b.txt"));
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, tree.State("Docs\\new.txt"));
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, tree.State("Docs\\Sub\\c.txt"));
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, tree.State("Docs\\Sub"));
    EXPECT_EQ((std::vector<std::string>{"SUMMARY:", "2 files modified or missing.", "Total files in backup set: 4.",
                                        "Refresh finished"}),
              tree.Summary());

    // A deleted file that was never stored leaves the record; a folder whose files differ is
    // partially backed up.
    ::DeleteFileA((tree.origin / "Docs\\new.txt").c_str());
    tree.origin.File("Docs\\Sub\\c.txt", "gamma, again");
    EXPECT_EQ(ERR_OK, tree.Refresh(false));
    EXPECT_EQ(nullptr, tree.item.fileInfo.Find(tree.origin / "Docs\\new.txt"));
    EXPECT_EQ(FILE_STATE_MODIFIED, tree.State("Docs\\Sub"));
    EXPECT_EQ(FILE_STATE_PARTIALLY_BACKED_UP, tree.State("Docs"));

    // Stored again, then one file deleted: only the locally missing line.
    StoreBackup(tree.item);
    ::DeleteFileA((tree.origin / "Docs\\b.txt").c_str());
    EXPECT_EQ(ERR_OK, tree.Refresh(false));
    EXPECT_EQ((std::vector<std::string>{"SUMMARY:", "1 files are locally missing.", "Total files in backup set: 3.",
                                        "Refresh finished"}),
              tree.Summary());
}

TEST(RefreshPass, VerificationFindsStoredCopiesThatAreGoneOrChanged)
{
    CRefreshedTree tree(BACKUP_ZIP_FILES);
    ::DeleteFileA((tree.remote / "Docs\\a.txt.zip").c_str());
    WriteWholeFile(tree.remote / "Docs\\b.txt.zip", "not the stored size");
    EXPECT_EQ(ERR_OK, tree.Refresh(true));
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, tree.State("Docs\\a.txt"));
    EXPECT_EQ(FILE_STATE_MODIFIED, tree.State("Docs\\b.txt"));
    EXPECT_EQ(FILE_STATE_BACKED_UP, tree.State("Docs\\Sub\\c.txt"));
    EXPECT_TRUE(tree.log.Contains("Verification started."));
    EXPECT_TRUE(tree.log.Contains("2 files modified or missing."));
    EXPECT_EQ(OPERATION_FINISHED, tree.progress.GetState());

    // A plain refresh does not look at the destination: the states come from the disk.
    CRefreshedTree plain(BACKUP_ZIP_FOLDERS);
    ::DeleteFileA((plain.remote / "Docs\\Docs.zip").c_str());
    EXPECT_EQ(ERR_OK, plain.Refresh(false));
    EXPECT_EQ(FILE_STATE_BACKED_UP, plain.State("Docs\\a.txt"));
    EXPECT_EQ(ERR_OK, plain.Refresh(true));
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, plain.State("Docs\\a.txt"));
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, plain.State("Docs\\b.txt"));
}

TEST(RefreshPass, StopAndUnreachableDestination)
{
    CRefreshedTree tree(0);
    WriteWholeFile(tree.origin / "Docs\\a.txt", "alpha, longer now");
    EXPECT_EQ(ERR_OK, tree.Refresh(false, true));
    // Stopped before the first item: the states stay, the pass still ends "finished".
    EXPECT_EQ(FILE_STATE_BACKED_UP, tree.State("Docs\\a.txt"));
    EXPECT_EQ("Refresh finished", tree.Summary().back());

    tree.item.props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    tree.item.props.host.strHost = "127.0.0.1";
    tree.item.props.host.nPort = 1;   // nothing listens there
    EXPECT_NE(ERR_OK, tree.Refresh(true));
    EXPECT_TRUE(tree.log.Contains("Verification failed"));
    EXPECT_EQ(OPERATION_ERROR, tree.progress.GetState());
}

// A pass that finds an item in error ends with errors, as its summary's count says; the log's last
// line still says that the pass itself finished.
TEST(RefreshPass, ItemsInErrorEndThePassWithErrors)
{
    CRefreshedTree tree(0);
    ASSERT_EQ(ERR_OK, tree.item.fileInfo.UpdateFileInfo(OPERATION_UPLOAD, tree.origin / "Docs\\b.txt",
                                                        FILE_STATE_ERROR, "docs/b.txt", 0));
    EXPECT_EQ(ERR_OK, tree.Refresh(false));
    ASSERT_EQ(FILE_STATE_ERROR, tree.State("Docs\\b.txt"));
    const std::vector<std::string> summary = tree.Summary();
    EXPECT_NE(summary.end(), std::find(summary.begin(), summary.end(), "1 errors found.")) << summary.size();
    EXPECT_EQ("Refresh finished", summary.back());
    COperationStatus status;
    tree.progress.GetStatus(status);
    EXPECT_EQ(OPERATION_ERROR, status.nState);
    EXPECT_EQ("Refresh finished with errors.", status.strStatus);
}
