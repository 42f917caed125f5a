#pragma once
// Owner of the first icon of a program file, taken with ExtractIcon and destroyed with its owner.

#include <windows.h>

#include <string>

class CProgramIcon
{
public:
    // hInstance is the calling module's; a file without icons (or no program at all) gives none.
    CProgramIcon(HINSTANCE hInstance, const std::string& strProgramPath);
    ~CProgramIcon();
    CProgramIcon(const CProgramIcon&) = delete;
    CProgramIcon& operator=(const CProgramIcon&) = delete;

    HICON Get() const { return m_hIcon; }

private:
    HICON m_hIcon;
};
