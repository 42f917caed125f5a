/*
 * Runs one folder search at a time; m_bWide goes from FindFirstAnyLength to FindNextAnyLength,
 * since a search must continue in the form it began in.
 */
#include "foundation/FindHandle.h"

#include "foundation/LongPath.h"

bool CFindHandle::FindFirst(LPCSTR pszPattern, WIN32_FIND_DATAA& data)
{
    Close();
    m_hFind = pszPattern != nullptr ? FindFirstAnyLength(pszPattern, data, m_bWide) : INVALID_HANDLE_VALUE;
    return IsValid();
}

bool CFindHandle::FindNext(WIN32_FIND_DATAA& data)
{
    return IsValid() && FindNextAnyLength(m_hFind, m_bWide, data);
}

void CFindHandle::Close()
{
    if (IsValid())
        ::FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
}
