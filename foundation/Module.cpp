/*
 * Loads a library after checking the form of its path, and frees the one held before.
 */
#include "foundation/Module.h"

#include <cctype>

namespace
{
bool IsFullPath(LPCSTR pszPath)
{
    if (pszPath == nullptr)
        return false;
    // The tests stop at the first mismatch, so a short string is not read past its terminator;
    // "C:a.dll" fails for want of a separator.
    bool bDrive = std::isalpha((unsigned char)pszPath[0]) && pszPath[1] == ':' &&
                  (pszPath[2] == '\\' || pszPath[2] == '/');
    bool bShare = pszPath[0] == '\\' && pszPath[1] == '\\';
    return bDrive || bShare;
}
}

ErrorID CModule::Load(LPCSTR pszFullPath, DWORD dwFlags)
{
    // This comes before the check, so a refused path also leaves nothing loaded.
    Free();
    if (!IsFullPath(pszFullPath))
        return ERR_INVALID_ARG;
    m_hModule = ::LoadLibraryExA(pszFullPath, nullptr, dwFlags);
    return m_hModule != nullptr ? ERR_OK : LastErrorID();
}

void CModule::Free()
{
    if (m_hModule != nullptr)
        ::FreeLibrary(m_hModule);
    m_hModule = nullptr;
}

FARPROC CModule::GetProc(LPCSTR pszName) const
{
    return m_hModule != nullptr ? ::GetProcAddress(m_hModule, pszName) : nullptr;
}
