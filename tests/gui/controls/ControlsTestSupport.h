#pragma once
// What the controls' tests share: the bitmaps of the controls as the resource module, and a
// Windows version code injected for one test.

#include "gui/controls/WindowsVersion.h"
#include "images/ControlsTestImagesIds.h"
#include "tests/support/ProgramRun.h"
#include "ui/ResourceModule.h"

#include <windows.h>

// Makes ControlsTestImages.dll the resource module while it lives.
class CControlsTestResources
{
public:
    CControlsTestResources()
        : m_hModule(::LoadLibraryA((GetTestBinFolder() + "ControlsTestImages.dll").c_str())),
          m_hOldModule(GetResourceModule())
    {
        SetResourceModule(m_hModule);
    }
    ~CControlsTestResources()
    {
        SetResourceModule(m_hOldModule);
        if (m_hModule)
            ::FreeLibrary(m_hModule);
    }
    bool IsLoaded() const { return m_hModule != nullptr; }

private:
    HMODULE m_hModule;
    HMODULE m_hOldModule;
};

// The Windows version code the program reads, replaced while the object lives.
class CInjectedOSVersion
{
public:
    explicit CInjectedOSVersion(DWORD dwCode) : m_dwOld(SetOSVersionCode(dwCode)) {}
    ~CInjectedOSVersion() { SetOSVersionCode(m_dwOld); }

private:
    DWORD m_dwOld;
};
