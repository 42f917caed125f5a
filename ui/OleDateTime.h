#pragma once
// COleDateTime: a point in time as an automation date (days since 30 December 1899, the time as
// the fraction of a day), the form the date pickers and the display formatting use. A value is
// valid, invalid (a date it cannot represent) or null.

#include "ui/String.h"

#include <windows.h>

class COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() : m_dt(0), m_status(valid) {}
    explicit COleDateTime(double dt) : m_dt(dt), m_status(valid) {}
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) { SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec); }
    explicit COleDateTime(const SYSTEMTIME& st) { *this = st; }
    explicit COleDateTime(const FILETIME& ft) { *this = ft; }

    // The local time now (not GetCurrentTime, which windows.h takes as a macro).
    static COleDateTime Now();

    COleDateTime& operator=(const SYSTEMTIME& st);
    COleDateTime& operator=(const FILETIME& ft);
    // 0 when valid; else the status is invalid.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    DateTimeStatus GetStatus() const { return m_status; }

    bool GetAsSystemTime(SYSTEMTIME& st) const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 Sunday .. 7 Saturday

    // The user's (or lcid's) date and time format; the time is left out at midnight and the date
    // on 30 December 1899. "Invalid DateTime" for an invalid value, the empty text for null.
    CString Format(DWORD dwFlags = 0, LCID lcid = LANG_USER_DEFAULT) const;

    bool operator==(const COleDateTime& other) const { return m_status == other.m_status && m_dt == other.m_dt; }
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const { return m_dt < other.m_dt; }
    bool operator>(const COleDateTime& other) const { return m_dt > other.m_dt; }

    double m_dt;
    DateTimeStatus m_status;
};
