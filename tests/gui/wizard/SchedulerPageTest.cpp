// The Scheduler page: what a new set starts with, the start kept in UTC, week days and custom
// intervals with their refusals, and the controls that follow the choices.

#include "WizardTestSupport.h"

#include "gui/wizard/SchedulerPage.h"
#include "gui/wizard/SchedulerPageIds.h"
#include "model/TimeUtils.h"

using namespace WizardTest;

namespace
{
// Drives the Scheduler page of a running wizard sheet and checks both what its controls show and
// what is committed. A test builds the properties, starts a CRunningSheet on them, brings the page
// up with ShowSchedulerPage, then reads or changes the controls by window messages. Pressing OK
// sends the values through the page's checks, and the committed copy is read after Finish has
// returned true. Tests that only look at the page press Cancel and expect Finish to return false.
// Week days are handled as list rows here and as bits of nParam in the stored schedule.
CStaticProperties ScheduledSet(int nType, int nParam)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    props.schedule.bEnabled = true;
    props.schedule.schedule.nType = nType;
    props.schedule.schedule.nParam = nParam;
    // The third field is the week day and the fourth the day, so this is 14 March 2026, 23:30 UTC.
    // So close to midnight, a zone ahead of UTC by half an hour or more shows 15 March, and the
    // date has to be converted along with the hour.
    props.schedule.schedule.stStart = { 2026, 3, 0, 14, 23, 30, 0, 0 };
    return props;
}

// Returns void because gtest's ASSERT macros need it; a failed one leaves this helper only, not
// the test that called it.
void ShowSchedulerPage(CRunningSheet& run)
{
    // The page is chosen only once the sheet has its items, and its own check box is then waited
    // for, so callers can use the controls straight away.
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
    run.ChoosePage(&run.Wizard().m_pageScheduler);
    ASSERT_TRUE(run.WaitForItem(IDC_SCHEDULE_ENABLED));
}

// Gives the checked rows in ascending order. A list view keeps its check box as a state image in
// bits 12 to 15, where 1 is unchecked and 2 is checked, hence the shift and the comparison with 2.
std::vector<int> CheckedDays(HWND hList)
{
    std::vector<int> days;
    const int nCount = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < nCount; ++i)
        if ((::SendMessageA(hList, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) >> 12) == 2)
            days.push_back(i);
    return days;
}

// Sets the box by message instead of a click, so it works on a disabled list too, which the weekly
// test relies on.
void SetDayChecked(HWND hList, int nDay, bool bChecked)
{
    LVITEMA item = {};
    // The mask limits the change to the check box image; selection and focus of the row stay as
    // they are.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(bChecked ? 2 : 1);
    ::SendMessageA(hList, LVM_SETITEMSTATE, nDay, (LPARAM)&item);
}

// A date picker and a time picker both answer with a whole SYSTEMTIME, so callers compare just the
// fields that the picker shows.
SYSTEMTIME PickerTime(HWND hPicker)
{
    SYSTEMTIME st = {};
    ::SendMessageA(hPicker, DTM_GETSYSTEMTIME, 0, (LPARAM)&st);
    return st;
}
} // namespace

TEST(SchedulerPage, NewSetStartsTodayWithTodaysWeekDayAndEmptyInterval)
{
    // No schedule yet; the destination lets the tabs before this one be left.
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    CRunningSheet run(props, SheetKind::Properties);
    ShowSchedulerPage(run);
    SYSTEMTIME today;
    ::GetLocalTime(&today);
    const SYSTEMTIME shown = PickerTime(run.Item(IDC_SCHEDULE_DATE));
    EXPECT_EQ(today.wYear, shown.wYear);
    EXPECT_EQ(today.wMonth, shown.wMonth);
    EXPECT_EQ(today.wDay, shown.wDay);
    // Rows run from Sunday as 0, the same numbering as wDayOfWeek, so the row index can be
    // compared with it directly.
    EXPECT_EQ(std::vector<int>{ today.wDayOfWeek }, CheckedDays(run.Item(IDC_SCHEDULE_DAYS)));
    EXPECT_EQ((std::vector<std::string>{ "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" }),
              Driver::ReadListItems(run.Item(IDC_SCHEDULE_DAYS)));
    // A set without an interval shows blank boxes, not zeros.
    for (int nID : { IDC_SCHEDULE_HOURS, IDC_SCHEDULE_MINUTES, IDC_SCHEDULE_SECONDS })
        EXPECT_EQ("", Driver::ReadText(run.Item(nID)));
    // Scheduler off: everything but its own box is disabled.
    EXPECT_EQ(BST_UNCHECKED, Driver::ReadCheck(run.Item(IDC_SCHEDULE_ENABLED)));
    EXPECT_TRUE(Driver::IsEnabled(run.Item(IDC_SCHEDULE_ENABLED)));
    for (int nID : { IDC_SCHEDULE_DATE, IDC_SCHEDULE_TIME, IDC_SCHEDULE_ONCE, IDC_SCHEDULE_CUSTOM, IDC_SCHEDULE_DAYS })
        EXPECT_FALSE(Driver::IsEnabled(run.Item(nID))) << nID;
    run.Screenshot("SchedulerPageOff");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}

// Converts the expected start to local time, compares it with the pickers, and presses OK without
// touching them. The stored start must equal the original in UTC, so the conversion on showing and
// the one on storing have to cancel out.
TEST(SchedulerPage, UnchangedStartIsStoredAsTheSameUtcTime)
{
    CStaticProperties props = ScheduledSet(ScheduleInfo::Daily, 0);
    // A copy, because the conversion below works in place and the UTC original is needed for the
    // last comparison.
    SYSTEMTIME local = props.schedule.schedule.stStart;
    SystemTimeToLocalTime(local);
    CRunningSheet run(props, SheetKind::Properties);
    ShowSchedulerPage(run);
    const SYSTEMTIME shownDate = PickerTime(run.Item(IDC_SCHEDULE_DATE));
    const SYSTEMTIME shownTime = PickerTime(run.Item(IDC_SCHEDULE_TIME));
    EXPECT_EQ(local.wDay, shownDate.wDay);
    EXPECT_EQ(local.wHour, shownTime.wHour);
    EXPECT_EQ(local.wMinute, shownTime.wMinute);
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(run.Item(IDC_SCHEDULE_DAILY)));
    EXPECT_EQ("B&ackup will be started every day at time specified.", Driver::ReadText(run.Item(IDC_SCHEDULE_DESCRIPTION)));
    // The list of days belongs to the weekly choice, so a daily schedule hides it.
    EXPECT_FALSE(Driver::IsVisible(run.Item(IDC_SCHEDULE_DAYS)));
    run.Screenshot("SchedulerPageDaily");
    run.Press(PSBTN_OK);
    ASSERT_TRUE(run.Finish());
    const ScheduleInfo& stored = run.Wizard().GetCommitted().schedule.schedule;
    EXPECT_TRUE(IsEqualSystemTime(props.schedule.schedule.stStart, stored.stStart));
    EXPECT_EQ(ScheduleInfo::Daily, stored.nType);
}

// The interval is held in nParam as one number of seconds and split over three boxes. 3630 is 1
// hour, 0 minutes and 30 seconds, and the zero part is shown as an empty box.
TEST(SchedulerPage, CustomIntervalsThatCannotRunAreRefusedAndTheOthersStored)
{
    CRunningSheet run(ScheduledSet(ScheduleInfo::Custom, 3630), SheetKind::Properties);
    ShowSchedulerPage(run);
    EXPECT_EQ("1", Driver::ReadText(run.Item(IDC_SCHEDULE_HOURS)));
    EXPECT_EQ("", Driver::ReadText(run.Item(IDC_SCHEDULE_MINUTES)));
    EXPECT_EQ("30", Driver::ReadText(run.Item(IDC_SCHEDULE_SECONDS)));
    run.Screenshot("SchedulerPageCustom");
    struct Case
    {
        const char* pszHours;
        const char* pszMinutes;
        const char* pszSeconds;
    };
    // Each would show an enabled schedule that never runs.
    const Case refused[] = { { "", "", "" },       { "0", "0", "0" },   { "-1", "0", "0" },
                             { "0", "-5", "10" },  { "600000", "", "" }, { "1", "2147483647", "" },
                             { "two", "", "" } };
    for (const Case& test : refused)
    {
        // All three boxes are typed anew for each case, so nothing is left over from the case
        // before.
        Driver::Type(run.Item(IDC_SCHEDULE_HOURS), test.pszHours);
        Driver::Type(run.Item(IDC_SCHEDULE_MINUTES), test.pszMinutes);
        Driver::Type(run.Item(IDC_SCHEDULE_SECONDS), test.pszSeconds);
        run.Press(PSBTN_OK);
        const std::string strShot = std::string("SchedulerIntervalRefused_") + test.pszHours + "_" + test.pszMinutes + "_" + test.pszSeconds;
        // The message box has to be answered before the sheet can be used again; the shot name
        // carries the typed values to keep the pictures apart.
        EXPECT_TRUE(Contains(AnswerBox({ run.Sheet() }, strShot), kInvalidIntervalMessage))
            << test.pszHours << ":" << test.pszMinutes << ":" << test.pszSeconds;
        EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageScheduler));
    }
    // None of the refused presses of OK may have committed anything.
    EXPECT_FALSE(run.Wizard().IsCommitted());
    Driver::Type(run.Item(IDC_SCHEDULE_HOURS), "2");
    // A blank box counts as zero when another one holds a number: 2 * 3600 + 0 + 5 = 7205 seconds.
    Driver::Type(run.Item(IDC_SCHEDULE_MINUTES), "");
    Driver::Type(run.Item(IDC_SCHEDULE_SECONDS), "5");
    run.Press(PSBTN_OK);
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(ScheduleInfo::Custom, run.Wizard().GetCommitted().schedule.schedule.nType);
    EXPECT_EQ(7205, run.Wizard().GetCommitted().schedule.schedule.nParam);
}

// The day check applies whether or not the schedule is enabled. First an empty choice is refused
// with the scheduler off, then the same sheet is corrected, switched on and stored.
TEST(SchedulerPage, WeeklyNeedsADayEvenWhileTheSchedulerIsOff)
{
    // Bit n stands for row n: 0x22 is bits 1 and 5, so Monday and Friday are checked.
    CStaticProperties props = ScheduledSet(ScheduleInfo::Weekly, 0x22);
    props.schedule.bEnabled = false;
    CRunningSheet run(props, SheetKind::Properties);
    ShowSchedulerPage(run);
    HWND hDays = run.Item(IDC_SCHEDULE_DAYS);
    EXPECT_EQ((std::vector<int>{ 1, 5 }), CheckedDays(hDays));
    SetDayChecked(hDays, 1, false);
    SetDayChecked(hDays, 5, false);
    run.Press(PSBTN_OK);
    EXPECT_TRUE(Contains(AnswerBox({ run.Sheet() }, "SchedulerNoWeekDay"), "Please specify at least one week day."));
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageScheduler));

    Driver::Click(run.Item(IDC_SCHEDULE_ENABLED));
    // The list follows the box once the page has handled the click, so its state is waited for
    // instead of read once.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(run.Item(IDC_SCHEDULE_DAYS)); }));
    // Monday and Friday were cleared above, so only Sunday and Saturday remain: bit 0 plus bit 6
    // is 0x01 + 0x40 = 0x41.
    SetDayChecked(hDays, 0, true);
    SetDayChecked(hDays, 6, true);
    run.Screenshot("SchedulerPageWeekly");
    run.Press(PSBTN_OK);
    ASSERT_TRUE(run.Finish());
    const CScheduleConfig& stored = run.Wizard().GetCommitted().schedule;
    EXPECT_TRUE(stored.bEnabled);
    EXPECT_EQ(ScheduleInfo::Weekly, stored.schedule.nType);
    EXPECT_EQ(0x41, stored.schedule.nParam);
}

// Each picker shows its longest text in full beside its button: every long date of a year (the
// longest day and month names meet on "Wednesday, September 29, 2027") and every hour's time.
TEST(SchedulerPage, PickersHaveRoomForTheirLongestTexts)
{
    CRunningSheet run(ScheduledSet(ScheduleInfo::Daily, 0), SheetKind::Properties);
    ShowSchedulerPage(run);
    struct Picker
    {
        int nID;
        DWORD dwFlags;   // 0: time texts
    };
    const Picker pickers[] = {{IDC_SCHEDULE_DATE, DATE_LONGDATE}, {IDC_SCHEDULE_TIME, 0}};
    for (const Picker& picker : pickers)
    {
        const HWND hPicker = run.Item(picker.nID);
        HDC hDC = ::GetDC(hPicker);
        // A device context from GetDC starts with the system font; measuring needs the font the
        // picker draws with. The old font is selected back before the context is released.
        const HGDIOBJ hOld = ::SelectObject(hDC, (HGDIOBJ)::SendMessageA(hPicker, WM_GETFONT, 0, 0));
        int nWidest = 0;
        std::string strWidest;
        // Starts on Friday 1 January 2027 at 00:59:59. The date picker steps by a day, so 365
        // steps end on 31 December; the time picker steps by an hour and goes through all 24 hours
        // many times.
        SYSTEMTIME st = {2027, 1, 5, 1, 0, 59, 59, 0};
        for (int nDay = 0; nDay < 365; ++nDay)
        {
            char szText[128] = "";
            if (picker.dwFlags)
                ::GetDateFormatA(LOCALE_USER_DEFAULT, picker.dwFlags, &st, nullptr, szText, sizeof(szText));
            else
                ::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, szText, sizeof(szText));
            SIZE size = {};
            ::GetTextExtentPoint32A(hDC, szText, lstrlenA(szText), &size);
            // The widest text is kept beside its width so that a failure can name the text that
            // did not fit.
            if (size.cx > nWidest)
            {
                nWidest = size.cx;
                strWidest = szText;
            }
            AddSeconds(st, picker.dwFlags ? 86400 : 3600);
        }
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(hPicker, hDC);
        RECT rc;
        ::GetClientRect(hPicker, &rc);
        // The button (drop-down or up-down) and a few pixels of margin on either side of the text.
        EXPECT_LE(nWidest + ::GetSystemMetrics(SM_CXVSCROLL) + 8, rc.right) << strWidest;
    }
    run.Screenshot("SchedulerPagePickers");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}
