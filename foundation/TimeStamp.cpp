/*
 * Expands a naming template with the fields of a time. FormatTimeStamp scans the template once,
 * passes the text between braces to FindTimeStampTag, and has AppendTimeStampField write the field
 * found, as digits through AppendNumber or as an English name from the tables. Text outside tags
 * and unknown tags go to the output unchanged. Output is appended, so what the string held before
 * stays in front.
 */
#include "foundation/TimeStamp.h"

#include <cstring>

const char* const g_timeStampMonthNames[12] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
const char* const g_timeStampShortMonthNames[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const g_timeStampDayNames[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const g_timeStampShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

namespace {

// The two spellings of one tag. The table is indexed by TimeStampTag, so its rows must keep the
// order of that enum; a missing row would hand null pointers to strlen.
struct TagForms { const char* pszLong; const char* pszShort; };

// Order matters: with case ignored, {mm} and {MM} both reach the minute before the month.
const TagForms g_tagForms[TST_UNKNOWN] = {
    {"Second", "ss"},
    {"Year", "YYYY"},
    {"Minute", "mm"},
    {"Hour", "hh"},
    {"WeekDay", "D"},
    {"Day", "dd"},
    {"Month", "MM"},
    {"MonthName", "MMMM"},
    {"ShortMonthName", "MMM"},
    {"DayName", "DDDD"},
    {"ShortDayName", "DDD"},
};

// The name is not zero-terminated, so its length is compared first; _strnicmp alone would let "M"
// match the start of "MM".
bool EqualsNoCase(const char* pBegin, const char* pEnd, const char* pszForm)
{
    const size_t nLength = (size_t)(pEnd - pBegin);
    return strlen(pszForm) == nLength && _strnicmp(pBegin, pszForm, nLength) == 0;
}

const char* EndOf(const char* pBegin, const char* pEnd)
{
    return pEnd ? pEnd : pBegin + strlen(pBegin);
}

} // namespace

CTimeStamp::CTimeStamp()
{
    // Month stays 0, which SetMonth would refuse: until it is set, {Month} gives "00" and
    // {MonthName} gives "December", from index (0 + 11) % 12 = 11.
    memset(static_cast<SYSTEMTIME*>(this), 0, sizeof(SYSTEMTIME));
    wYear = 2000;
    wDay = 1;
}

bool CTimeStamp::SetYear(unsigned nYear)
{
    if (nYear < 2000 || nYear > 2037)
        return false;
    wYear = (WORD)nYear;
    return true;
}

bool CTimeStamp::SetMonth(unsigned nMonth)
{
    if (nMonth < 1 || nMonth > 12)
        return false;
    wMonth = (WORD)nMonth;
    return true;
}

// Checked without the month, so 31 also passes in February; wDayOfWeek is not recalculated.
bool CTimeStamp::SetDay(unsigned nDay)
{
    if (nDay < 1 || nDay > 31)
        return false;
    wDay = (WORD)nDay;
    return true;
}

bool CTimeStamp::SetHour(unsigned nHour)
{
    if (nHour > 23)
        return false;
    wHour = (WORD)nHour;
    return true;
}

std::string CTimeStampConfig::FormatNow() const
{
    CTimeStamp now;
    ::GetLocalTime(&now);
    std::string strOut;
    // The result is not needed: a template without a known tag simply yields its own text.
    FormatTimeStamp(now, strTemplate.c_str(), nullptr, strOut);
    return strOut;
}

// The first match wins. Length separates the day forms: "D" is the weekday number, "DD" the day of
// the month, "DDD" the short day name.
TimeStampTag FindTimeStampTag(const char* pNameBegin, const char* pNameEnd)
{
    for (int i = 0; i < TST_UNKNOWN; ++i)
    {
        if (EqualsNoCase(pNameBegin, pNameEnd, g_tagForms[i].pszLong) ||
            EqualsNoCase(pNameBegin, pNameEnd, g_tagForms[i].pszShort))
            return (TimeStampTag)i;
    }
    return TST_UNKNOWN;
}

// Fills the digits from the right, so higher ones drop out: 7 with count 2 gives "07", 2024 with
// count 2 gives "24". A count of zero or less appends nothing.
void AppendNumber(unsigned nValue, int nCount, std::string& strOut)
{
    if (nCount > 10)
        nCount = 10;
    char digits[10];
    for (int i = nCount - 1; i >= 0; --i)
    {
        digits[i] = (char)('0' + nValue % 10);
        nValue /= 10;
    }
    strOut.append(digits, nCount > 0 ? nCount : 0);
}

void AppendTimeStampField(const CTimeStamp& time, TimeStampTag tag, std::string& strOut)
{
    // A zeroed record has month 0: (month + 11) % 12 keeps the index inside the table.
    const unsigned nMonthIndex = (time.wMonth + 11u) % 12u;
    // SYSTEMTIME counts days from Sunday = 0, so {WeekDay} runs from 1 for Sunday to 7 for
    // Saturday.
    const unsigned nDayIndex = time.wDayOfWeek % 7u;
    switch (tag)
    {
    case TST_SECOND:           AppendNumber(time.wSecond, 2, strOut); break;
    case TST_YEAR:             AppendNumber(time.wYear, 4, strOut); break;
    case TST_MINUTE:           AppendNumber(time.wMinute, 2, strOut); break;
    case TST_HOUR:             AppendNumber(time.wHour, 2, strOut); break;
    case TST_WEEKDAY:          AppendNumber(nDayIndex + 1, 1, strOut); break;
    case TST_DAY:              AppendNumber(time.wDay, 2, strOut); break;
    case TST_MONTH:            AppendNumber(time.wMonth, 2, strOut); break;
    case TST_MONTH_NAME:       strOut += g_timeStampMonthNames[nMonthIndex]; break;
    case TST_SHORT_MONTH_NAME: strOut += g_timeStampShortMonthNames[nMonthIndex]; break;
    case TST_DAY_NAME:         strOut += g_timeStampDayNames[nDayIndex]; break;
    case TST_SHORT_DAY_NAME:   strOut += g_timeStampShortDayNames[nDayIndex]; break;
    default: break;
    }
}

bool FormatTimeStamp(const CTimeStamp& time, const char* pBegin, const char* pEnd, std::string& strOut)
{
    if (!pBegin)
        return false;
    pEnd = EndOf(pBegin, pEnd);
    bool bExpanded = false;
    const char* pOpen = nullptr;   // the "{" of the tag being read, if any
    const char* p = pBegin;
    while (p < pEnd)
    {
        // Steps by whole characters, because the second byte of a double-byte character can have
        // the value of a brace and must not open or close a tag.
        const size_t nChar = TimeStampCharLength(p, pEnd);
        if (nChar == 1 && *p == '{')
        {
            // A second "{" turns the earlier one into plain text: in "{a{Year}", "{a" is copied
            // and the tag starts at the later brace.
            if (pOpen)
                strOut.append(pOpen, p);
            pOpen = p;
        }
        else if (!pOpen)
        {
            // A "}" with no open tag also lands here and is copied.
            strOut.append(p, nChar);
        }
        else if (nChar == 1 && *p == '}')
        {
            const TimeStampTag tag = FindTimeStampTag(pOpen + 1, p);
            if (tag == TST_UNKNOWN)
            {
                // Copied with both braces, so "{Foo}" stays visible in the result and does not
                // count as expanded.
                strOut.append(pOpen, p + 1);
            }
            else
            {
                AppendTimeStampField(time, tag, strOut);
                bExpanded = true;
            }
            pOpen = nullptr;
        }
        p += nChar;
    }
    // The template ended inside a tag: "{Year" without its closing brace is copied as it stands.
    if (pOpen)
        strOut.append(pOpen, pEnd);
    return bExpanded;
}
