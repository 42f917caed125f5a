#pragma once
// Owner of one Win32 file handle; INVALID_HANDLE_VALUE means that no file is held.

#include "foundation/ErrorID.h"

#include <windows.h>

class CFileHandle
{
public:
    CFileHandle() : m_hFile(INVALID_HANDLE_VALUE) {}
    virtual ~CFileHandle() { Close(); }

    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Closes the file held before, then opens with exactly these arguments.
    // After a failure no file is held.
    ErrorID Create(LPCSTR pszFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES pSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
    void Close();
    // Takes ownership of a handle opened elsewhere.
    void Attach(HANDLE hFile);
    // Gives up ownership without closing.
    HANDLE Detach();

    HANDLE GetHandle() const { return m_hFile; }
    operator HANDLE() const { return m_hFile; }
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_hFile;
};
