/*
 * SetHandCursor reads the system version, tries the system's hand only where HasSystemHandCursor
 * expects one, and loads the program's resource only if that gave nothing. A failed version query
 * counts as having no system hand.
 */
#include "gui/controls/HandCursor.h"

#include "gui/controls/HandCursorIds.h"
#include "ui/ResourceModule.h"

bool HasSystemHandCursor(const OSVERSIONINFOA& version)
{
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        return version.dwMajorVersion >= 5;
    // Windows 95 is 4.0 and fails both tests; Windows 98 is 4.10 and passes the second.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return version.dwMajorVersion > 4 || version.dwMinorVersion >= 10;
    return false;
}

HCURSOR ChooseHandCursor(bool bSystemHasHand, HCURSOR hSystemHand, HCURSOR hOwnHand)
{
    return bSystemHasHand && hSystemHand != nullptr ? hSystemHand : hOwnHand;
}

void SetHandCursor()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    const bool bSystemHasHand = ::GetVersionExA(&version) && HasSystemHandCursor(version);
    HCURSOR hSystemHand = bSystemHasHand ? ::LoadCursor(nullptr, IDC_HAND) : nullptr;
    HCURSOR hOwnHand = hSystemHand ? nullptr : ::LoadCursorA(GetResourceModule(), MAKEINTRESOURCEA(IDC_LINK_HAND));
    ::SetCursor(ChooseHandCursor(bSystemHasHand, hSystemHand, hOwnHand));
}
