// The zip, unzip and delete actions on real files: entry names under root folders, sources that
// cannot be read or named, and the archive going away with the script.
#include "engine/MainScript.h"
#include "engine/DeleteAction.h"
#include "engine/UnzipAction.h"
#include "engine/ZipAction.h"
#include "engine/ZipReader.h"

#include "ScriptTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

// Runs the zip, unzip and delete actions on real files and checks the states, log lines and files
// they leave. An action gets its context and target from Create, the zip and unzip actions get
// their files from AddFile, and the work is done in Run. The actions of one test share the
// context's log, and the zip actions also share the states map, where a later action overwrites an
// earlier result for the same path. The first test covers GetZipEntryName alone, which the paths
// inside the archives depend on.
TEST(ZipActions, EntryNamesFollowTheFirstRootThatHoldsThePath)
{
    struct Case { std::string strPath; StringList roots; std::string strEntry; };
    for (const Case& c : std::vector<Case>{
             {"C:\\Data\\Docs\\Sub\\a.txt", {}, "a.txt"},
             {"C:\\Data\\Docs\\Sub\\a.txt", {"C:\\Data\\Docs"}, "Docs\\Sub\\a.txt"},
             {"c:\\data\\DOCS\\a.txt", {"C:\\Data\\Docs"}, "Docs\\a.txt"},
             {"C:\\A\\B\\f.txt", {"C:\\A", "C:\\A\\B"}, "A\\B\\f.txt"},
             {"C:\\Other\\f.txt", {"C:\\A"}, "f.txt"},
             {"C:\\f.txt", {"C:\\"}, "C:\\f.txt"}})
    {
        // The first matching root wins, so the order matters: sorted, C:\A comes before C:\A\B and
        // gives A\B\f.txt, where the deeper root would give B\f.txt.
        StringList sorted = c.roots;
        sorted.sort();
        EXPECT_EQ(c.strEntry, GetZipEntryName(c.strPath, sorted)) << c.strPath;
    }
}

TEST(ZipActions, UnreadableAndUnnamableSourcesAreSkippedAndTheRestIsPacked)
{
    CTestTempFolder folder("zipaction");
    CreateDirectoryA((folder / "root").c_str(), nullptr);
    CreateDirectoryA((folder / "root\\sub").c_str(), nullptr);
    CTestTempFolder::WriteFile(folder / "root\\sub\\a.txt", "alpha");
    CTestTempFolder::WriteFile(folder / "root\\locked.txt", "locked");
    // Share mode 0 refuses any other open for reading while the handle is held, so it must stay
    // open until Run has returned.
    HANDLE hLock = CreateFileA((folder / "root\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLock);

    CTestScriptContext context;
    FileStateMap states;
    CZipAction* pZip = new CZipAction(ACTION_LEVEL_COMPOSITE, &states);
    pZip->Create(&context, folder / "set.zip", {folder / "root"});
    pZip->AddFile(folder / "root\\sub\\a.txt");
    pZip->AddFile(folder / "root\\locked.txt");
    // 5 bytes of "alpha" and 6 of "locked": the locked file counts towards the total although it
    // is not packed later.
    EXPECT_EQ(5u + 6u, pZip->GetTotalSize());
    pZip->Run();
    CloseHandle(hLock);
    // A skipped file does not fail the action; the failure shows only in the states map and in the
    // log.
    EXPECT_EQ(ACTION_FINISHED, pZip->GetStatus()->nState);
    EXPECT_EQ(ACTION_FINISHED, states[folder / "root\\sub\\a.txt"]);
    EXPECT_EQ(ACTION_FAILED, states[folder / "root\\locked.txt"]);
    EXPECT_TRUE(context.log.Has("I Compressing files..."));
    EXPECT_TRUE(context.log.Has("E Skipping file: " + folder / "root\\locked.txt"));

    // A drive as root gives entry names with a colon, which the archive refuses.
    CZipAction* pDrive = new CZipAction(ACTION_LEVEL_COMPOSITE, &states);
    // The first three characters of the path, such as C:\, are the drive's root.
    pDrive->Create(&context, folder / "drive.zip", {folder.Path().substr(0, 3)});
    pDrive->AddFile(folder / "root\\sub\\a.txt");
    pDrive->Run();
    EXPECT_EQ(ACTION_FINISHED, pDrive->GetStatus()->nState);
    // The same path and the same map as for the first archive, so this result has replaced the
    // ACTION_FINISHED checked above.
    EXPECT_EQ(ACTION_FAILED, states[folder / "root\\sub\\a.txt"]);
    EXPECT_TRUE(context.log.Has("E Failed to zip file: " + folder / "root\\sub\\a.txt"));
    pDrive->Release();

    CZipReader reader(nullptr, (folder / "set.zip").c_str());
    // The locked file has left no empty entry behind.
    EXPECT_EQ(1u, reader.GetEntryCount());
    EXPECT_TRUE(reader.Locate("root\\sub\\a.txt", false));
    // Closed before the rollback below, since an open archive could not be relied on to be
    // deleted.
    reader.Close();

    CUnzipAction* pUnzip = new CUnzipAction(ACTION_LEVEL_COMPOSITE);
    pUnzip->Create(&context, folder / "set.zip");
    // The bare file name finds the entry root\sub\a.txt, and the file lands directly in the target
    // folder, without the entry's folders.
    pUnzip->AddFile("a.txt", folder / "restored");
    pUnzip->AddFile("missing\\b.txt", folder / "restored");
    pUnzip->Run();
    EXPECT_EQ(ACTION_FINISHED, pUnzip->GetStatus()->nState);
    EXPECT_EQ("alpha", CTestTempFolder::ReadFile(folder / "restored\\a.txt"));
    EXPECT_TRUE(context.log.Has("E Failed to unzip file: missing\\b.txt"));
    pUnzip->Release();

    // Rollback removes the archive even though Run ended well, so the action has to be kept until
    // here.
    pZip->Rollback();
    EXPECT_FALSE(CTestTempFolder::Exists(folder / "set.zip"));
    pZip->Release();
}

TEST(ZipActions, TheArchiveGoesWithAFailedScriptAndDeleteNeverFails)
{
    CTestTempFolder folder("ziptemp");
    CTestTempFolder::WriteFile(folder / "a.txt", "alpha");
    CTestScriptContext context;
    FileStateMap states;
    CTopLevelScript* pScript = new CTopLevelScript(&context);
    CMainScript* pTarget = new CMainScript(&context);
    CZipAction* pZip = new CZipAction(ACTION_LEVEL_COMPOSITE, &states);
    pZip->Create(&context, folder / "a.zip", {});
    pZip->AddFile(folder / "a.txt");
    // Added before the broken action, so a.zip is already written when the composite stops.
    pTarget->AddAction(pZip);
    // An archive that cannot be opened fails at its level: the composite stops.
    CZipAction* pBroken = new CZipAction(ACTION_LEVEL_COMPOSITE, &states);
    pBroken->Create(&context, folder / "no such folder\\b.zip", {});
    pTarget->AddAction(pBroken);
    pScript->AddAction(pTarget);
    // The failure stays within the nested script: the top-level script still returns ERR_OK, and
    // only the log and the removed a.zip show it. The file is checked before Release, so its
    // removal belongs to the run and not to the destruction of the script.
    EXPECT_EQ(ERR_OK, pScript->Run(&context));
    EXPECT_TRUE(context.log.Has("E Failed to open zip file: " + folder / "no such folder\\b.zip"));
    EXPECT_FALSE(CTestTempFolder::Exists(folder / "a.zip"));
    // The only Release in this part: the actions handed to AddAction get none of their own here.
    pScript->Release();

    CDeleteAction* pDelete = new CDeleteAction;
    pDelete->Create(&context, folder / "never there.txt");
    pDelete->Run();
    EXPECT_EQ(ACTION_FINISHED, pDelete->GetStatus()->nState);
    // The log line gives the file name without its folder, and a file that does not exist still
    // ends as finished.
    EXPECT_TRUE(context.log.Has("I Deleting file: never there.txt"));
    pDelete->Release();
}
