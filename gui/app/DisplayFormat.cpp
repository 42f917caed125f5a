/*
 * Turns times, sizes and durations into display text. A file time is made local, split into a
 * SYSTEMTIME and converted to an OLE date, which the automation library then writes in the
 * locale's format. Zero file and system times give an empty text before any conversion, while a
 * value that a conversion refuses gives the invalid-date text. Sizes and durations each walk a
 * table of units from the largest down and stop at the first that fits.
 */
#include "gui/app/DisplayFormat.h"


#include <oleauto.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

const char INVALID_DATE_TEXT[] = "Invalid date";

std::string FromWide(const wchar_t* pszText, UINT nLength)
{
    // With an explicit length no terminator is counted or written, so the buffer holds exactly the
    // text.
    const int nBytes = ::WideCharToMultiByte(CP_ACP, 0, pszText, (int)nLength, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::vector<char> buffer(nBytes);
    ::WideCharToMultiByte(CP_ACP, 0, pszText, (int)nLength, buffer.data(), nBytes, nullptr, nullptr);
    return std::string(buffer.data(), buffer.size());
}

std::string FormatLocalSystemTime(const SYSTEMTIME& st, LCID lcid)
{
    DATE dt = 0;
    if (!::SystemTimeToVariantTime(const_cast<SYSTEMTIME*>(&st), &dt))
        return INVALID_DATE_TEXT;
    return FormatOleDateTime(dt, lcid);
}

bool IsZero(const FILETIME& ft)
{
    return ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0;
}

bool IsZeroTime(const WinFileTime& t)
{
    if (!t.bLocal)
        return IsZero(t.time);
    // The zero of a local time is the UTC zero shifted by the zone, so the value is compared with
    // a zero converted the same way.
    WinFileTime zero;
    if (zero.SetLocal(true) == ERR_OK)
        return t.time.dwLowDateTime == zero.time.dwLowDateTime && t.time.dwHighDateTime == zero.time.dwHighDateTime;
    // Where zero itself has no local form, the test runs the other way and takes the value back to
    // UTC.
    WinFileTime utc = t;
    return utc.SetLocal(false) == ERR_OK && IsZero(utc.time);
}

} // namespace

std::string FormatOleDateTime(DATE dt, LCID lcid)
{
    BSTR bstrText = nullptr;
    if (FAILED(::VarBstrFromDate(dt, lcid, 0, &bstrText)) || bstrText == nullptr)
        return INVALID_DATE_TEXT;
    const std::string strText = FromWide(bstrText, ::SysStringLen(bstrText));
    ::SysFreeString(bstrText);
    return strText;
}

std::string FormatOleDateTime(const COleDateTime& dt, LCID lcid)
{
    if (dt.GetStatus() != COleDateTime::valid)
        return dt.GetStatus() == COleDateTime::null ? std::string() : INVALID_DATE_TEXT;
    return FormatOleDateTime(dt.m_dt, lcid);
}

std::string FormatSystemTime(const SYSTEMTIME& st, LCID lcid)
{
    static const SYSTEMTIME s_zero = {};
    if (std::memcmp(&st, &s_zero, sizeof(st)) == 0)
        return std::string();
    return FormatLocalSystemTime(st, lcid);
}

std::string FormatFileTime(const WinFileTime& t, LCID lcid)
{
    if (IsZeroTime(t))
        return std::string();
    FILETIME local = t.time;
    if (!t.bLocal && !::FileTimeToLocalFileTime(&t.time, &local))
        return INVALID_DATE_TEXT;
    SYSTEMTIME st;
    if (!::FileTimeToSystemTime(&local, &st))
        return INVALID_DATE_TEXT;
    return FormatLocalSystemTime(st, lcid);
}

std::string FormatFileSize(uint64_t nSize)
{
    static const uint64_t s_nKB = 1024;
    static const uint64_t s_nMB = s_nKB * 1024;
    static const uint64_t s_nGB = s_nMB * 1024;
    static const struct
    {
        uint64_t nUnit;
        const char* pszSuffix;
    } s_units[] = {{s_nGB, " GB"}, {s_nMB, " MB"}, {s_nKB, " KB"}, {1, " B"}};
    for (const auto& unit : s_units)
    {
        const uint64_t q = nSize / unit.nUnit;
        if (q == 0)
            continue;
        const uint64_t r = nSize - q * unit.nUnit;
        // The remainder is below one unit, so the cut result stays within 0 to 99: 1536 bytes give
        // q = 1, r = 512 and f = 50, shown as "1.50 KB".
        const int f = (int)((double)r / (double)unit.nUnit * 100.0);
        char szText[64];
        std::snprintf(szText, sizeof(szText), "%" PRIu64 ".%02d%s", q, f, unit.pszSuffix);
        return szText;
    }
    return "0 B";
}

std::string FormatDuration(int nSeconds)
{
    static const int s_nMinute = 60;
    static const struct
    {
        int nUnit;
        const char* pszSuffix;
    } s_units[] = {{s_nMinute * 60 * 24, " days"}, {s_nMinute * 60, " hrs"}, {s_nMinute, " min"}, {1, " sec"}};
    for (const auto& unit : s_units)
    {
        // The rest is dropped: 5400 seconds give 0 days, then 5400 / 3600 = 1, shown as "1 hrs". A
        // negative count has no quotient above 0 and falls through to the last return.
        const int q = nSeconds / unit.nUnit;
        if (q > 0)
            return std::to_string(q) + unit.pszSuffix;
    }
    return "0 sec";
}
