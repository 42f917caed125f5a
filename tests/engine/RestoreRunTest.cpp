// Whole restores from a folder destination holding what a backup stored with each combination
// of options: into another folder and back to the original places, byte for byte and with the
// files' times; and restores that cannot bring everything back say so.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/RestoreOperation.h"
#include "foundation/AppPaths.h"


#include <gtest/gtest.h>

namespace
{
const char PASSWORD[] = "run-secret";

// A set of one folder root (with sub-folders and an empty file) and one file root, stored at a
// folder destination.
struct CStoredTree
{
    CStoredTree(int32_t nOptions, const std::string& strTimeStamp)
        : origin("runfrom"), remote("runremote"), target("runto")
    {
        origin.File("Docs\\a.txt", "alpha");
        origin.File("Docs\\Sub\\b.bin", MakeNoise(150000, 3));
        origin.File("Docs\\Sub\\Deep\\empty.txt", "");
        origin.File("Single.txt", "a root of its own");
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = remote.Path();
        item.props.config.nOptions = nOptions;
        item.props.config.strPassword = PASSWORD;
        EXPECT_EQ(ERR_OK, item.props.source.AddRoot(origin / "Docs", false));
        EXPECT_EQ(ERR_OK, item.props.source.AddRoot(origin / "Single.txt", false));
        StoreBackup(item, strTimeStamp);
    }

    // The Docs folder and the file root.
    CRestoreTarget Everything(const std::string& strDestination)
    {
        CRestoreTarget restore;
        restore.AddItem(*item.fileInfo.Find(origin / "Docs"));
        restore.AddItem(*item.fileInfo.Find(origin / "Single.txt"));
        restore.SetDestination(strDestination);
        return restore;
    }

    ErrorID Restore(const CRestoreTarget& restore)
    {
        CScriptContext context;
        return RunRestore(context, &log, &progress, item, restore);
    }

    const std::vector<std::string> files = {"Docs\\a.txt", "Docs\\Sub\\b.bin", "Docs\\Sub\\Deep\\empty.txt", "Single.txt"};
    CTestTempFolder origin;
    CTestTempFolder remote;
    CTestTempFolder target;
    CBackupItem item;
    CRecordingLog log;
    CBasicProgressControl progress;
};

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return ::CompareFileTime(&a, &b) == 0;
}
} // namespace

TEST(RestoreRun, EveryOptionCombinationComesBackElsewhereAndInPlace)
{
    struct Case
    {
        int32_t nOptions;
        const char* pszTimeStamp;
    };
    const Case cases[] = {
        {0, ""},
        {BACKUP_ZIP_FILES, ""},
        {BACKUP_ZIP_FOLDERS, ""},
        {BACKUP_ENCRYPT, ""},
        {BACKUP_ZIP_FILES | BACKUP_ENCRYPT, ""},
        {BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, ""},
        {BACKUP_SINGLE_ARCHIVE, ""},
        {BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT, ""},
        {BACKUP_TIME_STAMPED | BACKUP_ZIP_FOLDERS, "2026-12-15"},
        {BACKUP_TIME_STAMPED | BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT, "2026-12-16 08.00"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.nOptions);
        CStoredTree tree(test.nOptions, test.pszTimeStamp);
        // Into another folder: the selected folder comes back under its own name, the file root
        // straight into the destination. The originals' records stay as they were.
        const CFileInfo before = *tree.item.fileInfo.Find(tree.origin / "Docs\\a.txt");
        EXPECT_EQ(ERR_OK, tree.Restore(tree.Everything(tree.target.Path())));
        EXPECT_TRUE(tree.log.Contains("Restore finished successfully."));
        EXPECT_EQ(OPERATION_FINISHED, tree.progress.GetState());
        for (const std::string& strFile : tree.files)
        {
            const std::string strRestored = tree.target / strFile;
            EXPECT_EQ(ReadWholeFile(tree.origin / strFile), ReadWholeFile(strRestored)) << strRestored;
            EXPECT_TRUE(CTestTempFolder::Exists(strRestored)) << strRestored;
            EXPECT_TRUE(SameTime(ReadWriteTime(tree.origin / strFile), ReadWriteTime(strRestored))) << strRestored;
        }
        EXPECT_EQ(before, *tree.item.fileInfo.Find(tree.origin / "Docs\\a.txt"));

        // In place, after a local change and a deletion.
        const std::string strOriginal = ReadWholeFile(tree.origin / "Docs\\Sub\\b.bin");
        const FILETIME ftOriginal = ReadWriteTime(tree.origin / "Docs\\Sub\\b.bin");
        WriteWholeFile(tree.origin / "Docs\\a.txt", "changed since");
        ::DeleteFileA((tree.origin / "Docs\\Sub\\b.bin").c_str());
        EXPECT_EQ(ERR_OK, tree.Restore(tree.Everything("")));
        EXPECT_EQ("alpha", ReadWholeFile(tree.origin / "Docs\\a.txt"));
        EXPECT_EQ(strOriginal, ReadWholeFile(tree.origin / "Docs\\Sub\\b.bin"));
        EXPECT_TRUE(SameTime(ftOriginal, ReadWriteTime(tree.origin / "Docs\\Sub\\b.bin")));
        const CFileInfo* pRestored = tree.item.fileInfo.Find(tree.origin / "Docs\\a.txt");
        EXPECT_EQ(FILE_STATE_BACKED_UP, pRestored->nState);
        EXPECT_EQ(5u, pRestored->nLocalSize);
        // Nothing is left beside the restored files.
        EXPECT_EQ(1, CountFiles(tree.origin / "Docs\\"));
        EXPECT_EQ(1, CountFiles(tree.origin / "Docs\\Sub\\"));
    }
}

TEST(RestoreRun, RestoreThatBringsBackNothingSaysSoAndReplacesNothing)
{
    CStoredTree tree(BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, "");
    WriteWholeFile(tree.origin / "Docs\\a.txt", "newer, and good");
    CRestoreTarget restore = tree.Everything("");
    restore.strPassword = "not the password";

    EXPECT_EQ(ERR_OK, tree.Restore(restore));
    EXPECT_EQ("newer, and good", ReadWholeFile(tree.origin / "Docs\\a.txt"));
    EXPECT_TRUE(tree.log.Contains("Restore finished with errors"));
    EXPECT_FALSE(tree.log.Contains("Restore finished successfully."));
    EXPECT_TRUE(tree.log.Contains("'" + tree.origin / "Docs\\a.txt" + "' was not restored."));
    EXPECT_EQ(OPERATION_ERROR, tree.progress.GetState());
    // The error lines name the file being restored, never the temporary copy it came through.
    EXPECT_TRUE(tree.log.Contains("Failed to decrypt file: " + tree.origin / "Docs\\a.txt")) << tree.log.All();
    for (const CRecordingLog::Line& line : tree.log.Lines())
    {
        if (line.nKind == LOGGER_ERROR)
        {
            EXPECT_EQ(std::string::npos, line.strText.find(GetTempFolder())) << line.strText;
        }
    }
}

TEST(RestoreRun, ConnectionThatFailsEndsTheRestoreWithErrors)
{
    CStoredTree tree(0, "");
    tree.item.props.host.strFolder = tree.remote / "gone\\";
    tree.item.props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    tree.item.props.host.strHost = "127.0.0.1";
    tree.item.props.host.nPort = 1;   // nothing listens there
    EXPECT_EQ(ERR_OK, tree.Restore(tree.Everything(tree.target.Path())));
    EXPECT_TRUE(tree.log.Contains("Restore finished with errors."));
    EXPECT_EQ(OPERATION_ERROR, tree.progress.GetState());
    EXPECT_EQ(0, CountFiles(tree.target.Path()));
}

// A stored archive whose deflate data ends early (plain, or inside its encrypted copy), and one
// that lacks the file: restored in place, the user's file stays as it is, the file counts as not
// restored, the run ends with errors, and the lines name the user's file rather than a
// temporary copy.
TEST(RestoreRun, FileThatCannotBeExtractedWholeLeavesTheUsersFileAndFailsTheRun)
{
    struct Case
    {
        const char* pszName;
        int32_t nOptions;
        bool bEntryMissing;
    };
    const Case cases[] = {
        {"deflate ends early", BACKUP_ZIP_FILES, false},
        {"deflate ends early, encrypted", BACKUP_ZIP_FILES | BACKUP_ENCRYPT, false},
        {"deflate ends early, folder archive", BACKUP_ZIP_FOLDERS, false},
        {"entry missing", BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        CStoredTree tree(test.nOptions, "");
        const std::string strUserFile = tree.origin / "Docs\\Sub\\b.bin";
        const std::string strStored = tree.remote / (test.nOptions & BACKUP_ZIP_FOLDERS ? "Docs\\Sub\\Sub.zip" : "Docs\\Sub\\b.bin.zip");
        const std::string strPlain = test.nOptions & BACKUP_ENCRYPT ? strStored + ".plain" : strStored;
        if (test.bEntryMissing)
            StoreArchive(strPlain, {{"other.bin", "not the file"}});
        else
            StoreArchiveEndingEarly(strPlain, "b.bin", ReadWholeFile(strUserFile));
        if (test.nOptions & BACKUP_ENCRYPT)
        {
            StoreEncrypted(strPlain, strStored + ".enc", PASSWORD);
            ::DeleteFileA(strPlain.c_str());
        }
        ASSERT_TRUE(WriteWholeFile(strUserFile, "the user's good file"));
        WriteWholeFile(tree.origin / "Docs\\a.txt", "changed since");

        EXPECT_EQ(ERR_OK, tree.Restore(tree.Everything("")));
        EXPECT_EQ("the user's good file", ReadWholeFile(strUserFile));
        EXPECT_EQ("alpha", ReadWholeFile(tree.origin / "Docs\\a.txt"));
        EXPECT_EQ(1, CountFiles(tree.origin / "Docs\\Sub\\"));
        EXPECT_TRUE(tree.log.Contains("Failed to unzip file: " + strUserFile)) << tree.log.All();
        EXPECT_TRUE(tree.log.Contains("'" + strUserFile + "' was not restored.")) << tree.log.All();
        EXPECT_TRUE(tree.log.Contains("Restore finished with errors")) << tree.log.All();
        EXPECT_FALSE(tree.log.Contains("Restore finished successfully."));
        EXPECT_EQ(OPERATION_ERROR, tree.progress.GetState());
        EXPECT_NE(FILE_STATE_BACKED_UP, tree.item.fileInfo.Find(strUserFile)->nState);
        for (const CRecordingLog::Line& line : tree.log.Lines())
            EXPECT_EQ(std::string::npos, line.strText.find(" Reason:  (")) << line.strText;
    }
}
