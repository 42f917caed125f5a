#pragma once
// The tests' stand-in visual-style libraries, built beside the test programs: the full one
// (StandInTheme.dll) and one that exports only three of the functions (StandInPartialTheme.dll).

#include "standin/StandInTheme.h"
#include "tests/support/ProgramRun.h"

#include <string>

inline std::string StandInThemePath()
{
    return GetTestBinFolder() + "StandInTheme.dll";
}

inline std::string StandInPartialThemePath()
{
    return GetTestBinFolder() + "StandInPartialTheme.dll";
}

// The settings of the loaded stand-in (the wrapper that loaded it keeps it in memory).
class CStandInSettings
{
public:
    CStandInSettings() : m_hModule(::GetModuleHandleA("StandInTheme.dll")) {}
    ~CStandInSettings()
    {
        SetThemeName(StandInTheme::kLunaFile);
        SetThemeNameFails(FALSE);
        SetAppThemed(TRUE);
    }

    void SetThemeName(const wchar_t* pszName) { Proc<void(WINAPI*)(const wchar_t*)>("StandInSetThemeName")(pszName); }
    void SetThemeNameFails(BOOL bFail) { Proc<void(WINAPI*)(BOOL)>("StandInSetThemeNameFails")(bFail); }
    void SetAppThemed(BOOL bThemed) { Proc<void(WINAPI*)(BOOL)>("StandInSetAppThemed")(bThemed); }
    std::wstring LastDrawnText(int* pcchText)
    {
        wchar_t szText[256] = {};
        *pcchText = Proc<int(WINAPI*)(wchar_t*, int)>("StandInLastDrawnText")(szText, 256);
        return szText;
    }
    int OpenHandles() { return Proc<int(WINAPI*)()>("StandInOpenHandles")(); }

private:
    template <typename Fn>
    Fn Proc(const char* pszName)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, pszName)));
    }

    HMODULE m_hModule;
};
