#pragma once
// Owner of one folder search. FindClose, not CloseHandle, ends it.

#include <windows.h>

class CFindHandle
{
public:
    CFindHandle() : m_hFind(INVALID_HANDLE_VALUE), m_bWide(false) {}
    ~CFindHandle() { Close(); }

    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;

    // Ends the search held before, then starts one; false (GetLastError tells why) when nothing
    // matches or the folder cannot be read; data is then undefined.
    bool FindFirst(LPCSTR pszPattern, WIN32_FIND_DATAA& data);
    // False at the end (ERROR_NO_MORE_FILES) or on an error; data is then undefined.
    bool FindNext(WIN32_FIND_DATAA& data);
    void Close();

    bool IsValid() const { return m_hFind != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_hFind;
    bool m_bWide;   // a search of a long path, in the wide form
};
