#pragma once
// Owner of one loaded library. Libraries are loaded by their full path only: a bare name would
// let a file of that name in the current folder or on the search path run inside the program.

#include "foundation/ErrorID.h"

#include <windows.h>

class CModule
{
public:
    CModule() : m_hModule(nullptr) {}
    ~CModule() { Free(); }

    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    // The library held before is freed first. A path that is not a full path (drive and folder,
    // or a network share) is refused with ERR_INVALID_ARG; none is held after a failure.
    ErrorID Load(LPCSTR pszFullPath, DWORD dwFlags = LOAD_WITH_ALTERED_SEARCH_PATH);
    void Free();

    // The exported function, or null. Cast through void* to its real type.
    FARPROC GetProc(LPCSTR pszName) const;
    template <typename Fn>
    Fn GetProc(LPCSTR pszName) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProc(pszName)));
    }

    HMODULE Get() const { return m_hModule; }
    bool IsLoaded() const { return m_hModule != nullptr; }

private:
    HMODULE m_hModule;
};
