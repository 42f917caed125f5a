#pragma once
// The texts of times, sizes and durations that the windows show. Dates and times follow the
// user's default locale unless a locale is named.

#include "foundation/WinFileTime.h"
#include "ui/OleDateTime.h"

#include <windows.h>
#include <oaidl.h>

#include <cstdint>
#include <string>

// The date and time in the locale's short format; a date without a time of day shows the date
// alone, a time on the zero day the time alone. "Invalid date" for a value that is none.
std::string FormatOleDateTime(DATE dt, LCID lcid = LANG_USER_DEFAULT);
std::string FormatOleDateTime(const COleDateTime& dt, LCID lcid = LANG_USER_DEFAULT);
// "" for a time of all zeros; otherwise the value taken as a local date and time.
std::string FormatSystemTime(const SYSTEMTIME& st, LCID lcid = LANG_USER_DEFAULT);
// "" for the zero time in either form; otherwise the local date and time.
std::string FormatFileTime(const WinFileTime& t, LCID lcid = LANG_USER_DEFAULT);
// The largest unit of which the size holds one whole, with two decimals cut (not rounded):
// "0 B", "512.00 B", "1.50 KB", "1023.99 KB", "1.00 GB".
std::string FormatFileSize(uint64_t nSize);
// The whole count of the largest unit that fits: "59 sec", "1 min", "23 hrs", "1 days"; "0 sec"
// for 0 or less.
std::string FormatDuration(int nSeconds);
