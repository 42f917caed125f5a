#include "foundation/FindHandle.h"

bool CFindHandle::FindFirst(LPCSTR pszPattern, WIN32_FIND_DATAA& data)
{
    Close();
    m_hFind = ::FindFirstFileA(pszPattern, &data);
    return IsValid();
}

bool CFindHandle::FindNext(WIN32_FIND_DATAA& data)
{
    return IsValid() && ::FindNextFileA(m_hFind, &data);
}

void CFindHandle::Close()
{
    if (IsValid())
        ::FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
}
