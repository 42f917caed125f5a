#pragma once
// The time-stamp naming template: CTimeStamp, the tag table, the formatter and the folder name
// of the moment. ParseTimeStamp reads such names back.

#include <windows.h>

#include <cstdint>

#include <string>

// The sixteen bytes of SYSTEMTIME; all zero except year 2000 and day 1 when new.
class CTimeStamp : public SYSTEMTIME
{
public:
    CTimeStamp();
    explicit CTimeStamp(const SYSTEMTIME& time) : SYSTEMTIME(time) {}

    // Each refuses a value outside its range and then changes nothing.
    bool SetYear(unsigned nYear);    // 2000-2037
    bool SetMonth(unsigned nMonth);  // 1-12
    bool SetDay(unsigned nDay);      // 1-31
    bool SetHour(unsigned nHour);    // 0-23
};

class CTimeStampConfig
{
public:
    CTimeStampConfig() : strTemplate("{Year}-{Month}-{Day}"), nKeep(7) {}

    bool operator==(const CTimeStampConfig& other) const
    {
        return strTemplate == other.strTemplate && nKeep == other.nKeep;
    }
    bool operator!=(const CTimeStampConfig& other) const { return !(*this == other); }

    // The template expanded with the local time.
    std::string FormatNow() const;

    std::string strTemplate;   // the folder name template
    int32_t nKeep;             // how many time-stamped versions the clean-up keeps
};

// The tags in the order in which a name is matched against them.
enum TimeStampTag
{
    TST_SECOND = 0,
    TST_YEAR,
    TST_MINUTE,
    TST_HOUR,
    TST_WEEKDAY,
    TST_DAY,
    TST_MONTH,
    TST_MONTH_NAME,
    TST_SHORT_MONTH_NAME,
    TST_DAY_NAME,
    TST_SHORT_DAY_NAME,
    TST_UNKNOWN
};

// The tag whose long or short form equals the name (case ignored), else TST_UNKNOWN.
TimeStampTag FindTimeStampTag(const char* pNameBegin, const char* pNameEnd);

// Appends the lowest nCount decimal digits of nValue with leading zeros (nCount at most 10).
void AppendNumber(unsigned nValue, int nCount, std::string& strOut);
void AppendTimeStampField(const CTimeStamp& time, TimeStampTag tag, std::string& strOut);

// Appends the expanded template (pEnd null: zero-terminated); true when a known tag was expanded.
bool FormatTimeStamp(const CTimeStamp& time, const char* pBegin, const char* pEnd, std::string& strOut);

// True when the whole name matches the whole template; the fields the template names are read
// into time, the others keep their values.
bool ParseTimeStamp(CTimeStamp& time, const char* pTemplateBegin, const char* pTemplateEnd,
                    const char* pNameBegin, const char* pNameEnd);

// The English names, shared by the formatter and the parser.
extern const char* const g_timeStampMonthNames[12];
extern const char* const g_timeStampShortMonthNames[12];
extern const char* const g_timeStampDayNames[7];
extern const char* const g_timeStampShortDayNames[7];

// Length in bytes of the character at p (2 for a lead byte of the system's code page).
inline size_t TimeStampCharLength(const char* p, const char* pEnd)
{
    return (::IsDBCSLeadByte((BYTE)*p) && p + 1 < pEnd) ? 2 : 1;
}
