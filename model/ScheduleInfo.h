#pragma once
// The rule that says when a backup set runs next. All its times are UTC.

#include "model/SystemClock.h"

#include <string>
#include <windows.h>

struct ScheduleInfo
{
    enum Type
    {
        Once = 0,
        Daily = 1,
        Weekly = 2,
        Custom = 3
    };

    ScheduleInfo();

    // Next run from the clock's current time (rounded to the nearest whole second).
    bool GetNextRun(SYSTEMTIME& stNext, const ISystemClock& clock = GetSystemClock()) const;
    bool GetNextOccurrence(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const;
    bool GetInterval(int& nHours, int& nMinutes, int& nSeconds) const;
    void SetInterval(int nHours, int nMinutes, int nSeconds);

    SYSTEMTIME stStart;   // the null time when not set; its day of the week as Windows computed it
    int nType;            // ScheduleInfo::Type
    int nParam;           // Weekly: bit (1 << d) per day, Sunday = 0; Custom: interval in seconds

private:
    bool NextDaily(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const;
    bool NextWeekly(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const;
    bool NextCustom(SYSTEMTIME& stNext, const SYSTEMTIME& stNow) const;
};

struct CScheduleConfig
{
    CScheduleConfig() : bEnabled(false) {}

    bool bEnabled;
    ScheduleInfo schedule;
};

// Field by field from the first record (selector 1), the second (2), or 0; eight selectors in
// the order of the SYSTEMTIME fields.
SYSTEMTIME& CombineSystemTime(SYSTEMTIME& stResult, const SYSTEMTIME& stFirst, const SYSTEMTIME& stSecond,
                              const WORD selector[8]);

// Flags of FormatScheduleTime and GetNextRunText.
const int SCHEDULE_FORMAT_TIME = 0x01;
const int SCHEDULE_FORMAT_DATE = 0x02;
const int SCHEDULE_FORMAT_FIXED = 0x10;   // fixed pictures instead of the user's locale formats

std::string GetScheduleTypeName(const ScheduleInfo& info);
std::string GetScheduleDescription(const ScheduleInfo& info);
std::string GetNextRunText(const ScheduleInfo& info, int nFlags, const ISystemClock& clock = GetSystemClock());
std::string FormatScheduleTime(const SYSTEMTIME& st, int nFlags, bool bIsLocal);
