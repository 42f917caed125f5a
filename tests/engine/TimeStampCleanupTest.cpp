// The time-stamp clean-up on a real folder tree through the local transfer engine, with foreign
// folders and files beside the versions: folders named like versions that hold no copy of the
// set's settings, or another set's copy, are no versions of the set.
#include "engine/BackupItem.h"
#include "engine/TimeStampCleanupAction.h"
#include "foundation/AppPaths.h"
#include "transfer/TransferEngine.h"

#include "ScriptTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
std::string Day(int nDay)
{
    return "2024-05-0" + std::to_string(nDay);
}

const char OWN_IDENTITY[] = "0123456789abcdef";

// A version folder as a backup of the set with the identity leaves it (no identity: a folder of
// the user's that merely has such a name).
void MakeVersion(const CTestTempFolder& folder, const std::string& strName,
                 const std::string& strIdentity = OWN_IDENTITY)
{
    CreateDirectoryA((folder / strName).c_str(), nullptr);
    CreateDirectoryA((folder / (strName + "\\Docs")).c_str(), nullptr);
    CTestTempFolder::WriteFile(folder / (strName + "\\Docs\\a.txt"), "a");
    CTestTempFolder::WriteFile(folder / (strName + "\\b.txt"), "b");
    if (strIdentity.empty())
        return;
    CBackupItem copy;
    copy.strIdentity = strIdentity;
    EXPECT_EQ(ERR_OK, SaveSettingsFile(folder / (strName + "\\" + GetDataFileName()), copy));
}

// Runs one clean-up; the versions (of days 1 to 9) still there.
std::string CleanUp(const CTestTempFolder& folder, int nKeep, const std::string& strRunning, CRecordingLog* pLog = nullptr)
{
    CBackupItem item;
    item.strIdentity = OWN_IDENTITY;
    item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    item.props.host.strFolder = folder.Path();
    item.props.config.timeStamp.nKeep = nKeep;
    CTestScriptContext context;
    CTransferEngine engine;
    EXPECT_EQ(ERR_OK, engine.Create(nullptr, item.props.host));
    context.pEngine = &engine;
    CTimeStampCleanupAction* pAction = new CTimeStampCleanupAction(&context, &item, strRunning);
    pAction->Run();
    EXPECT_EQ(ACTION_FINISHED, pAction->GetStatus()->nState);
    pAction->Release();
    engine.Close();
    if (pLog != nullptr)
        *pLog = context.log;
    std::string strLeft;
    for (int nDay = 1; nDay <= 9; ++nDay)
        if (CTestTempFolder::Exists(folder / Day(nDay)))
            strLeft += std::to_string(nDay);
    return strLeft;
}
}

TEST(TimeStampCleanup, OldestVersionsGoAndEverythingElseStays)
{
    CTestTempFolder folder("tscleanup");
    for (int nDay = 1; nDay <= 9; ++nDay)
        MakeVersion(folder, Day(nDay));
    // Not versions: a name the template would write otherwise, a foreign folder, and a file.
    CreateDirectoryA((folder / "2024-5-06").c_str(), nullptr);
    CreateDirectoryA((folder / "Documents").c_str(), nullptr);
    CTestTempFolder::WriteFile(folder / "2024-04-01", "a file named like a version");

    CRecordingLog log;
    EXPECT_EQ("3456789", CleanUp(folder, 7, Day(9), &log));
    const std::vector<std::string> expected = {
        "I Looking up for old time stamp backup versions.", "I Found old time stamp backup versions. Removing...",
        "I Removing version: 2024-05-01.", "I Removing version: 2024-05-02."};
    EXPECT_EQ(expected, log.lstLines);
    EXPECT_EQ("3456789", CleanUp(folder, 7, Day(9), &log));
    EXPECT_EQ("I No older versions found.", log.lstLines.back());

    // The running backup's folder stays even when it is not the newest; the count includes it.
    EXPECT_EQ("39", CleanUp(folder, 2, Day(3)));
    // Nothing asks to keep none: the running version always stays.
    EXPECT_EQ("9", CleanUp(folder, 0, Day(9)));
    EXPECT_EQ("9", CleanUp(folder, -5, ""));

    EXPECT_TRUE(CTestTempFolder::Exists(folder / "2024-5-06"));
    EXPECT_TRUE(CTestTempFolder::Exists(folder / "Documents"));
    EXPECT_TRUE(CTestTempFolder::Exists(folder / "2024-04-01"));
    EXPECT_TRUE(CTestTempFolder::Exists(folder / (Day(9) + "\\Docs\\a.txt")));
}

TEST(TimeStampCleanup, NoVersionsWithoutTagsOrListing)
{
    CTestTempFolder folder("tsnone");
    MakeVersion(folder, "fixed");
    CBackupItem item;
    item.strIdentity = OWN_IDENTITY;
    item.props.host.strFolder = folder.Path();
    item.props.config.timeStamp.strTemplate = "fixed";
    item.props.config.timeStamp.nKeep = 0;
    CTestScriptContext context;
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, item.props.host));
    context.pEngine = &engine;
    CTimeStampCleanupAction* pAction = new CTimeStampCleanupAction(&context, &item);
    pAction->Run();
    pAction->Release();
    EXPECT_TRUE(CTestTempFolder::Exists(folder / "fixed\\b.txt"));
    EXPECT_EQ("I No older versions found.", context.log.lstLines.back());
    engine.Close();
}

// Folders named like versions but without the set's own copy (the user's, or another set's in a
// shared folder) neither go nor count among the versions kept; each is named once in the log, as
// no error, and the set's own old versions still go.
TEST(TimeStampCleanup, OnlyFoldersHoldingTheSetsOwnCopyAreVersions)
{
    CTestTempFolder folder("tsforeign");
    MakeVersion(folder, Day(1));
    MakeVersion(folder, Day(2), "");
    MakeVersion(folder, Day(3), "fedcba9876543210");
    MakeVersion(folder, Day(4));
    // A file where the copy should be that is no settings file at all.
    MakeVersion(folder, Day(5), "");
    CTestTempFolder::WriteFile(folder / (Day(5) + "\\" + GetDataFileName()), "not a settings file");
    MakeVersion(folder, Day(6));

    CRecordingLog log;
    EXPECT_EQ("2356", CleanUp(folder, 2, Day(9), &log));
    for (int nDay : {2, 3, 5})
    {
        const std::string strLine = "I The folder '" + (folder / Day(nDay)) +
                                    "' is named like a version but is not a version of this backup set: it holds no "
                                    "copy of this set's settings. It was left as it is.";
        EXPECT_EQ(1, std::count(log.lstLines.begin(), log.lstLines.end(), strLine)) << strLine;
    }
    EXPECT_NE(log.lstLines.end(),
              std::find(log.lstLines.begin(), log.lstLines.end(), "I Removing version: 2024-05-01."));
    EXPECT_NE(log.lstLines.end(),
              std::find(log.lstLines.begin(), log.lstLines.end(), "I Removing version: 2024-05-04."));
    for (const std::string& strLine : log.lstLines)
        EXPECT_NE('E', strLine[0]) << strLine;
    EXPECT_TRUE(CTestTempFolder::Exists(folder / (Day(2) + "\\Docs\\a.txt")));
    EXPECT_TRUE(CTestTempFolder::Exists(folder / (Day(3) + "\\b.txt")));
}
