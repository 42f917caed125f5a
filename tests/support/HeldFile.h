#pragma once
// A file held open as another program holds it: with share 0 nobody else can read it, with
// FILE_SHARE_READ nobody can replace it, until Release or the end of the scope.

#include <windows.h>

#include <string>

class CHeldFile
{
public:
    CHeldFile(const std::string& strPath, DWORD dwShare)
        : m_h(::CreateFileA(strPath.c_str(), GENERIC_READ, dwShare, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~CHeldFile() { Release(); }
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;

    bool IsHeld() const { return m_h != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_h;
};
