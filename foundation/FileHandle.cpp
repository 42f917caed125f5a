/*
 * Opens, adopts, releases and closes a single Win32 file handle, with INVALID_HANDLE_VALUE as the
 * one mark for "none" that each method keeps to.
 */
#include "foundation/FileHandle.h"

#include "foundation/LongPath.h"

ErrorID CFileHandle::Create(LPCSTR pszFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                            LPSECURITY_ATTRIBUTES pSecurityAttributes, DWORD dwCreationDisposition,
                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    Close();
    // Tested after Close, so a null name also leaves no file held.
    if (pszFileName == nullptr)
        return ERR_INVALID_ARG;
    HANDLE hFile = CreateFileAnyLength(pszFileName, dwDesiredAccess, dwShareMode, pSecurityAttributes,
                                       dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
    if (hFile == INVALID_HANDLE_VALUE)
        return LastErrorID();
    m_hFile = hFile;
    return ERR_OK;
}

void CFileHandle::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

void CFileHandle::Attach(HANDLE hFile)
{
    // Attaching the handle already held must do nothing: Close would otherwise close the very
    // handle that is then stored.
    if (hFile == m_hFile)
        return;
    Close();
    // A null handle is no open file either.
    m_hFile = hFile == nullptr ? INVALID_HANDLE_VALUE : hFile;
}

HANDLE CFileHandle::Detach()
{
    HANDLE hFile = m_hFile;
    // Cleared so that the destructor does not close a handle the caller now owns.
    m_hFile = INVALID_HANDLE_VALUE;
    return hFile;
}
