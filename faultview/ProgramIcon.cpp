#include "faultview/ProgramIcon.h"

#include <shellapi.h>

CProgramIcon::CProgramIcon(HINSTANCE hInstance, const std::string& strProgramPath)
    : m_hIcon(::ExtractIconA(hInstance, strProgramPath.c_str(), 0))
{
    // ExtractIcon gives 1 for a file that is neither a program, a library nor an icon file.
    if (m_hIcon == reinterpret_cast<HICON>(1))
        m_hIcon = nullptr;
}

CProgramIcon::~CProgramIcon()
{
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
}
