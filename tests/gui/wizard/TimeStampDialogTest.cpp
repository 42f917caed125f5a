// The time-stamp dialogs as a user meets them: presets and the live example, the count of
// versions kept, the custom template with its tag links and its refusals.

#include "WizardTestSupport.h"

#include "LinkClick.h"

#include "foundation/TimeStamp.h"
#include "gui/wizard/TimeStampDlg.h"
#include "gui/wizard/TimeStampDlgIds.h"
#include "gui/wizard/TimeStampFormat.h"

using namespace WizardTest;

namespace
{
// Runs the time-stamp options dialog against a local configuration, drives its controls the way a
// user would, and compares what the dialog shows and what it writes back. Each test takes its
// configuration from TimeStampedConfig, hands CRunningDialog a lambda that calls DoModal, and
// checks that the dialog came up before touching its items. A click on OK or Cancel ends the
// dialog, and Finish returns the modal result before the last look at the configuration. The
// lambda refers to that configuration, which is therefore declared before the runner and outlives
// it. ExpandNow supplies the expected example text from the local clock.
std::string ExpandNow(const std::string& strFormat)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    std::string strText;
    FormatTimeStamp(CTimeStamp(now), strFormat.data(), strFormat.data() + strFormat.size(), strText);
    return strText;
}

CBackupConfig TimeStampedConfig()
{
    // BACKUP_TIME_STAMPED is left out of the options here, so a test that finds it afterwards
    // knows that OK in the dialog has added it.
    CBackupConfig config;
    config.nOptions = BACKUP_ZIP_FILES;
    config.timeStamp.strTemplate = "{Year}-{Month}-{Day}";
    config.timeStamp.nKeep = 7;
    return config;
}

int SelectedPeriod(HWND hDialog)
{
    // CB_GETCURSEL gives the index of the selected line, or CB_ERR (-1) without a selection.
    // Comparing it with the TSP_ values works as long as the list keeps the order of those
    // constants.
    return (int)::SendDlgItemMessageA(hDialog, IDC_TIME_STAMP_PERIOD, CB_GETCURSEL, 0, 0);
}
} // namespace

TEST(TimeStampDialog, PresetsReplaceTheTemplateAndTheExampleFollowsIt)
{
    CBackupConfig config = TimeStampedConfig();
    CRunningDialog run([&]() { return CTimeStampOptionsDlg(&config).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    EXPECT_EQ("Time Stamp Backup Options", Driver::ReadText(run.Dialog()));
    EXPECT_EQ((std::vector<std::string>{ "Every Minute", "Hourly", "Daily", "Monthly", "Yearly" }),
              Driver::ReadComboItems(run.Item(IDC_TIME_STAMP_PERIOD)));
    // The default template is not the Daily preset's, but daily all the same.
    EXPECT_EQ(TSP_DAILY, SelectedPeriod(run.Dialog()));
    EXPECT_EQ("7", Driver::ReadText(run.Item(IDC_TIME_STAMP_KEEP)));
    // The expected text is expanded anew at each try, so it keeps up with the clock while the
    // dialog's own example catches up.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_EXAMPLE)) == ExpandNow("{Year}-{Month}-{Day}"); }));
    // The time-stamp picture of the How page's group stands beside the count.
    ASSERT_NE(nullptr, run.Item(IDC_TIME_STAMP_ICON));
    // The control can exist without a picture; STM_GETICON returns null in that case, which is why
    // the icon is asked for as well.
    EXPECT_NE(nullptr, (HICON)::SendMessageA(run.Item(IDC_TIME_STAMP_ICON), STM_GETICON, 0, 0));
    run.Screenshot("TimeStampOptions");

    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_TIME_STAMP_PERIOD), TSP_MONTHLY));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_FORMAT)) == "{Year}-{MonthName}"; }));
    // The example is awaited apart from the template edit, since a new template in the edit does
    // not yet prove that the example was redrawn from it.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_EXAMPLE)) == ExpandNow("{Year}-{MonthName}"); }));
    run.Screenshot("TimeStampOptionsMonthly");
    // Nothing reaches the configuration before OK, and Cancel keeps it so.
    EXPECT_EQ("{Year}-{Month}-{Day}", config.timeStamp.strTemplate);
    Driver::Click(run.Item(IDCANCEL));
    EXPECT_EQ(IDCANCEL, run.Finish());
    EXPECT_EQ("{Year}-{Month}-{Day}", config.timeStamp.strTemplate);
    // The flag for time stamps must be absent too: Cancel drops the change of options as well as
    // the change of template.
    EXPECT_EQ(BACKUP_ZIP_FILES, config.nOptions);
}

TEST(TimeStampDialog, KeptVersionsOutsideOneToAHundredAreRefusedAtOk)
{
    CBackupConfig config = TimeStampedConfig();
    CRunningDialog run([&]() { return CTimeStampOptionsDlg(&config).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    struct Case
    {
        const char* pszCount;
        // Two refusals are told apart: a number out of range, and text that is no number.
        // 3000000000 is above INT_MAX (2147483647) and would be -1294967296 in 32 signed bits, yet
        // it has to get the range message.
        const char* pszMessage;
    };
    // 3000000000 would turn negative in the set, and the clean-up would keep one version.
    const Case cases[] = {
        { "3000000000", "Enter a positive integer between 1 and 100." },
        { "0", "Enter a positive integer between 1 and 100." },
        { "101", "Enter a positive integer between 1 and 100." },
        { "", "Please enter a positive integer." },
        { "ten", "Please enter a positive integer." },
    };
    for (const Case& test : cases)
    {
        // The same dialog serves all the cases, so each count has to replace the one typed before
        // it.
        Driver::Type(run.Item(IDC_TIME_STAMP_KEEP), test.pszCount);
        Driver::Click(run.Item(IDOK));
        // The count becomes part of the screenshot's name; the empty one is written out as "empty"
        // so that its picture can be recognised.
        const std::vector<std::string> texts = AnswerBox({ run.Dialog() }, std::string("TimeStampKeepRefused_") + (*test.pszCount ? test.pszCount : "empty"));
        EXPECT_TRUE(Contains(texts, test.pszMessage)) << test.pszCount;
        // A refusal must leave the dialog open, and the next case needs it to type into.
        EXPECT_TRUE(::IsWindow(run.Dialog())) << test.pszCount;
    }
    // Read while the dialog is still open: none of the refused counts has reached the
    // configuration, not even for a moment that a later Cancel would have to undo.
    EXPECT_EQ(7, config.timeStamp.nKeep);

    // 100 is the upper limit and still allowed, where 101 was refused above.
    Driver::Type(run.Item(IDC_TIME_STAMP_KEEP), "100");
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_TIME_STAMP_PERIOD), TSP_HOURLY));
    // OK is clicked after the Hourly template has arrived in the edit, so the template checked
    // below is sure to be the preset's.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_FORMAT)) == "{Year}-{Month}-{Day}_{Hour}"; }));
    Driver::Click(run.Item(IDOK));
    EXPECT_EQ(IDOK, run.Finish());
    EXPECT_EQ(100, config.timeStamp.nKeep);
    EXPECT_EQ("{Year}-{Month}-{Day}_{Hour}", config.timeStamp.strTemplate);
    // OK adds the time-stamp flag to the options and keeps the ZIP flag that was there before.
    EXPECT_EQ(BACKUP_ZIP_FILES | BACKUP_TIME_STAMPED, config.nOptions);
}

TEST(TimeStampDialog, ExampleRefreshLeavesACountBeingTypedAlone)
{
    CBackupConfig config = TimeStampedConfig();
    CRunningDialog run([&]() { return CTimeStampOptionsDlg(&config).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    Driver::Type(run.Item(IDC_TIME_STAMP_KEEP), "");
    // A new template in the read-only edit, then the refresh: the example shows it, and no
    // message asks about the empty count.
    ::SendMessageA(run.Item(IDC_TIME_STAMP_FORMAT), WM_SETTEXT, 0, (LPARAM) "{Year}");
    ::PostMessageA(run.Dialog(), WM_TIMER, 1, 0);
    // The year alone cannot equal the year, month and day shown at the start, so a match proves
    // that the example was refreshed after the edit changed.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_EXAMPLE)) == ExpandNow("{Year}"); }));
    // A message would have come before the example changed: one look suffices.
    EXPECT_EQ(nullptr, Driver::WaitForNewWindow({ run.Dialog() }, 0));
    run.Screenshot("TimeStampRefreshWithEmptyCount");
    // The refresh must not put the configured 7 back into the edit while the user is between two
    // counts.
    EXPECT_EQ("", Driver::ReadText(run.Item(IDC_TIME_STAMP_KEEP)));
    Driver::Click(run.Item(IDCANCEL));
    EXPECT_EQ(IDCANCEL, run.Finish());
}

TEST(TimeStampDialog, CustomTemplateFromTagLinksAndItsRefusals)
{
    CBackupConfig config = TimeStampedConfig();
    CRunningDialog run([&]() { return CTimeStampOptionsDlg(&config).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    Driver::Click(run.Item(IDC_TIME_STAMP_EDIT));
    HWND hFormat = WaitForDialogOver({ run.Dialog() });
    ASSERT_NE(nullptr, hFormat);
    EXPECT_EQ("Time Stamp Format", Driver::ReadText(hFormat));
    // Both dialogs have an edit with this identifier: here it is looked up in the format dialog,
    // while run.Item finds the one in the options dialog.
    HWND hEdit = ::GetDlgItem(hFormat, IDC_TIME_STAMP_FORMAT);
    EXPECT_EQ("{Year}-{Month}-{Day}", Driver::ReadText(hEdit));
    ASSERT_TRUE(Driver::WaitForPainted(hFormat));
    EXPECT_FALSE(Driver::SaveScreenshot(hFormat, "TimeStampFormat").empty());

    struct Case
    {
        const char* pszFormat;
        const char* pszMessage;
        // The picture gets a name of its own because a template such as "..\{Year}" holds
        // characters that a file name cannot have.
        const char* pszScreenshot;
    };
    const Case cases[] = {
        { "{Year}-{Day}", "Invalid Time Stamp Format.\nTag {Month} is missing.", "TimeStampFormatMonthMissing" },
        { "{Month}", "Invalid Time Stamp Format.\nTag {Year} is missing.", "TimeStampFormatYearMissing" },
        { "..\\{Year}",
          "Invalid Time Stamp Format.\nA folder name cannot contain any of the characters < > : \" / \\ | ? * "
          "or control characters, nor be made of dots only.",
          "TimeStampFormatForbidden" },
    };
    for (const Case& test : cases)
    {
        Driver::Type(hEdit, test.pszFormat);
        Driver::Click(::GetDlgItem(hFormat, IDOK));
        // Two dialogs are open beneath the message now, so both are passed along, unlike in the
        // tests where the options dialog stands alone.
        EXPECT_TRUE(Contains(AnswerBox({ run.Dialog(), hFormat }, test.pszScreenshot), test.pszMessage)) << test.pszFormat;
        // The refused text stays in the edit for the user to correct.
        EXPECT_EQ(test.pszFormat, Driver::ReadText(hEdit));
    }

    // A click on a tag link replaces the selection with the tag; the dialog's default button
    // stays OK.
    Driver::Type(hEdit, "-{Month}");
    ::SendMessageA(hEdit, EM_SETSEL, 0, 0);
    // The caret stands at 0 with nothing selected, so the tag goes in front of "-{Month}". The
    // expected "{Year}-{Month}" also fixes {Year} as the first link.
    ASSERT_TRUE(ClickFirstLink(::GetDlgItem(hFormat, IDC_TIME_STAMP_TAGS)));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(hEdit) == "{Year}-{Month}"; }))
        << Driver::ReadText(hEdit);
    // DM_GETDEFID packs the button's identifier into the low word and DC_HASDEFID into the high
    // word, hence the MAKELRESULT.
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), ::SendMessageA(hFormat, DM_GETDEFID, 0, 0));
    Driver::Click(::GetDlgItem(hFormat, IDOK));
    EXPECT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hFormat); }));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_FORMAT)) == "{Year}-{Month}"; }));
    // The period is worked out from the tags, not by comparing texts: "{Year}-{Month}" differs
    // from the Monthly preset's "{Year}-{MonthName}" and still moves the list from Daily to
    // Monthly.
    EXPECT_EQ(TSP_MONTHLY, SelectedPeriod(run.Dialog()));
    Driver::Click(run.Item(IDOK));
    EXPECT_EQ(IDOK, run.Finish());
    EXPECT_EQ("{Year}-{Month}", config.timeStamp.strTemplate);
}

TEST(TimeStampDialog, CustomTemplateOfNoPresetLeavesTheListWithoutSelection)
{
    CBackupConfig config = TimeStampedConfig();
    config.timeStamp.strTemplate = "{Year}-{Day}";
    CRunningDialog run([&]() { return CTimeStampOptionsDlg(&config).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    // A day without its month has no valid period, so the list shows none: -1 is CB_ERR, the
    // answer for no selection.
    EXPECT_EQ(-1, SelectedPeriod(run.Dialog()));
    Driver::Click(run.Item(IDCANCEL));
    EXPECT_EQ(IDCANCEL, run.Finish());
}

// A template that came with a loaded configuration is shown as it is; one that would name a
// folder outside the set's folder is refused at OK with the format dialog's own message, and the
// configuration keeps it only until the user picks another.
TEST(TimeStampDialog, TemplateLeadingOutsideTheSetsFolderIsRefusedAtOk)
{
    CBackupConfig config = TimeStampedConfig();
    // Written straight into the configuration, the template has not passed through the format
    // dialog's check, so OK in the options dialog has to judge it.
    config.timeStamp.strTemplate = "..\\out-{Year}";
    CRunningDialog run([&]() { return CTimeStampOptionsDlg(&config).DoModal(); });
    ASSERT_NE(nullptr, run.Dialog());
    EXPECT_EQ("..\\out-{Year}", Driver::ReadText(run.Item(IDC_TIME_STAMP_FORMAT)));
    Driver::Click(run.Item(IDOK));
    EXPECT_TRUE(Contains(AnswerBox({ run.Dialog() }, "TimeStampOptionsTemplateOutsideRefused"),
                         "Invalid Time Stamp Format.\nA folder name cannot contain any of the characters < > : \" / "
                         "\\ | ? * or control characters, nor be made of dots only."));
    EXPECT_TRUE(::IsWindow(run.Dialog()));
    // The refusal comes before anything is stored: the time-stamp flag is still missing.
    EXPECT_EQ(BACKUP_ZIP_FILES, config.nOptions);

    // Choosing a preset replaces the refused template in the same open dialog, and the next OK
    // goes through.
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_TIME_STAMP_PERIOD), TSP_YEARLY));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_TIME_STAMP_FORMAT)) == "{Year}"; }));
    Driver::Click(run.Item(IDOK));
    EXPECT_EQ(IDOK, run.Finish());
    EXPECT_EQ("{Year}", config.timeStamp.strTemplate);
    EXPECT_EQ(BACKUP_ZIP_FILES | BACKUP_TIME_STAMPED, config.nOptions);
}
