/*
 * Converts file times between local time and UTC through the system calls and compares two values
 * only once both are in the same form.
 */
#include "foundation/WinFileTime.h"

namespace {

bool ConvertTime(const FILETIME& ftFrom, bool bToLocal, FILETIME& ftTo)
{
    return bToLocal ? ::FileTimeToLocalFileTime(&ftFrom, &ftTo) != FALSE
                    : ::LocalFileTimeToFileTime(&ftFrom, &ftTo) != FALSE;
}

} // namespace

ErrorID WinFileTime::SetLocal(bool bLocalForm)
{
    if (bLocal == bLocalForm)
        return ERR_OK;
    FILETIME ftConverted;
    // The result goes to a separate variable, so time and bLocal change together or not at all.
    if (!ConvertTime(time, bLocalForm, ftConverted))
        return ErrorFromWin32((long)::GetLastError());
    time = ftConverted;
    bLocal = bLocalForm;
    return ERR_OK;
}

bool WinFileTime::Compare(const WinFileTime& other, int nRelation) const
{
    FILETIME ftThis = time;
    FILETIME ftOther = other.time;
    // Works on copies, so comparing changes neither value. If the first conversion fails, ftOther
    // is set back before the opposite direction is tried.
    if (bLocal != other.bLocal && !ConvertTime(other.time, bLocal, ftOther))
    {
        ftOther = other.time;
        if (!ConvertTime(time, other.bLocal, ftThis))
            return false;
    }
    const LONG nOrder = ::CompareFileTime(&ftThis, &ftOther);
    switch (nRelation)
    {
    case EQUAL:         return nOrder == 0;
    case NOT_EQUAL:     return nOrder != 0;
    case GREATER:       return nOrder > 0;
    case LESS:          return nOrder < 0;
    case GREATER_EQUAL: return nOrder >= 0;
    case LESS_EQUAL:    return nOrder <= 0;
    default:            return false;
    }
}
