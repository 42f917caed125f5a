#pragma once
// Owners of a file mapping and of one view of it. Each closes what it holds when it dies; a
// view must die before the mapping it came from is needed elsewhere, not before the mapping
// object (the system keeps the section alive while a view exists).

#include "foundation/AutoHandle.h"
#include "foundation/ErrorID.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CFileMapping
{
public:
    CFileMapping() : m_bExisted(false) {}

    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // A mapping of nSize bytes backed by the paging file, or the existing one of that name (whose
    // size may differ: see AlreadyExisted, and check the view). No mapping is held after a failure.
    ErrorID Create(uint64_t nSize, LPCSTR pszName = nullptr, LPSECURITY_ATTRIBUTES pAttributes = nullptr,
                   DWORD dwProtect = PAGE_READWRITE);
    // Opens an existing named mapping; no mapping is held after a failure.
    ErrorID Open(LPCSTR pszName, DWORD dwAccess = FILE_MAP_ALL_ACCESS, bool bInherit = false);
    void Close();

    // True when the last Create found a mapping of that name already there.
    bool AlreadyExisted() const { return m_bExisted; }

    HANDLE Get() const { return m_handle.Get(); }
    operator HANDLE() const { return m_handle.Get(); }
    bool IsValid() const { return m_handle.IsValid(); }

private:
    CAutoHandle m_handle;
    bool m_bExisted;
};

class CMappedView
{
public:
    CMappedView() : m_pView(nullptr), m_nSize(0) {}
    ~CMappedView() { Unmap(); }

    CMappedView(const CMappedView&) = delete;
    CMappedView& operator=(const CMappedView&) = delete;

    // Maps nBytes from nOffset (0 bytes: to the end of the mapping). The view held before is
    // unmapped first; none is held after a failure.
    ErrorID Map(HANDLE hMapping, DWORD dwAccess = FILE_MAP_ALL_ACCESS, uint64_t nOffset = 0, size_t nBytes = 0);
    void Unmap();

    void* Get() const { return m_pView; }
    unsigned char* Bytes() const { return static_cast<unsigned char*>(m_pView); }
    bool IsMapped() const { return m_pView != nullptr; }
    // The bytes that can really be used from the start of the view: the system's committed
    // region there, whatever size was asked for. A mapping made by someone else under an
    // expected name may be smaller than expected, or only reserved.
    size_t GetSize() const { return m_nSize; }

private:
    void* m_pView;
    size_t m_nSize;
};
