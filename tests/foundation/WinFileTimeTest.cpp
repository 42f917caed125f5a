/*
 * Checks a file time that carries a flag for UTC or local form: its six relations, the conversion
 * between the forms and comparisons across them. Times are given as 64-bit tick counts and split
 * into a FILETIME, and the expected local value comes from Windows itself, so no time zone is
 * assumed.
 */
#include "foundation/WinFileTime.h"

#include <gtest/gtest.h>

namespace {

WinFileTime At(uint64_t nTicks, bool bLocal)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)nTicks;
    ft.dwHighDateTime = (DWORD)(nTicks >> 32);
    return WinFileTime(ft, bLocal);
}

uint64_t Ticks(const FILETIME& ft)
{
    return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

// One hour in FILETIME ticks of 100 nanoseconds: 3600 * 10,000,000.
const uint64_t HOUR = 36000000000ULL;
const uint64_t T2007 = 128125000000000000ULL;   // early 2007

} // namespace

TEST(WinFileTime, CompareAnswersEveryRelation)
{
    struct Case
    {
        uint64_t nThis;
        uint64_t nOther;
        int nRelation;
        bool bExpected;
    };
    // Relations 6 and -1 are none of the six and answer false, even for equal times.
    const Case cases[] = {
        {T2007, T2007, WinFileTime::EQUAL, true},          {T2007, T2007 + 1, WinFileTime::EQUAL, false},
        {T2007, T2007 + 1, WinFileTime::NOT_EQUAL, true},  {T2007, T2007, WinFileTime::NOT_EQUAL, false},
        {T2007 + 1, T2007, WinFileTime::GREATER, true},    {T2007, T2007, WinFileTime::GREATER, false},
        {T2007, T2007 + 1, WinFileTime::LESS, true},       {T2007, T2007, WinFileTime::LESS, false},
        {T2007, T2007, WinFileTime::GREATER_EQUAL, true},  {T2007, T2007 + 1, WinFileTime::GREATER_EQUAL, false},
        {T2007, T2007, WinFileTime::LESS_EQUAL, true},     {T2007 + 1, T2007, WinFileTime::LESS_EQUAL, false},
        {T2007, T2007, 6, false},                          {T2007, T2007, -1, false},
        // Both halves count: a later high part wins over a larger low part.
        {0x100000000ULL, 0xFFFFFFFFULL, WinFileTime::GREATER, true},
    };
    for (const Case& c : cases)
    {
        // Both sides share the form here, so no conversion may affect the answer.
        for (bool bLocal : {false, true})
        {
            EXPECT_EQ(c.bExpected, At(c.nThis, bLocal).Compare(At(c.nOther, bLocal), c.nRelation))
                << c.nThis << " " << c.nRelation << " " << c.nOther << " local " << bLocal;
        }
    }
}

TEST(WinFileTime, SetLocalConvertsOnlyBetweenForms)
{
    WinFileTime time = At(T2007, false);
    FILETIME ftExpected;
    ASSERT_TRUE(::FileTimeToLocalFileTime(&time.time, &ftExpected));
    ASSERT_EQ(ERR_OK, time.SetLocal(true));
    EXPECT_TRUE(time.bLocal);
    EXPECT_EQ(Ticks(ftExpected), Ticks(time.time));
    ASSERT_EQ(ERR_OK, time.SetLocal(true));   // already local: unchanged
    EXPECT_EQ(Ticks(ftExpected), Ticks(time.time));
    // Converting back must restore the very ticks it started from.
    ASSERT_EQ(ERR_OK, time.SetLocal(false));
    EXPECT_FALSE(time.bLocal);
    EXPECT_EQ(T2007, Ticks(time.time));
}

TEST(WinFileTime, CompareOfDifferentFormsComparesTheSameMoment)
{
    WinFileTime utc = At(T2007 + 5 * HOUR, false);
    WinFileTime local = utc;
    ASSERT_EQ(ERR_OK, local.SetLocal(true));
    // Each object is once the left side, so the comparison has to work from either form.
    for (const WinFileTime* pThis : {&utc, &local})
    {
        const WinFileTime& other = pThis == &utc ? local : utc;
        EXPECT_TRUE(pThis->Compare(other, WinFileTime::EQUAL));
        EXPECT_FALSE(pThis->Compare(other, WinFileTime::LESS));
    }
    // In a zone nine hours ahead the local ticks read T2007 + 14 hours; compared raw with these 6
    // hours, local would come out as the later one.
    WinFileTime later = At(T2007 + 6 * HOUR, false);
    EXPECT_TRUE(local.Compare(later, WinFileTime::LESS));
    EXPECT_TRUE(later.Compare(local, WinFileTime::GREATER));
}
