/*
 * Wraps a Win32 section and one view of it, handing system failures back as ErrorID values. A
 * caller creates or opens the mapping, then passes its handle to Map. Either object drops what it
 * holds before taking something new, so a failed call leaves it empty.
 */
#include "foundation/FileMapping.h"

ErrorID CFileMapping::Create(uint64_t nSize, LPCSTR pszName, LPSECURITY_ATTRIBUTES pAttributes, DWORD dwProtect)
{
    Close();
    m_handle.Attach(::CreateFileMappingA(INVALID_HANDLE_VALUE, pAttributes, dwProtect, (DWORD)(nSize >> 32),
                                         (DWORD)nSize, pszName));
    if (!m_handle.IsValid())
        return LastErrorID();
    // Creation succeeds for a taken name too, so only the last error tells; it must be read before
    // another system call changes it.
    m_bExisted = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return ERR_OK;
}

ErrorID CFileMapping::Open(LPCSTR pszName, DWORD dwAccess, bool bInherit)
{
    Close();
    m_handle.Attach(::OpenFileMappingA(dwAccess, bInherit, pszName));
    if (!m_handle.IsValid())
        return LastErrorID();
    m_bExisted = true;
    return ERR_OK;
}

void CFileMapping::Close()
{
    m_handle.Close();
    m_bExisted = false;
}

ErrorID CMappedView::Map(HANDLE hMapping, DWORD dwAccess, uint64_t nOffset, size_t nBytes)
{
    Unmap();
    void* pView = ::MapViewOfFile(hMapping, dwAccess, (DWORD)(nOffset >> 32), (DWORD)nOffset, nBytes);
    if (pView == nullptr)
        return LastErrorID();
    MEMORY_BASIC_INFORMATION info = {};
    if (::VirtualQuery(pView, &info, sizeof(info)) == 0)
    {
        ErrorID nError = LastErrorID();
        ::UnmapViewOfFile(pView);
        return nError;
    }
    m_pView = pView;
    // Pages only reserved cannot be touched: they count as no room at all.
    m_nSize = info.State == MEM_COMMIT ? info.RegionSize : 0;
    // The region is whole pages: with 4096-byte pages, a request for 100 bytes finds 4096 and is
    // cut to 100.
    if (nBytes != 0 && m_nSize > nBytes)
        m_nSize = nBytes;
    return ERR_OK;
}

void CMappedView::Unmap()
{
    if (m_pView != nullptr)
        ::UnmapViewOfFile(m_pView);
    m_pView = nullptr;
    m_nSize = 0;
}
