// Planning over the engine's real record of backed-up files, with registry keys exported by the
// system's registry editor.

#include "engine/BackupPlanner.h"
#include "engine/ManagerRecords.h"
#include "model/RegFilePath.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// Runs CBackupPlanner over a CFileInfoManager wrapped in CManagerRecords and checks what
// CreateTargetList leaves behind, on disk and in the manager. The first test changes a registry
// value between two plans and looks for the new value in the export that the first target lists.
// The second plans two plain files as a full run and looks up a record for each target's first
// file. Both drop the planner's log lines, since only targets, export and records are checked.
class CQuietLog : public ILog
{
public:
    void Separator(int) override {}
    void Write(int, int, const char*) override {}
};

TEST(RegistryPlan, EveryKindOfRunUploadsAFreshExportOfTheKey)
{
    // The process id keeps test processes that run at the same time off each other's key. It ends
    // up in the export's file name too, which is made from the key's last component.
    const std::string strSubKey = "Software\\VkRegistryPlanTest" + std::to_string(::GetCurrentProcessId());
    const std::string strKey = "HKEY_CURRENT_USER\\" + strSubKey;
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyA(HKEY_CURRENT_USER, strSubKey.c_str(), &hKey));
    ::RegSetValueExA(hKey, "Colour", 0, REG_SZ, (const BYTE*)"blue", 5);

    CStaticProperties props;
    ASSERT_EQ(ERR_OK, props.source.AddRoot(strKey, false));
    const std::string strExport = GetRegFilePath(strKey);
    CFileInfoManager manager;
    CManagerRecords records(manager);
    CBackupFilter everything;
    CQuietLog log;

    // The length 10 is given because the text holds zero bytes: without it the string would end
    // after the "g". The export is UTF-16, so "green" takes two bytes a character.
    const std::string strGreen("g\0r\0e\0e\0n\0", 10);
    for (int32_t nOptions : {0, (int32_t)BACKUP_ZIP_FOLDERS, (int32_t)BACKUP_SINGLE_ARCHIVE})
    {
        for (bool bFull : {false, true})
        {
            ::RegSetValueExA(hKey, "Colour", 0, REG_SZ, (const BYTE*)"blue", 5);
            props.config.nOptions = nOptions;
            {
                // This plan runs while the value is "blue"; a second plan that kept its export
                // would fail the search below.
                CBackupPlanner planner(records, props, everything, &log);
                TargetList list;
                ASSERT_EQ(ERR_OK, planner.CreateTargetList(list, bFull));
            }
            ::RegSetValueExA(hKey, "Colour", 0, REG_SZ, (const BYTE*)"green", 6);
            CBackupPlanner planner(records, props, everything, &log);
            TargetList list;
            ASSERT_EQ(ERR_OK, planner.CreateTargetList(list, bFull));
            // The export that the targets name holds the key as it is now.
            EXPECT_NE(std::string::npos, CTestTempFolder::ReadFile(strExport).find(strGreen))
                << "options " << nOptions << (bFull ? ", full" : ", incremental");
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(LowerPath(strExport), LowerPath(list.front().lstFiles.back()));
        }
    }
    ::RegCloseKey(hKey);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, strSubKey.c_str());
}

TEST(ManagerPlan, FullRunGivesEveryTakenFileARecordForItsResult)
{
    CTestTempFolder tree("full-plan");
    ::CreateDirectoryA((tree / "Docs").c_str(), nullptr);
    CTestTempFolder::WriteFile(tree / "Docs\\a.txt", "alpha");
    CTestTempFolder::WriteFile(tree / "x.txt", "x-ray");
    CStaticProperties props;
    ASSERT_EQ(ERR_OK, props.source.AddRoot(tree / "Docs", false));
    ASSERT_EQ(ERR_OK, props.source.AddRoot(tree / "x.txt", false));
    CFileInfoManager manager;
    CManagerRecords records(manager);
    CBackupFilter everything;
    CQuietLog log;
    for (int32_t nOptions : {0, (int32_t)BACKUP_ZIP_FILES})
    {
        // Without this the second round could find the first round's records and prove nothing
        // about its own plan.
        manager.Clear();
        props.config.nOptions = nOptions;
        CBackupPlanner planner(records, props, everything, &log);
        TargetList list;
        ASSERT_EQ(ERR_OK, planner.CreateTargetList(list, true));
        ASSERT_EQ(2u, list.size());
        CCritSecLock lock(manager.GetLock());
        for (const BackupTarget& target : list)
            EXPECT_NE(nullptr, manager.Find(target.lstFiles.front())) << target.lstFiles.front();
        EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(OPERATION_UPLOAD, tree / "x.txt", FILE_STATE_BACKED_UP, "x.txt", 5));
    }
}
}
