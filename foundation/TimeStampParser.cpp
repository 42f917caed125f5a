// Reads a time-stamp folder name back against its template.
#include "foundation/TimeStamp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// A cursor over one side (template or name) that steps whole characters of the code page.
struct Cursor
{
    const char* p;
    const char* pEnd;

    bool AtEnd() const { return p >= pEnd; }
    size_t CharLength() const { return TimeStampCharLength(p, pEnd); }
};

// Single bytes compare without regard to case; a longer character must have the same bytes,
// because tolower handles one byte at a time.
bool SameChar(const char* a, size_t nA, const char* b, size_t nB)
{
    if (nA != nB)
        return false;
    if (nA == 1)
        return tolower((unsigned char)*a) == tolower((unsigned char)*b);
    return memcmp(a, b, nA) == 0;
}

// The text [pBegin, pEnd) of the template must come next in the name, character by character.
bool MatchLiteral(const char* pBegin, const char* pEnd, Cursor& name)
{
    const char* p = pBegin;
    // The name's cursor is not put back on a mismatch, so a false result has to end the whole
    // parse. An empty range matches and uses up nothing.
    while (p < pEnd)
    {
        if (name.AtEnd())
            return false;
        const size_t nChar = TimeStampCharLength(p, pEnd);
        const size_t nNameChar = name.CharLength();
        if (!SameChar(p, nChar, name.p, nNameChar))
            return false;
        p += nChar;
        name.p += nNameChar;
    }
    return true;
}

// Reads exactly (or up to) nCount characters as one unsigned decimal number within a range.
bool ReadNumber(Cursor& name, size_t nCount, bool bExactly, unsigned nMin, unsigned nMax, unsigned& nValue)
{
    const size_t nLeft = (size_t)(name.pEnd - name.p);
    // A shorter number is accepted only where the name itself ends. With nCount 2 and bExactly
    // false, a final "7" reads as 7, while in "7-" both characters are taken, the conversion stops
    // at the dash and the read fails.
    if (nLeft < nCount)
    {
        if (bExactly)
            return false;
        nCount = nLeft;
    }
    // No characters at all is no number, even though the conversion would give 0.
    if (nCount == 0)
        return false;
    // The zero fill ends the text for strtoul, so nCount must stay below 8; the callers ask for at
    // most 4.
    char text[8] = {0};
    memcpy(text, name.p, nCount);
    char* pStop = nullptr;
    const unsigned long nRead = strtoul(text, &pStop, 10);
    if (pStop != text + nCount || nRead < nMin || nRead > nMax)
        return false;
    nValue = (unsigned)nRead;
    name.p += nCount;
    return true;
}

} // namespace

// Candidates fall away character by character; the first whose last character has just matched
// is the answer.
static bool MatchNameFromTable(Cursor& name, const char* const* ppNames, int nNames, int& nIndex)
{
    // nNames must not exceed 12, the size of the month tables.
    bool alive[12];
    for (int i = 0; i < nNames; ++i)
        alive[i] = true;
    // With a table of January, June and July and the name "june", position 1 drops January,
    // position 2 drops July and position 3 completes June. The search ends at the first completed
    // entry, so a short entry wins over a longer one that begins with it.
    for (size_t nPos = 0;; ++nPos)
    {
        if (name.p + nPos >= name.pEnd)
            return false;
        const int c = tolower((unsigned char)name.p[nPos]);
        bool bAnyLeft = false;
        int nDone = -1;
        for (int i = 0; i < nNames; ++i)
        {
            if (!alive[i])
                continue;
            const size_t nLength = strlen(ppNames[i]);
            if (nLength <= nPos)
                continue;
            if (tolower((unsigned char)ppNames[i][nPos]) != c)
            {
                alive[i] = false;
                continue;
            }
            bAnyLeft = true;
            if (nDone < 0 && nLength == nPos + 1)
                nDone = i;
        }
        if (!bAnyLeft)
            return false;
        if (nDone >= 0)
        {
            nIndex = nDone;
            name.p += nPos + 1;
            return true;
        }
    }
}

// Each number is checked against its own range alone, so day 31 passes whatever the month. A field
// is written only after a successful read, and a later tag for the same field overwrites the
// earlier value.
static bool ParseTimeStampField(CTimeStamp& time, TimeStampTag tag, Cursor& name)
{
    unsigned n = 0;
    int nIndex = 0;
    switch (tag)
    {
    case TST_SECOND:
        if (!ReadNumber(name, 2, true, 0, 59, n)) return false;
        time.wSecond = (WORD)n;
        return true;
    case TST_YEAR:
        if (!ReadNumber(name, 4, true, 2000, 2037, n)) return false;
        time.wYear = (WORD)n;
        return true;
    case TST_MINUTE:
        if (!ReadNumber(name, 2, false, 0, 59, n)) return false;
        time.wMinute = (WORD)n;
        return true;
    case TST_HOUR:
        if (!ReadNumber(name, 2, false, 0, 23, n)) return false;
        time.wHour = (WORD)n;
        return true;
    case TST_WEEKDAY:
        if (!ReadNumber(name, 1, true, 1, 7, n)) return false;
        // The name counts weekdays from 1 and the field from 0, so "7" is stored as 6, in line
        // with the index into the day name tables.
        time.wDayOfWeek = (WORD)(n - 1);
        return true;
    case TST_DAY:
        if (!ReadNumber(name, 2, false, 1, 31, n)) return false;
        time.wDay = (WORD)n;
        return true;
    case TST_MONTH:
        if (!ReadNumber(name, 2, false, 1, 12, n)) return false;
        time.wMonth = (WORD)n;
        return true;
    case TST_MONTH_NAME:
        if (!MatchNameFromTable(name, g_timeStampMonthNames, 12, nIndex)) return false;
        time.wMonth = (WORD)(nIndex + 1);
        return true;
    case TST_SHORT_MONTH_NAME:
        if (!MatchNameFromTable(name, g_timeStampShortMonthNames, 12, nIndex)) return false;
        time.wMonth = (WORD)(nIndex + 1);
        return true;
    case TST_DAY_NAME:
        if (!MatchNameFromTable(name, g_timeStampDayNames, 7, nIndex)) return false;
        time.wDayOfWeek = (WORD)nIndex;
        return true;
    case TST_SHORT_DAY_NAME:
        if (!MatchNameFromTable(name, g_timeStampShortDayNames, 7, nIndex)) return false;
        time.wDayOfWeek = (WORD)nIndex;
        return true;
    default:
        return false;
    }
}

// Walks the template once while the name's cursor follows. Use time only after true: on false it
// may already hold fields read before the mismatch. Fields without a tag keep the caller's values.
// A null end pointer means that the text is zero-terminated.
bool ParseTimeStamp(CTimeStamp& time, const char* pTemplateBegin, const char* pTemplateEnd,
                    const char* pNameBegin, const char* pNameEnd)
{
    if (!pTemplateBegin || !pNameBegin)
        return false;
    Cursor tmpl = {pTemplateBegin, pTemplateEnd ? pTemplateEnd : pTemplateBegin + strlen(pTemplateBegin)};
    Cursor name = {pNameBegin, pNameEnd ? pNameEnd : pNameBegin + strlen(pNameBegin)};
    const char* pOpen = nullptr;   // the "{" of the tag being read, if any

    while (!tmpl.AtEnd())
    {
        const size_t nChar = tmpl.CharLength();
        const bool bSingle = nChar == 1;
        if (bSingle && *tmpl.p == '{')
        {
            // The formatter writes an unclosed tag as it stands; so must the name hold it.
            if (pOpen && !MatchLiteral(pOpen, tmpl.p, name))
                return false;
            // In "{a{b}" the text "{a" has been matched literally by now, and a new tag starts at
            // the second brace.
            pOpen = tmpl.p;
        }
        else if (!pOpen)
        {
            if (name.AtEnd())
                return false;
            const size_t nNameChar = name.CharLength();
            if (!SameChar(tmpl.p, nChar, name.p, nNameChar))
                return false;
            name.p += nNameChar;
        }
        else if (bSingle && *tmpl.p == '}')
        {
            // The characters of a tag were only stepped over until here. An unknown tag must stand
            // in the name as written, braces included.
            const TimeStampTag tag = FindTimeStampTag(pOpen + 1, tmpl.p);
            const bool bMatched = tag == TST_UNKNOWN ? MatchLiteral(pOpen, tmpl.p + 1, name)
                                                     : ParseTimeStampField(time, tag, name);
            if (!bMatched)
                return false;
            pOpen = nullptr;
        }
        tmpl.p += nChar;
    }
    if (pOpen && !MatchLiteral(pOpen, tmpl.pEnd, name))
        return false;
    // Left-over characters in the name are a mismatch, so an empty template fits only an empty
    // name.
    return name.AtEnd();
}
