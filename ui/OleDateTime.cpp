/*
 * Converts between system times, file times and the OLE date, a double whose whole part counts
 * days and whose fraction is the time of day. Assignments set m_status along with m_dt, and an
 * invalid result leaves m_dt at 0. Reading goes through GetAsSystemTime, which refuses a value
 * that is not valid; Format checks the status itself.
 */
#include "ui/OleDateTime.h"

#include <oleauto.h>

COleDateTime COleDateTime::Now()
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    st.wMilliseconds = 0;
    return COleDateTime(st);
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st)
{
    SYSTEMTIME whole = st;
    whole.wMilliseconds = 0;
    m_status = ::SystemTimeToVariantTime(&whole, &m_dt) ? valid : invalid;
    if (m_status == invalid)
        m_dt = 0;
    return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft)
{
    SYSTEMTIME st;
    // The conversion makes no time zone shift, so a UTC file time stays UTC, whereas Now holds
    // local time.
    if (!::FileTimeToSystemTime(&ft, &st))
    {
        m_dt = 0;
        m_status = invalid;
        return *this;
    }
    return *this = st;
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    SYSTEMTIME st = {};
    // Checked before the narrowing to WORD, where -1 would turn into 65535.
    bool bInRange = nYear >= 100 && nYear <= 9999 && nMonth >= 1 && nMonth <= 12 && nDay >= 1 &&
                    nDay <= 31 && nHour >= 0 && nHour <= 23 && nMin >= 0 && nMin <= 59 &&
                    nSec >= 0 && nSec <= 59;
    if (bInRange)
    {
        st.wYear = (WORD)nYear;
        st.wMonth = (WORD)nMonth;
        st.wDay = (WORD)nDay;
        st.wHour = (WORD)nHour;
        st.wMinute = (WORD)nMin;
        st.wSecond = (WORD)nSec;
        // The system accepts 31 February and carries it over; a date must exist as given.
        *this = st;
        SYSTEMTIME back;
        // 31 April is stored as 1 May; read back, day 1 differs from 31 and the call returns 1.
        if (m_status == valid && GetAsSystemTime(back) && back.wDay == st.wDay && back.wMonth == st.wMonth)
            return 0;
    }
    m_dt = 0;
    m_status = invalid;
    return 1;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    if (m_status != valid)
        return false;
    return ::VariantTimeToSystemTime(m_dt, &st) != FALSE;
}

namespace
{
SYSTEMTIME Parts(const COleDateTime& dt)
{
    // Zeroed first, so a null or invalid date gives parts of 0.
    SYSTEMTIME st = {};
    dt.GetAsSystemTime(st);
    return st;
}
}

int COleDateTime::GetYear() const { return Parts(*this).wYear; }
int COleDateTime::GetMonth() const { return Parts(*this).wMonth; }
int COleDateTime::GetDay() const { return Parts(*this).wDay; }
int COleDateTime::GetHour() const { return Parts(*this).wHour; }
int COleDateTime::GetMinute() const { return Parts(*this).wMinute; }
int COleDateTime::GetSecond() const { return Parts(*this).wSecond; }
// The system counts from 0 for Sunday; the result runs from 1 for Sunday to 7 for Saturday.
int COleDateTime::GetDayOfWeek() const { return Parts(*this).wDayOfWeek + 1; }

CString COleDateTime::Format(DWORD dwFlags, LCID lcid) const
{
    if (m_status == null)
        return CString();
    if (m_status == invalid)
        return CString("Invalid DateTime");
    BSTR bstr = nullptr;
    if (FAILED(::VarBstrFromDate(m_dt, lcid, dwFlags, &bstr)) || !bstr)
        return CString("Invalid DateTime");
    // The first call only measures; the length -1 makes the count include the terminator.
    int nBytes = ::WideCharToMultiByte(CP_ACP, 0, bstr, -1, nullptr, 0, nullptr, nullptr);
    CString strText;
    if (nBytes > 0)
    {
        ::WideCharToMultiByte(CP_ACP, 0, bstr, -1, strText.GetBuffer(nBytes), nBytes, nullptr, nullptr);
        strText.ReleaseBuffer();
    }
    ::SysFreeString(bstr);
    return strText;
}
