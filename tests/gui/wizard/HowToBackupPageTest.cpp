// The How To Backup page: the option word it rebuilds, the password dialog it opens, and the
// stored password, which only a committed set that the engine took may change.

#include "WizardEngine.h"
#include "WizardTestSupport.h"

#include "gui/wizard/CommittedSet.h"
#include "gui/wizard/HowToBackupPageIds.h"
#include "gui/wizard/PasswordDlgIds.h"
#include "gui/wizard/WelcomePageIds.h"

using namespace WizardTest;

namespace
{
// Runs the wizard's sheet on a prepared set, works the How page and its password dialog, and
// checks the committed set and the stored password. A new password goes from the dialog to the
// page, with the sheet's OK into the committed set, and into the store only when SendCommittedSet
// has handed that set to the engine; Cancel drops it on the way. Tests that write the stored
// password create a CStoredPasswordScope first. The helpers assert inside void functions, so a
// failure there ends the helper and not the test that called it.
CStaticProperties EncryptedSet()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    props.source.AddRoot("C:\\windows\\", true);
    // There is no BACKUP_FULL, so the set is incremental, and no password in the set: the page
    // takes that from the store.
    props.config.nOptions = BACKUP_ENCRYPT | BACKUP_ZIP_FILES;
    return props;
}

// Opens the properties sheet's How page.
void ShowHowPage(CRunningSheet& run)
{
    // The side picture shows that the sheet is up. A sheet creates a page's window when the page
    // is first shown, so the encryption control is waited for after the switch.
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
    run.ChoosePage(&run.Wizard().m_pageHow);
    ASSERT_TRUE(run.WaitForItem(IDC_HOW_ENCRYPTION));
}

// Types the password into the password dialog opened over the sheet and presses OK.
void EnterPassword(HWND hSheet, const char* pszPassword, const char* pszScreenshot = nullptr)
{
    // The caller must already have made the page ask for a password; this only waits for the
    // dialog and fills it in.
    HWND hDialog = WaitForDialogOver({hSheet});
    ASSERT_NE(nullptr, hDialog);
    ASSERT_EQ("BlowFish Encryption", Driver::ReadText(hDialog));
    // The note has its picture beside it.
    EXPECT_NE(nullptr, ::GetDlgItem(hDialog, IDC_PASSWORD_NOTE_ICON));
    // The control can exist without a picture, so the icon itself is asked for too.
    EXPECT_NE(nullptr, (HICON)::SendDlgItemMessageA(hDialog, IDC_PASSWORD_NOTE_ICON, STM_GETICON, 0, 0));
    Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD), pszPassword);
    Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD_CONFIRM), pszPassword);
    // OK is enabled only while both edits hold the same text that is not empty, and a click on a
    // disabled button would do nothing.
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(::GetDlgItem(hDialog, IDOK)); }));
    if (pszScreenshot)
    {
        EXPECT_FALSE(Driver::SaveScreenshot(hDialog, pszScreenshot).empty());
    }
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    // Once the dialog is gone, the next window over the sheet can only be one that the page opened
    // in answer to the password.
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
}

}   // namespace

TEST(HowToBackupPage, CancelledSheetLeavesTheStoredPasswordAsItWas)
{
    CStoredPasswordScope scope;
    struct Case
    {
        const char* pszName;
        std::function<void(CRunningSheet&)> change;
    };
    // Two ways to change the password without committing. The first also leaves the tab, so the
    // page has already been left with its change when Cancel comes.
    const Case cases[] =
        {
            {"encryption switched off and the tab left",
             [](CRunningSheet& run) {
        ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_ENCRYPTION), 0));
        run.ChoosePage(&run.Wizard().m_pageScheduler);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&run.Wizard().m_pageScheduler); }));
             }},
            {"a new password set",
             [](CRunningSheet& run) {
        Driver::Click(run.Item(IDC_HOW_SET_PASSWORD));
        EnterPassword(run.Sheet(), "new secret");
        // The notice about the changed password lies over the sheet and has to be answered before
        // Cancel can be pressed.
        EXPECT_FALSE(AnswerBox({run.Sheet()}, "HowPasswordChangedThenCancelled").empty());
             }},
               };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        // Written anew for each case, so that the second does not depend on what the first left
        // behind.
        ASSERT_TRUE(WriteStoredPassword("old secret"));
        CRunningSheet run(EncryptedSet(), SheetKind::Properties);
        ShowHowPage(run);
        test.change(run);
        run.Press(PSBTN_CANCEL);
        // Finish tells how the sheet ended: false after Cancel, true after OK.
        EXPECT_FALSE(run.Finish());
        EXPECT_EQ("old secret", ReadStoredPassword());
    }
}

TEST(HowToBackupPage, CommittedPasswordIsStoredSealedOnlyOnceTheEngineTookTheSet)
{
    CStoredPasswordScope scope;
    ASSERT_TRUE(WriteStoredPassword("old secret"));
    CRunningEngine engine;
    ASSERT_TRUE(engine.IsReady());
    // The engine gets a first set, so that the checks of engine.Set() below can tell whether a
    // later one replaced it.
    ASSERT_EQ(ERR_OK, SendCommittedSet(engine.Client(), EncryptedSet(), false));

    CStaticProperties committed;
    {
        CRunningSheet run(EncryptedSet(), SheetKind::Properties);
        ShowHowPage(run);
        Driver::Click(run.Item(IDC_HOW_SET_PASSWORD));
        EnterPassword(run.Sheet(), "new secret", "BlowfishPasswordEntered");
        EXPECT_FALSE(AnswerBox({run.Sheet()}, "HowPasswordChangedThenCommitted").empty());
        run.Press(PSBTN_OK);
        ASSERT_TRUE(run.Finish());
        // Copied out while the sheet still exists; the block then ends the sheet before anything
        // is sent.
        committed = run.Wizard().GetCommitted();
    }
    // After OK the new password is in the committed set only, and the store still holds the old
    // one until the set is sent.
    EXPECT_EQ("new secret", committed.config.strPassword);
    EXPECT_EQ("old secret", ReadStoredPassword());

    // A store that fails is reported, and neither the set nor the password changes.
    CStaticProperties changed = committed;
    // The extra option makes this set differ from the one the engine has. Had the engine kept it,
    // its options would include BACKUP_FULL in the check below.
    changed.config.nOptions |= BACKUP_FULL;
    // The number is no open registry key, so writing the password there fails while the real
    // stored value stays out of reach.
    const RegValueInfo unwritable((HKEY)(ULONG_PTR)0x7654, "SOFTWARE\\Halvorix\\Vaultkeep\\Settings", "pwd");
    EXPECT_EQ(ERR_ACCESS_DENIED, SendCommittedSet(engine.Client(), changed, false, unwritable));
    // The options are those of the first set, so a password that cannot be stored also keeps the
    // new set from taking effect.
    EXPECT_EQ(BACKUP_ENCRYPT | BACKUP_ZIP_FILES, engine.Set().config.nOptions);
    EXPECT_EQ("old secret", ReadStoredPassword());
    EXPECT_STRNE("", DescribeSendFailure(ERR_ACCESS_DENIED));

    // The same committed set again, now with the usual place for the password: the failed try
    // before has not spoiled it.
    ASSERT_EQ(ERR_OK, SendCommittedSet(engine.Client(), committed, false));
    EXPECT_EQ("new secret", ReadStoredPassword());
    std::string strStored;
    // ReadStoredPassword gives the plain text, so the registry value is read directly to see that
    // it is kept in protected form.
    CRegistryValue(GetStoredPasswordValue()).ReadString(strStored, "");
    EXPECT_TRUE(IsProtectedStoredPassword(strStored));
    EXPECT_EQ(BACKUP_ENCRYPT | BACKUP_ZIP_FILES, engine.Set().config.nOptions);

    // Encryption switched off in a committed set forgets the stored password once sent.
    {
        CRunningSheet run(committed, SheetKind::Properties);
        ShowHowPage(run);
        ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_ENCRYPTION), 0));
        run.Press(PSBTN_OK);
        ASSERT_TRUE(run.Finish());
        committed = run.Wizard().GetCommitted();
    }
    // The sheet's OK alone does not clear the password either: the store changes when the set is
    // sent, in the same order as for a new password.
    EXPECT_EQ("new secret", ReadStoredPassword());
    ASSERT_EQ(ERR_OK, SendCommittedSet(engine.Client(), committed, false));
    EXPECT_EQ("", ReadStoredPassword());
    // BACKUP_ENCRYPT is gone from the engine's set and the compression option stays.
    EXPECT_EQ(BACKUP_ZIP_FILES, engine.Set().config.nOptions);
}

TEST(HowToBackupPage, ChoosingEncryptionWithoutAPasswordAsksForOneAndCancelTurnsItOffAgain)
{
    CStoredPasswordScope scope;
    ASSERT_TRUE(WriteStoredPassword(""));
    CStaticProperties props = EncryptedSet();
    // With no options the page starts at no encryption, where setting a password is disabled.
    props.config.nOptions = 0;
    CRunningSheet run(props, SheetKind::Properties);
    ShowHowPage(run);
    EXPECT_FALSE(Driver::IsEnabled(run.Item(IDC_HOW_SET_PASSWORD)));
    // Item 0 is no encryption and item 1 switches it on. With no password known, the choice itself
    // opens the dialog, without a click on the password button.
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_ENCRYPTION), 1));
    HWND hDialog = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hDialog);
    HWND hOk = ::GetDlgItem(hDialog, IDOK);
    EXPECT_FALSE(Driver::IsEnabled(hOk));
    struct Case
    {
        const char* pszPassword;
        const char* pszConfirm;
        bool bOk;
    };
    // Case counts, so "Secret" and "secret" do not match, and two empty edits are equal but still
    // refused. The matching pair comes last and leaves OK enabled for the picture.
    const Case cases[] = {
        {"Secret", "secret", false}, {"Secret", "", false}, {"", "", false}, {"Secret", "Secret", true}};
    for (const Case& test : cases)
    {
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD), test.pszPassword);
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD_CONFIRM), test.pszConfirm);
        EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(hOk) == test.bOk; }))
            << test.pszPassword << " / " << test.pszConfirm;
    }
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "BlowfishPasswordMatching").empty());
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
    // The page goes back to no encryption once the dialog's end reached it, not at once.
    EXPECT_TRUE(Driver::WaitFor([&]() { return ::SendMessageA(run.Item(IDC_HOW_ENCRYPTION), CB_GETCURSEL, 0, 0) == 0; }))
        << ::SendMessageA(run.Item(IDC_HOW_ENCRYPTION), CB_GETCURSEL, 0, 0);
    // With encryption off again the password button must be disabled too, as it was when the page
    // opened.
    EXPECT_TRUE(Driver::WaitFor([&]() { return !Driver::IsEnabled(run.Item(IDC_HOW_SET_PASSWORD)); }));

    // A password stored for an earlier set is not this set's: it is asked for all the same, and
    // the dialog does not offer the old one.
    ASSERT_TRUE(WriteStoredPassword("left over"));
    // The cancelled dialog has put the list back to item 0, so choosing item 1 is a change again
    // and the page has to react to it.
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_HOW_ENCRYPTION), 1));
    hDialog = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hDialog) << "the earlier set's password was taken without asking";
    // This set was not encrypted when the sheet opened, so the stored password is not its own. For
    // a set that starts encrypted, both edits are filled from the store.
    EXPECT_EQ("", Driver::ReadText(::GetDlgItem(hDialog, IDC_PASSWORD)));
    EXPECT_EQ("", Driver::ReadText(::GetDlgItem(hDialog, IDC_PASSWORD_CONFIRM)));
    EXPECT_FALSE(Driver::IsEnabled(::GetDlgItem(hDialog, IDOK)));
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "BlowfishPasswordOfANewSet").empty());
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
    EXPECT_TRUE(Driver::WaitFor([&]() { return ::SendMessageA(run.Item(IDC_HOW_ENCRYPTION), CB_GETCURSEL, 0, 0) == 0; }))
        << ::SendMessageA(run.Item(IDC_HOW_ENCRYPTION), CB_GETCURSEL, 0, 0);
    run.Press(PSBTN_CANCEL);
    run.Finish();
    // Neither the cancelled dialog nor the cancelled sheet may clear a password that belongs to
    // another set.
    EXPECT_EQ("left over", ReadStoredPassword());
}

// The set's own stored password fills the dialog; keeping it says nothing, and a new one tells the
// user that the next backup writes every file again under it.
TEST(HowToBackupPage, ANewPasswordForAnEncryptedSetSaysEveryFileIsWrittenAgain)
{
    CStoredPasswordScope scope;
    ASSERT_TRUE(WriteStoredPassword("old secret"));
    CRunningSheet run(EncryptedSet(), SheetKind::Properties);
    ShowHowPage(run);
    Driver::Click(run.Item(IDC_HOW_SET_PASSWORD));
    HWND hDialog = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hDialog);
    // The set is already encrypted when the sheet opens, so the stored password counts as its own
    // and fills both edits. OK is therefore enabled with nothing typed.
    EXPECT_EQ("old secret", Driver::ReadText(::GetDlgItem(hDialog, IDC_PASSWORD)));
    EXPECT_EQ("old secret", Driver::ReadText(::GetDlgItem(hDialog, IDC_PASSWORD_CONFIRM)));
    ASSERT_TRUE(Driver::IsEnabled(::GetDlgItem(hDialog, IDOK)));
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
    // A box that must not come cannot be waited for. The sheet is first left to finish its work,
    // so that a late notice would be open by the time of the check.
    run.WaitUntilIdle();
    EXPECT_EQ(nullptr, run.WindowOver()) << "the same password was called new";

    Driver::Click(run.Item(IDC_HOW_SET_PASSWORD));
    EnterPassword(run.Sheet(), "new secret");
    const std::vector<std::string> told = AnswerBox({run.Sheet()}, "HowPasswordChanged");
    // The text matters here: the user has to learn that the next backup takes every file again and
    // not just the changed ones.
    EXPECT_TRUE(Contains(told, "The encryption password was changed.\nThe next backup will write every file again, "
                               "encrypted with the new password."))
        << ::testing::PrintToString(told);
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
    EXPECT_EQ("old secret", ReadStoredPassword());
}

TEST(HowToBackupPage, NextWithEncryptionAndNoPasswordStaysOnThePage)
{
    CStoredPasswordScope scope;
    ASSERT_TRUE(WriteStoredPassword(""));
    // The set asks for encryption while the store is empty, so the How page cannot be left without
    // asking for a password.
    CRunningSheet run(EncryptedSet(), SheetKind::NewSet);
    ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_BACKUP));
    // Next up to the How page, each press taken to its end before the next: a page that keeps the
    // sheet (a box it opened, a refusal) fails the test with what it shows instead of hanging it.
    for (int nPress = 0; nPress < 8 && !run.IsActive(&run.Wizard().m_pageHow) && run.WindowOver() == nullptr; ++nPress)
    {
        // At most eight presses are made. The page and any window over the sheet are looked at
        // again only when the sheet is idle, so a slow page change is not answered with a second
        // press.
        run.Press(PSBTN_NEXT);
        run.WaitUntilIdle();
    }
    if (!run.IsActive(&run.Wizard().m_pageHow))
    {
        run.Screenshot("WizardHowPageNotReached");
        const HWND hOver = run.WindowOver();
        // FAIL returns from the test, so everything below can rely on the How page being active.
        FAIL() << "Next did not lead to the How page; over the sheet: "
               << (hOver ? ::testing::PrintToString(Driver::ReadChildTexts(hOver)) : std::string("nothing"));
    }
    ASSERT_TRUE(run.WaitForItem(IDC_HOW_ENCRYPTION));
    run.Screenshot("WizardHowToBackup");
    run.Press(PSBTN_NEXT);
    HWND hDialog = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hDialog);
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "BlowfishPasswordAskedOnNext").empty());
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    // Nothing has waited for the cancelled dialog to close, so it is listed beside the sheet as a
    // known window and is not taken for the refusal box.
    EXPECT_TRUE(Contains(AnswerBox({run.Sheet(), hDialog}, "HowRefusedWithoutPassword"),
                         "Please specify encryption password."));
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageHow));
    // A password given on the next try lets the user on.
    run.Press(PSBTN_NEXT);
    EnterPassword(run.Sheet(), "pass");
    run.WaitUntilIdle();
    // The press that asked for the password does not turn the page. It takes one more Next, which
    // then finds the password and goes on to the scheduler.
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageHow));
    EXPECT_EQ(nullptr, run.WindowOver());
    run.Press(PSBTN_NEXT);
    EXPECT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&run.Wizard().m_pageScheduler); }));
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
    // A password was entered and accepted by the page, but the sheet was cancelled, so the store
    // stays empty.
    EXPECT_EQ("", ReadStoredPassword());
}

TEST(HowToBackupPage, OptionWordIsRebuiltFromTheControls)
{
    CStoredPasswordScope scope;
    CStaticProperties props = EncryptedSet();
    props.config.nOptions = BACKUP_ZIP_FILES | BACKUP_SINGLE_ARCHIVE;
    CRunningSheet run(props, SheetKind::Properties);
    ShowHowPage(run);
    // Both archive options together select item 3, "Single ZIP".
    EXPECT_EQ(3, (int)::SendMessageA(run.Item(IDC_HOW_COMPRESSION), CB_GETCURSEL, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"No Compression", "ZIP Each File", "ZIP Each Folder", "Single ZIP"}),
              Driver::ReadComboItems(run.Item(IDC_HOW_COMPRESSION)));
    // The box shows the reverse of BACKUP_FULL: the option is not in the set, so incremental is
    // ticked.
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(run.Item(IDC_HOW_INCREMENTAL)));
    EXPECT_FALSE(Driver::IsEnabled(run.Item(IDC_HOW_CONFIGURE_TIME_STAMP)));
    run.Screenshot("PropertiesHowToBackup");

    // Unticking incremental is what puts BACKUP_FULL into the rebuilt options.
    Driver::Click(run.Item(IDC_HOW_INCREMENTAL));
    // The template is there already: ticking opens no dialog and only enables Configure.
    Driver::Click(run.Item(IDC_HOW_TIME_STAMP));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(run.Item(IDC_HOW_CONFIGURE_TIME_STAMP)); }));
    // The sheet is idle before the check, so a dialog opened late by the tick would be seen.
    run.WaitUntilIdle();
    EXPECT_EQ(nullptr, run.WindowOver());
    run.Press(PSBTN_OK);
    ASSERT_TRUE(run.Finish());
    // From the starting options, BACKUP_SINGLE_ARCHIVE stays through item 3, BACKUP_FULL comes
    // from the unticked incremental box and BACKUP_TIME_STAMPED from the ticked one.
    // BACKUP_ZIP_FILES is not expected back: the options are built from the controls and not added
    // to the old value.
    EXPECT_EQ(BACKUP_SINGLE_ARCHIVE | BACKUP_FULL | BACKUP_TIME_STAMPED, run.Wizard().GetCommitted().config.nOptions);
}

TEST(HowToBackupPage, EachGroupShowsItsIcon)
{
    CRunningSheet run(EncryptedSet(), SheetKind::Properties);
    ShowHowPage(run);
    for (int nID : { IDC_HOW_GENERAL_ICON, IDC_HOW_COMPRESSION_ICON, IDC_HOW_ENCRYPTION_ICON, IDC_HOW_TIME_STAMP_ICON })
    {
        // Stops the test when the control is missing, since the calls below need a real window.
        ASSERT_NE(nullptr, run.Item(nID)) << nID;
        EXPECT_NE(nullptr, (HICON)::SendMessageA(run.Item(nID), STM_GETICON, 0, 0)) << nID;
        RECT rc;
        ::GetClientRect(run.Item(nID), &rc);
        // A client rectangle starts at 0, 0, so right and bottom are the width and height: each
        // icon has to measure 16 by 16 pixels.
        EXPECT_EQ(16, rc.right) << nID;
        EXPECT_EQ(16, rc.bottom) << nID;
    }
    run.Screenshot("HowPageGroupIcons");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}
