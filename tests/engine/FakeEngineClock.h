/*
 * Gives tests an engine clock whose readings they set. The monotonic reading and the local time
 * are independent: Advance moves the first and SetLocal replaces the second, so a test that needs
 * both to move has to call both.
 */
#pragma once
// A clock that stands still until the test moves it: any monotonic reading, any local time.

#include "engine/EngineClock.h"

#include <cstring>

class CFakeEngineClock : public IEngineClock
{
public:
    explicit CFakeEngineClock(int64_t nMilliseconds = 1000) : m_nMilliseconds(nMilliseconds)
    {
        std::memset(&m_stLocal, 0, sizeof(m_stLocal));
    }

    int64_t GetMilliseconds() const override { return m_nMilliseconds; }
    void GetLocalNow(SYSTEMTIME& st) const override { st = m_stLocal; }

    void Advance(int64_t nMilliseconds) { m_nMilliseconds += nMilliseconds; }
    void SetLocal(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
    {
        // Leaves the day of the week and the milliseconds, which no parameter gives, at zero.
        std::memset(&m_stLocal, 0, sizeof(m_stLocal));
        m_stLocal.wYear = wYear;
        m_stLocal.wMonth = wMonth;
        m_stLocal.wDay = wDay;
        m_stLocal.wHour = wHour;
        m_stLocal.wMinute = wMinute;
        m_stLocal.wSecond = wSecond;
    }
    const SYSTEMTIME& Local() const { return m_stLocal; }

private:
    int64_t m_nMilliseconds;
    SYSTEMTIME m_stLocal;
};
