/*
 * Works out when a schedule runs next and turns schedules into display text. GetNextRun rounds the
 * clock's time to a whole second and passes it to GetNextOccurrence, which picks the calculation
 * by nType; these methods read stStart and nParam but change neither. The calculations stay in
 * UTC, and FormatScheduleTime converts a copy to local time just before it is shown.
 */
#include "model/ScheduleInfo.h"

#include "model/TimeUtils.h"

#include <cstdio>

namespace
{
// Year, month, day of the week and day from the first record; hour, minute, second from the second.
const WORD DATE_WITH_START_TIME[8] = {1, 1, 1, 1, 2, 2, 2, 0};

// Results of the rule carry these milliseconds, so that a timer armed for them fires safely
// after the whole second it names.
const WORD NEXT_RUN_MILLISECONDS = 700;

// One bit for each day, Sunday to Saturday. Higher bits of nParam are ignored: without the mask a
// value such as 0x80 would count as a selected day, and the search in NextWeekly would find none.
const int WEEK_MASK = 0x7F;

bool IsLater(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return CompareSystemTime(a, b) > 0;
}

// The day of the week that belongs to the date, whatever the record's own field says.
int DayOfWeek(const SYSTEMTIME& st)
{
    LONGLONG nTicks;
    SYSTEMTIME normal;
    if (SystemTimeToTicks(st, nTicks) && TicksToSystemTime(nTicks, normal))
        return normal.wDayOfWeek;
    return st.wDayOfWeek;
}

// Leaves strText alone on failure. Even the fixed pictures take day names, month names and the
// AM/PM marker from the user's locale.
bool FormatPart(bool bTime, const SYSTEMTIME& st, bool bFixed, std::string& strText)
{
    char buffer[128];
    // The two flags are not interchangeable: Windows accepts LOCALE_NOUSEROVERRIDE only with a
    // null picture, so the fixed form has to pass another flag.
    DWORD dwFlags = bFixed ? LOCALE_USE_CP_ACP : LOCALE_NOUSEROVERRIDE;
    int nLength;
    if (bTime)
        nLength = ::GetTimeFormatA(LOCALE_USER_DEFAULT, dwFlags, &st, bFixed ? "h':'mm':'ss tt" : nullptr,
                                   buffer, sizeof(buffer));
    else
        nLength = ::GetDateFormatA(LOCALE_USER_DEFAULT, dwFlags, &st, bFixed ? "ddd',' MMM d yyyy" : nullptr,
                                   buffer, sizeof(buffer));
    if (nLength <= 0)
        return false;
    strText = buffer;
    return true;
}
}

ScheduleInfo::ScheduleInfo()
    : stStart(NULL_SYSTEMTIME), nType(Once), nParam(0)
{
}

SYSTEMTIME& CombineSystemTime(SYSTEMTIME& stResult, const SYSTEMTIME& stFirst, const SYSTEMTIME& stSecond,
                              const WORD selector[8])
{
    // Relies on SYSTEMTIME being eight consecutive WORDs, with the day of the week before the day.
    // The fields are gathered in a local array first, so stResult may be the same object as either
    // input.
    const WORD* pFirst = &stFirst.wYear;
    const WORD* pSecond = &stSecond.wYear;
    WORD fields[8];
    for (int i = 0; i < 8; ++i)
        fields[i] = selector[i] == 1 ? pFirst[i] : selector[i] == 2 ? pSecond[i] : 0;
    stResult.wYear = fields[0];
    stResult.wMonth = fields[1];
    stResult.wDayOfWeek = fields[2];
    stResult.wDay = fields[3];
    stResult.wHour = fields[4];
    stResult.wMinute = fields[5];
    stResult.wSecond = fields[6];
    stResult.wMilliseconds = fields[7];
    return stResult;
}

bool ScheduleInfo::GetNextRun(SYSTEMTIME& stNext, const ISystemClock& clock) const
{
    SYSTEMTIME stNow;
    clock.Now(stNow);
    // Exactly 500 rounds down. A timer that fires at 12:00:00.700 is counted as 12:00:01, so the
    // run it stands for already lies in the past. Counted as 12:00:00, it would make the weekly
    // rule, which accepts an equal time, return the same run again.
    if (stNow.wMilliseconds > 500)
        AddTimeUnits(stNow, TimeUnitSeconds, 1);
    stNow.wMilliseconds = 0;

    SYSTEMTIME stResult;
    // With no run to come, stNext keeps what the caller had in it.
    if (!GetNextOccurrence(stResult, stNow))
        return false;

    // Recomputes the day of the week; the milliseconds stay.
    LONGLONG nTicks;
    if (SystemTimeToTicks(stResult, nTicks))
        TicksToSystemTime(nTicks, stResult);
    stNext = stResult;
    return true;
}

bool ScheduleInfo::GetNextOccurrence(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const
{
    switch (nType)
    {
    case Once:
        // Strictly later: a one-time schedule whose moment has come has no further run.
        if (!IsLater(stStart, stNow))
            return false;
        stNext = stStart;
        stNext.wMilliseconds = NEXT_RUN_MILLISECONDS;
        return true;
    case Daily:
        return NextDaily(stNext, stNow);
    case Weekly:
        return NextWeekly(stNext, stNow);
    case Custom:
        return NextCustom(stNext, stNow);
    default:
        return false;
    }
}

bool ScheduleInfo::NextDaily(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const
{
    SYSTEMTIME stResult;
    if (IsLater(stStart, stNow))
    {
        stResult = stStart;
    }
    else
    {
        // Today's date with the start's time of day. For a start time of 22:00, a clock at 21:00
        // gives today at 22:00; at 22:00:00 or later the result moves to tomorrow, since an equal
        // time counts as past here.
        CombineSystemTime(stResult, stNow, stStart, DATE_WITH_START_TIME);
        if (!IsLater(stResult, stNow))
            AddTimeUnits(stResult, TimeUnitDays, 1);
    }
    stResult.wMilliseconds = NEXT_RUN_MILLISECONDS;
    stNext = stResult;
    return true;
}

bool ScheduleInfo::NextWeekly(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const
{
    if ((nParam & WEEK_MASK) == 0)
        return false;
    // The search begins at the later of start and now, so no day before the start date is
    // considered.
    const SYSTEMTIME& stBase = IsLater(stStart, stNow) ? stStart : stNow;
    SYSTEMTIME stResult;
    CombineSystemTime(stResult, stBase, stStart, DATE_WITH_START_TIME);

    int nDay = DayOfWeek(stBase);
    // An equal time is still due today.
    if (!((nParam >> nDay) & 1) || CompareSystemTime(stResult, stBase) < 0)
    {
        // Looks ahead day by day, wrapping from Saturday to Sunday. With nParam 0x12 (Monday and
        // Thursday) on a Tuesday, nDay is 2; k = 1 tests bit 3, k = 2 tests bit 4 and adds two
        // days. k = 7 is the same weekday a week later, needed when only today is selected and its
        // time has passed. The mask test above guarantees a hit.
        for (int k = 1; k <= 7; ++k)
        {
            if ((nParam >> ((nDay + k) % 7)) & 1)
            {
                AddTimeUnits(stResult, TimeUnitDays, k);
                break;
            }
        }
    }
    stResult.wMilliseconds = NEXT_RUN_MILLISECONDS;
    stNext = stResult;
    return true;
}

bool ScheduleInfo::NextCustom(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const
{
    if (nParam == 0)
        return false;
    if (IsLater(stStart, stNow))
    {
        stNext = stStart;
        return true;
    }
    // In 64-bit ticks: a 32-bit count of seconds wraps in 2038 and would make every later
    // computation land in the past, so that the scheduler fires again and again.
    LONGLONG nStart, nNow;
    if (!SystemTimeToTicks(stStart, nStart) || !SystemTimeToTicks(stNow, nNow))
        return false;
    LONGLONG t0 = nStart / TICKS_PER_SECOND;
    LONGLONG tn = nNow / TICKS_PER_SECOND;
    // Taken as unsigned, so the divisor below is positive even if nParam is negative; zero was
    // turned away at the top.
    LONGLONG nInterval = (LONGLONG)(DWORD)nParam;
    // The first multiple of the interval after the start that lies beyond now. With t0 = 1000, an
    // interval of 300 and tn = 1700, 700 / 300 is 2, plus 1 is 3, giving 1900. At tn = 1600,
    // exactly on a run, it is 1900 as well. The start is not later than now here, so the quotient
    // is not negative.
    LONGLONG nNext = t0 + nInterval * ((tn - t0) / nInterval + 1);

    SYSTEMTIME stResult;
    if (!TicksToSystemTime(nNext * TICKS_PER_SECOND, stResult))
        return false;
    stResult.wMilliseconds = NEXT_RUN_MILLISECONDS;
    stNext = stResult;
    return true;
}

bool ScheduleInfo::GetInterval(int& nHours, int& nMinutes, int& nSeconds) const
{
    if (nType != Custom)
        return false;
    // 3725 seconds come out as 1 hour, 2 minutes and 5 seconds. For other schedule types the
    // outputs are not written, as nParam then has another meaning.
    nHours = nParam / 3600;
    nMinutes = (nParam - 3600 * nHours) / 60;
    nSeconds = nParam - 60 * nMinutes - 3600 * nHours;
    return true;
}

// Also switches the schedule to Custom, replacing the day bits of a weekly one. The parts are
// summed without a range check: 0 hours and 90 minutes read back as 1 hour 30. A sum of zero gives
// a schedule that has no next run.
void ScheduleInfo::SetInterval(int nHours, int nMinutes, int nSeconds)
{
    nType = Custom;
    nParam = 3600 * nHours + 60 * nMinutes + nSeconds;
}

std::string GetScheduleTypeName(const ScheduleInfo& info)
{
    switch (info.nType)
    {
    case ScheduleInfo::Once:   return "One time";
    case ScheduleInfo::Daily:  return "Daily";
    case ScheduleInfo::Weekly: return "Weekly";
    case ScheduleInfo::Custom: return "Custom";
    default:                   return "Unknown";
    }
}

// Time comes before date when both flags are set; with neither the text is empty. If either part
// cannot be formatted, the whole result is "Unknown", not half a text.
std::string FormatScheduleTime(const SYSTEMTIME& st, int nFlags, bool bIsLocal)
{
    SYSTEMTIME stShown = st;
    if (!bIsLocal)
        SystemTimeToLocalTime(stShown);
    bool bFixed = (nFlags & SCHEDULE_FORMAT_FIXED) != 0;

    std::string strText;
    if (nFlags & SCHEDULE_FORMAT_TIME)
    {
        if (!FormatPart(true, stShown, bFixed, strText))
            return "Unknown";
    }
    if (nFlags & SCHEDULE_FORMAT_DATE)
    {
        std::string strDate;
        if (!FormatPart(false, stShown, bFixed, strDate))
            return "Unknown";
        strText += strText.empty() ? strDate : " " + strDate;
    }
    return strText;
}

std::string GetScheduleDescription(const ScheduleInfo& info)
{
    switch (info.nType)
    {
    case ScheduleInfo::Once:
        return FormatScheduleTime(info.stStart, SCHEDULE_FORMAT_TIME | SCHEDULE_FORMAT_DATE, false);
    case ScheduleInfo::Daily:
        return FormatScheduleTime(info.stStart, SCHEDULE_FORMAT_TIME, false);
    case ScheduleInfo::Weekly:
        // The text starts with a space and does not name the days, so a caller that wants them
        // shown has to put them in front.
        return " at " + FormatScheduleTime(info.stStart, SCHEDULE_FORMAT_TIME, false);
    case ScheduleInfo::Custom:
    {
        int nHours = 0, nMinutes = 0, nSeconds = 0;
        info.GetInterval(nHours, nMinutes, nSeconds);
        char buffer[64];
        // Two digits are a minimum width, so 100 hours print as 100:00:00.
        std::snprintf(buffer, sizeof(buffer), "repeat each %02d:%02d:%02d", nHours, nMinutes, nSeconds);
        return buffer;
    }
    default:
        return "Unknown";
    }
}

// "Stopped" covers a one-time run that has passed, a weekly rule without days and a zero interval.
// The enabled flag of CScheduleConfig is not seen here, so a disabled schedule still gets a time.
std::string GetNextRunText(const ScheduleInfo& info, int nFlags, const ISystemClock& clock)
{
    SYSTEMTIME stNext;
    if (!info.GetNextRun(stNext, clock))
        return "Stopped";
    return FormatScheduleTime(stNext, nFlags, false);
}
