// A new set built page by page in the wizard, committed, sent to the real engine and read back
// field by field; then the Properties sheet changing every page and cancelled, which leaves the
// engine's set and the stored password as they were.

#include <winsock2.h>

#include "WizardEngine.h"
#include "WizardTestSupport.h"

#include "gui/wizard/ActionsPageIds.h"
#include "gui/wizard/CommittedSet.h"
#include "gui/wizard/EmailNotificationDlg.h"
#include "gui/wizard/EmailNotificationDlgIds.h"
#include "gui/wizard/FilterSettingsDlgIds.h"
#include "gui/wizard/HowToBackupPageIds.h"
#include "gui/wizard/PasswordDlgIds.h"
#include "gui/wizard/SchedulerPageIds.h"
#include "gui/wizard/TimeStampDlgIds.h"
#include "gui/wizard/WelcomePageIds.h"
#include "gui/wizard/WhatToBackupPageIds.h"
#include "tests/engine/mail/RecordedMail.h"
#include "tests/support/ScratchRegistryKey.h"
#include "tests/support/TempFolder.h"

#include "TreeItems.h"

#include <algorithm>
#include <cstdlib>

using namespace WizardTest;

namespace
{
// Presses Next and waits until the expected page is active, so that the lines after a call can
// reach that page's controls. A failed ASSERT_TRUE leaves only this helper: the test is marked
// failed but runs on with its next line.
void Next(CRunningSheet& run, CPropertyPage* pExpected)
{
    run.Press(PSBTN_NEXT);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.IsActive(pExpected); }));
}

// A list view keeps its check box as a state image counted from 1: image 1 is the empty box and
// image 2 the ticked one. The state mask covers the image alone, so selection and focus of the
// item stay as they are. The message is sent, not posted, so the item may live on the stack.
void SetChecked(HWND hList, int nItem, bool bChecked)
{
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(bChecked ? 2 : 1);
    ::SendMessageA(hList, LVM_SETITEMSTATE, nItem, (LPARAM)&item);
}

// The least both tests start from: a folder destination given as a full path and one source root.
// Each test then replaces or adds what it needs.
CStaticProperties LocalSet()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    props.source.AddRoot("C:\\windows\\", true);
    return props;
}
}   // namespace

// The sheet gets only the roots and the destination ready made; the other settings are entered
// through the controls. The set read back from the engine is compared with the committed one as a
// whole and then with literal values, because a setting that a page failed to take over would be
// missing on both sides and the whole comparison would still pass.
TEST(WholeSheet, NewSetBuiltPageByPageReachesTheEngineFieldByField)
{
    // Declared before the engine and the sheet, so it is destroyed after both of them.
    CStoredPasswordScope scope;
    // The empty password is the starting point for two later checks: it is still empty after
    // Finish, and it is the typed one after the set was sent.
    ASSERT_TRUE(WriteStoredPassword(""));
    CRunningEngine engine;
    // The constructor cannot assert, so a program that did not start or a channel that did not
    // open shows only here.
    ASSERT_TRUE(engine.IsReady());
    // Process id and tick count make the subject this run's own, so the search for the recorded
    // message cannot be satisfied by one from an earlier run.
    const std::string strSubject =
        "Wizard set " + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());

    // One file for each outcome: a.txt stays in, b.log falls to the mask, and c.txt goes out with
    // its folder.
    CTestTempFolder folder("wholesheet");
    folder.File("docs\\a.txt");
    folder.File("docs\\b.log");
    folder.File("docs\\sub\\c.txt");
    CScratchRegistryKey scratch("WholeSheet");
    ASSERT_TRUE(scratch.Set("value", "x"));
    CStaticProperties props = LocalSet();
    // Drops the root that LocalSet added. The folder and the registry key are then the only roots,
    // which the count of two at the end relies on.
    props.source = CBackupSource();
    ASSERT_EQ(ERR_OK, props.source.AddRoot(folder / "docs\\", true));
    ASSERT_EQ(ERR_OK, props.source.AddRoot(scratch.Path(), true));

    CRunningSheet run(props, SheetKind::NewSet);
    CBackupWizard& wizard = run.Wizard();
    ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_BACKUP));
    Next(run, &wizard.m_pageWhat);

    // What: the folder's sub-folder excluded, and "*.log" files left out by the masks.
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    const HWND hTree = run.Item(IDC_WHAT_TREE);
    // The folder root is listed under its last name, the registry root under its whole path.
    HTREEITEM hDocs = FindTreeChild(hTree, nullptr, "docs");
    ASSERT_NE(nullptr, hDocs);
    EXPECT_NE(nullptr, FindTreeChild(hTree, nullptr, scratch.Path()));
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hDocs);
    // The children are looked up only after the expand message has returned.
    HTREEITEM hSub = FindTreeChild(hTree, hDocs, "sub");
    HTREEITEM hLog = FindTreeChild(hTree, hDocs, "b.log");
    ASSERT_TRUE(hSub && hLog);
    ASSERT_TRUE(ClickStateIcon(hTree, hSub));
    // The state image number sits in bits 12 to 15 of a tree item's state, so 0x3000 is image 3.
    // The parent takes it once one of its children has been clicked out.
    ASSERT_TRUE(Driver::WaitFor([&]() { return StateOf(hTree, hDocs) == 0x3000; }));
    Driver::Click(run.Item(IDC_WHAT_FILTER));
    HWND hFilter = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hFilter);
    // With everything included, the masks name what is left out. That is why "*.log" lets a.txt
    // through and stops b.log in the MatchPath checks below.
    Driver::Click(::GetDlgItem(hFilter, IDC_FILTER_INCLUDE_ALL));
    Driver::Type(::GetDlgItem(hFilter, IDC_FILTER_MASKS), "*.log");
    Driver::Click(::GetDlgItem(hFilter, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hFilter); }));
    EXPECT_TRUE(Driver::WaitFor([&]() { return StateOf(hTree, hLog) == 0x2000; }));
    run.Screenshot("WholeSheetWhat");
    // Where: the set's local folder stands as it came.
    Next(run, &wizard.m_pageWhere);
    // The Where page refuses an empty or relative folder; "C:\backup\" is a full path, so Next
    // passes without a change on the page.
    Next(run, &wizard.m_pageHow);
    ASSERT_TRUE(run.WaitForItem(IDC_HOW_ENCRYPTION));

    // How: zip each folder, full, Blowfish with matching entries, hourly time stamps keeping 5.
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_COMPRESSION), 2));
    // A single click turns the option off, which is what puts BACKUP_FULL among the stored
    // options.
    Driver::Click(run.Item(IDC_HOW_INCREMENTAL));
    // Choosing this row opens the password dialog by itself; no other button is pressed for it.
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_ENCRYPTION), 1));
    HWND hPassword = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hPassword);
    Driver::Type(::GetDlgItem(hPassword, IDC_PASSWORD), "Wizard Secret");
    Driver::Type(::GetDlgItem(hPassword, IDC_PASSWORD_CONFIRM), "Wizard Secret");
    // OK has to become enabled first, which needs both entries to be in place.
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(::GetDlgItem(hPassword, IDOK)); }));
    Driver::Click(::GetDlgItem(hPassword, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hPassword); }));
    Driver::Click(run.Item(IDC_HOW_TIME_STAMP));
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(run.Item(IDC_HOW_CONFIGURE_TIME_STAMP)); }));
    Driver::Click(run.Item(IDC_HOW_CONFIGURE_TIME_STAMP));
    HWND hTimeStamp = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hTimeStamp);
    ASSERT_TRUE(Driver::ChooseComboItem(::GetDlgItem(hTimeStamp, IDC_TIME_STAMP_PERIOD), 1));
    CTimeStampConfig hourly;
    hourly.strTemplate = "{Year}-{Month}-{Day}_{Hour}";
    // FormatNow is called again on each try, so the expected text follows the clock instead of
    // being fixed when the wait begins.
    EXPECT_TRUE(Driver::WaitFor(
        [&]() { return Driver::ReadText(::GetDlgItem(hTimeStamp, IDC_TIME_STAMP_EXAMPLE)) == hourly.FormatNow(); }));
    Driver::Type(::GetDlgItem(hTimeStamp, IDC_TIME_STAMP_KEEP), "5");
    EXPECT_FALSE(Driver::SaveScreenshot(hTimeStamp, "WholeSheetTimeStamp").empty());
    Driver::Click(::GetDlgItem(hTimeStamp, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hTimeStamp); }));
    run.Screenshot("WholeSheetHow");
    Next(run, &wizard.m_pageScheduler);

    // Scheduler: weekly on Monday and Thursday.
    Driver::Click(run.Item(IDC_SCHEDULE_ENABLED));
    Driver::Click(run.Item(IDC_SCHEDULE_WEEKLY));
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::IsVisible(run.Item(IDC_SCHEDULE_DAYS)); }));
    // All seven days are set, not just the two wanted, so a day ticked beforehand cannot slip into
    // the result. Day 0 is Sunday, which makes 1 Monday and 4 Thursday.
    for (int nDay = 0; nDay < 7; ++nDay)
        SetChecked(run.Item(IDC_SCHEDULE_DAYS), nDay, nDay == 1 || nDay == 4);
    run.Screenshot("WholeSheetScheduler");
    Next(run, &wizard.m_pageActions);

    // Actions: commands, verification, and the report, whose test message reaches the server.
    Driver::Type(run.Item(IDC_ACTIONS_PRE), "C:\\tools\\before.bat");
    Driver::Type(run.Item(IDC_ACTIONS_POST), "C:\\tools\\after.exe");
    Driver::Click(run.Item(IDC_ACTIONS_VERIFY));
    Driver::Click(run.Item(IDC_ACTIONS_SEND_MAIL));
    HWND hMail = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hMail);
    Driver::Type(::GetDlgItem(hMail, IDC_EMAIL_SERVER), "127.0.0.1");
    Driver::Type(::GetDlgItem(hMail, IDC_EMAIL_FROM), "backup@example.com");
    Driver::Type(::GetDlgItem(hMail, IDC_EMAIL_TO), "admin@example.com");
    Driver::Type(::GetDlgItem(hMail, IDC_EMAIL_SUBJECT), strSubject);
    Driver::Click(::GetDlgItem(hMail, IDC_EMAIL_ADVANCED));
    // This dialog opens over the mail dialog, so both windows already open are passed.
    HWND hAdvanced = WaitForDialogOver({run.Sheet(), hMail});
    ASSERT_NE(nullptr, hAdvanced);
    // The mail server's port is read from a file in its folder. Going through atoi and back leaves
    // digits only: "2525" followed by a line end is typed as "2525".
    const std::string strPort = ReadWholeFile(SmtpPeerFolder() + "\\port");
    Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_PORT), std::to_string(std::atoi(strPort.c_str())));
    Driver::Click(::GetDlgItem(hAdvanced, IDC_SMTP_AUTH));
    Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_LOGIN), VK_SMTP_TEST_USER);
    Driver::Type(::GetDlgItem(hAdvanced, IDC_SMTP_PASSWORD), VK_SMTP_TEST_PASSWORD);
    Driver::Click(::GetDlgItem(hAdvanced, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hAdvanced); }));
    // The test message is sent while the mail dialog is still open, so it has to use the values
    // just typed, before OK takes them over.
    Driver::Click(::GetDlgItem(hMail, IDC_EMAIL_SEND_TEST));
    EXPECT_TRUE(Contains(AnswerBox({run.Sheet(), hMail}, "WholeSheetTestMessage"), kTestSent));
    // The success text is only the program's word; the recorded message shows that the server
    // received it.
    EXPECT_NE("", FindRecordedMail(strSubject));
    Driver::Click(::GetDlgItem(hMail, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hMail); }));
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(run.Item(IDC_ACTIONS_SEND_MAIL)));
    run.Screenshot("WholeSheetActions");
    run.Press(PSBTN_FINISH);
    ASSERT_TRUE(run.Finish());

    const CStaticProperties committed = wizard.GetCommitted();
    // Finish alone does not store the password. It is written when the committed set is sent, as
    // the check after the sending shows.
    EXPECT_EQ("", ReadStoredPassword());
    ASSERT_EQ(ERR_OK, SendCommittedSet(engine.Client(), committed, true));
    EXPECT_EQ("Wizard Secret", ReadStoredPassword());

    // Asks the engine for its set over the channel instead of reusing the one that was sent.
    const CStaticProperties stored = engine.Set();
    EXPECT_TRUE(stored == committed);
    SourceList roots;
    stored.source.GetRoots(roots);
    ASSERT_EQ(2u, roots.size());
    EXPECT_TRUE(std::any_of(roots.begin(), roots.end(),
                            [&](const SourceInfo& root) { return root.strPath == scratch.Path(); }));
    const std::string strDocs = LowerPath(folder / "docs\\");
    EXPECT_TRUE(stored.source.IsIncluded(strDocs + "a.txt"));
    // Only the sub-folder was clicked, yet the file in it is out too: an exclusion covers what
    // lies below it.
    EXPECT_FALSE(stored.source.IsIncluded(strDocs + "sub\\"));
    EXPECT_FALSE(stored.source.IsIncluded(strDocs + "sub\\c.txt"));
    EXPECT_TRUE(stored.source.m_filter.bIncludeAll);
    EXPECT_EQ("*.log", stored.source.m_filter.GetMasks());
    EXPECT_TRUE(stored.source.m_filter.MatchPath(strDocs + "a.txt"));
    EXPECT_FALSE(stored.source.m_filter.MatchPath(strDocs + "b.log"));
    EXPECT_EQ(HostInfo::PROTOCOL_LOCAL, stored.host.nProtocol);
    EXPECT_EQ("C:\\backup\\", stored.host.strFolder);
    // Compared for equality, so a flag too many fails as well as a missing one.
    EXPECT_EQ(BACKUP_ZIP_FOLDERS | BACKUP_FULL | BACKUP_ENCRYPT | BACKUP_TIME_STAMPED, stored.config.nOptions);
    EXPECT_EQ("{Year}-{Month}-{Day}_{Hour}", stored.config.timeStamp.strTemplate);
    EXPECT_EQ(5, stored.config.timeStamp.nKeep);
    EXPECT_TRUE(stored.schedule.bEnabled);
    EXPECT_EQ(ScheduleInfo::Weekly, stored.schedule.schedule.nType);
    // One bit for each chosen day: 1 << 1 is 0x02 for Monday and 1 << 4 is 0x10 for Thursday,
    // together 0x12.
    EXPECT_EQ(0x12, stored.schedule.schedule.nParam);
    EXPECT_EQ("C:\\tools\\before.bat", stored.actions.strPreCommand);
    EXPECT_EQ("C:\\tools\\after.exe", stored.actions.strPostCommand);
    EXPECT_TRUE(stored.actions.bVerify);
    EXPECT_TRUE(stored.actions.notification.bEnabled);
    EXPECT_EQ("admin@example.com", stored.actions.notification.strTo);
    EXPECT_EQ("backup@example.com", stored.actions.notification.strFrom);
    EXPECT_EQ(strSubject, stored.actions.notification.strSubject);
    EXPECT_EQ("127.0.0.1", stored.actions.notification.strServer);
    EXPECT_EQ(std::atoi(strPort.c_str()), stored.actions.notification.nPort);
    EXPECT_EQ(VK_SMTP_TEST_USER, stored.actions.notification.strUser);
}

// Gives the engine a set, changes it on three pages of a sheet connected to that engine, and
// cancels. The engine's set and the stored password are then compared with what was read before
// the sheet opened.
TEST(WholeSheet, PropertiesChangedOnEveryPageAndCancelledChangeNothing)
{
    CStoredPasswordScope scope;
    ASSERT_TRUE(WriteStoredPassword("first secret"));
    CRunningEngine engine;
    ASSERT_TRUE(engine.IsReady());
    CStaticProperties props = LocalSet();
    props.config.nOptions = BACKUP_ENCRYPT | BACKUP_ZIP_FILES;
    props.schedule.bEnabled = true;
    props.schedule.schedule.nType = ScheduleInfo::Daily;
    props.actions.strPreCommand = "C:\\tools\\before.bat";
    ASSERT_EQ(ERR_OK, SendCommittedSet(engine.Client(), props, false));
    // The set to compare with is read back from the engine, not taken from props, so anything the
    // engine adjusts while storing does not count as a change.
    const CStaticProperties before = engine.Set();
    std::string strStoredBefore;
    // The registry text is kept beside the password it stands for, so a rewrite that changes the
    // text but still reads back as the same password would be noticed.
    CRegistryValue(GetStoredPasswordValue()).ReadString(strStoredBefore, "");

    // The sheet talks to the engine whose set must stay as it was.
    CRunningSheet run(before, SheetKind::Properties, true, &engine.Client());
    CBackupWizard& wizard = run.Wizard();
    // A Properties sheet keeps one caption for all its tabs, so the side picture, not a title,
    // tells that the first page is there.
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
    run.ChoosePage(&wizard.m_pageHow);
    ASSERT_TRUE(run.WaitForItem(IDC_HOW_ENCRYPTION));
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_ENCRYPTION), 0));
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_COMPRESSION), 3));
    run.ChoosePage(&wizard.m_pageScheduler);
    ASSERT_TRUE(run.WaitForItem(IDC_SCHEDULE_ENABLED));
    // The set came with its schedule enabled, so this click is a real change.
    Driver::Click(run.Item(IDC_SCHEDULE_ENABLED));
    run.ChoosePage(&wizard.m_pageActions);
    ASSERT_TRUE(run.WaitForItem(IDC_ACTIONS_PRE));
    Driver::Type(run.Item(IDC_ACTIONS_PRE), "C:\\tools\\other.bat");
    // Going back to another page makes the sheet deactivate the Actions page. The typed command
    // has thus been through the leaving of a page before Cancel is pressed.
    run.ChoosePage(&wizard.m_pageHow);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&wizard.m_pageHow); }));
    run.Screenshot("WholeSheetPropertiesChanged");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());

    EXPECT_TRUE(engine.Set() == before);
    std::string strStoredAfter;
    CRegistryValue(GetStoredPasswordValue()).ReadString(strStoredAfter, "");
    EXPECT_EQ(strStoredBefore, strStoredAfter);
    EXPECT_EQ("first secret", ReadStoredPassword());
}
