// The Actions page: commands and verification into the record, the e-mail report switched on
// only with recipients and a server, and the program pickers.

#include "WizardTestSupport.h"

#include "GreyText.h"

#include "gui/wizard/ActionsPageIds.h"
#include "gui/wizard/EmailNotificationDlgIds.h"

using namespace WizardTest;

namespace
{
// A local destination and a pre command are always set, while the post command stays empty, which
// the picker and prompt tests rely on. bMailTarget decides whether ticking the report finds its
// recipients and server or has to ask for them.
CStaticProperties SetWithActions(bool bMailTarget)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    props.actions.strPreCommand = "C:\\tools\\before.bat";
    // None of the tests types this value anywhere; it is there to show that OK carries it over
    // unchanged.
    props.actions.notification.strReserved = "kept as it was";
    if (bMailTarget)
    {
        props.actions.notification.strTo = "admin@example.com";
        props.actions.notification.strServer = "127.0.0.1";
    }
    return props;
}

// Returns void because the ASSERT macros need a function without a result.
void ShowActionsPage(CRunningSheet& run)
{
    // The side picture is the sign that the sheet has its controls; only then is the page changed.
    // The second wait is for the Actions page's own controls, which the tests use right after this
    // call.
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
    run.ChoosePage(&run.Wizard().m_pageActions);
    ASSERT_TRUE(run.WaitForItem(IDC_ACTIONS_PRE));
}
}   // namespace

TEST(ActionsPage, CommandsVerificationAndReportReachTheRecordOnOk)
{
    CRunningSheet run(SetWithActions(true), SheetKind::Properties);
    ShowActionsPage(run);
    EXPECT_EQ("C:\\tools\\before.bat", Driver::ReadText(run.Item(IDC_ACTIONS_PRE)));
    // The report starts switched off in the record, so the two controls that depend on it are
    // disabled even though recipients and server are filled in.
    EXPECT_FALSE(Driver::IsEnabled(run.Item(IDC_ACTIONS_EDIT_MAIL)));
    EXPECT_FALSE(Driver::IsEnabled(run.Item(IDC_ACTIONS_ERRORS_ONLY)));
    run.Screenshot("PropertiesActions");

    // Recipients and server are there: the tick opens no dialog.
    Driver::Click(run.Item(IDC_ACTIONS_SEND_MAIL));
    // The controls follow the click with a delay, so the first one is waited for; the other can
    // then be read directly.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(run.Item(IDC_ACTIONS_EDIT_MAIL)); }));
    EXPECT_TRUE(Driver::IsEnabled(run.Item(IDC_ACTIONS_ERRORS_ONLY)));
    // That no dialog opens can't be waited for, so the sheet must first have finished its work;
    // checked earlier, a dialog still on its way would be missed.
    run.WaitUntilIdle();
    EXPECT_EQ(nullptr, run.WindowOver());
    Driver::Click(run.Item(IDC_ACTIONS_ERRORS_ONLY));
    Driver::Click(run.Item(IDC_ACTIONS_VERIFY));
    // Emptying the box shows that a stored command can be removed: the record must end up with ""
    // and not with the old path.
    Driver::Type(run.Item(IDC_ACTIONS_PRE), "");
    Driver::Type(run.Item(IDC_ACTIONS_POST), "C:\\tools\\after.exe /quiet");
    // The tick must have arrived before OK is pressed, or the record could be written without it.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadCheck(run.Item(IDC_ACTIONS_VERIFY)) == BST_CHECKED; }));
    run.Screenshot("PropertiesActionsChanged");
    run.Press(PSBTN_OK);
    // Finish is expected to be true after OK and false after Cancel. The committed record is read
    // once the sheet has ended.
    ASSERT_TRUE(run.Finish());
    const CActionsConfig& actions = run.Wizard().GetCommitted().actions;
    EXPECT_EQ("", actions.strPreCommand);
    EXPECT_EQ("C:\\tools\\after.exe /quiet", actions.strPostCommand);
    EXPECT_TRUE(actions.bVerify);
    EXPECT_TRUE(actions.notification.bEnabled);
    EXPECT_TRUE(actions.notification.bErrorsOnly);
    EXPECT_EQ("admin@example.com", actions.notification.strTo);
    EXPECT_EQ("kept as it was", actions.notification.strReserved);
}

// The same tick is made twice: once its dialog is cancelled, and once it is filled in and
// confirmed.
TEST(ActionsPage, ReportWithoutRecipientsAsksForThemAndCancelUnticksIt)
{
    CRunningSheet run(SetWithActions(false), SheetKind::Properties);
    ShowActionsPage(run);
    Driver::Click(run.Item(IDC_ACTIONS_SEND_MAIL));
    HWND hDialog = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hDialog);
    EXPECT_EQ("Email Notification", Driver::ReadText(hDialog));
    EXPECT_FALSE(Driver::SaveScreenshot(hDialog, "ActionsEmailAsked").empty());
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    // The first dialog must be gone before the next tick, or the second wait could find the old
    // window.
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
    // The tick is taken back after the dialog has closed, so it is polled rather than read at
    // once.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadCheck(run.Item(IDC_ACTIONS_SEND_MAIL)) == BST_UNCHECKED; }));
    EXPECT_FALSE(Driver::IsEnabled(run.Item(IDC_ACTIONS_EDIT_MAIL)));

    // Filled in and confirmed, the report stays on.
    Driver::Click(run.Item(IDC_ACTIONS_SEND_MAIL));
    hDialog = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hDialog);
    Driver::Type(::GetDlgItem(hDialog, IDC_EMAIL_SERVER), "127.0.0.1");
    Driver::Type(::GetDlgItem(hDialog, IDC_EMAIL_TO), "admin@example.com");
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(run.Item(IDC_ACTIONS_SEND_MAIL)));
    // Cancel: the record is untouched.
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
    // The address was confirmed in the e-mail dialog, but cancelling the sheet still keeps it out
    // of the wizard's actions.
    EXPECT_EQ("", run.Wizard().m_actions.notification.strTo);
}

TEST(ActionsPage, ProgramPickerOpensOverThePageAndCancelKeepsThePath)
{
    CRunningSheet run(SetWithActions(false), SheetKind::Properties);
    ShowActionsPage(run);
    Driver::Click(run.Item(IDC_ACTIONS_BROWSE_POST));
    HWND hPicker = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hPicker);
    EXPECT_EQ("Run Program", Driver::ReadText(hPicker));
    // The picker is waited for until it has painted, so that the screenshot shows its contents.
    ASSERT_TRUE(Driver::WaitForPainted(hPicker));
    EXPECT_FALSE(Driver::SaveScreenshot(hPicker, "ActionsRunProgramPicker").empty());
    ::PostMessageA(hPicker, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hPicker); }));
    // The post command was empty before the picker opened and has to be empty after it is
    // cancelled.
    EXPECT_EQ("", Driver::ReadText(run.Item(IDC_ACTIONS_POST)));
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}

// The prompt is seen only as grey pixels, since the box's text reads as "". The filled pre command
// box serves as the measure: the frames' grey cancels out, and the margin of 20 has to come from
// the prompt. If the filled box counts 100, the empty one needs at least 121.
TEST(ActionsPage, EmptyCommandEditsShowTheirGreyPromptAndStoreNothing)
{
    CRunningSheet run(SetWithActions(false), SheetKind::Properties);
    ShowActionsPage(run);
    // The post command is empty and shows the prompt; the pre command holds its path.
    EXPECT_EQ("", Driver::ReadText(run.Item(IDC_ACTIONS_POST)));
    // (Both frames hold the same grey.)
    EXPECT_GT(GreyTextPixels(run.Item(IDC_ACTIONS_POST)), GreyTextPixels(run.Item(IDC_ACTIONS_PRE)) + 20);
    run.Screenshot("ActionsPageGreyPrompt");
    run.Press(PSBTN_OK);
    ASSERT_TRUE(run.Finish());
    // Pressing OK with the prompt showing must store an empty command, not the words of the
    // prompt.
    EXPECT_EQ("", run.Wizard().GetCommitted().actions.strPostCommand);
}
