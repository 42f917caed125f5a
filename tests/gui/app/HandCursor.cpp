// The hand cursor over links: the system's where it has one, the program's own before.

#include "gui/controls/HandCursor.h"
#include "gui/controls/HandCursorIds.h"
#include "ui/ResourceModule.h"

#include <gtest/gtest.h>

TEST(HandCursorTest, HandCursorIsTheSystemsFromWindows98And2000OnAndOursBefore)
{
    // The platform counts as much as the numbers: on the NT line the hand starts with major
    // version 5, on the Windows 95 line with 4.10, and Win32s has none at 3.11.
    struct VersionCase
    {
        DWORD nPlatform, nMajor, nMinor;
        bool bSystemHand;
    };
    // clang-format off
    const VersionCase cases[] = {
        {VER_PLATFORM_WIN32_NT, 4, 0, false},      // NT 4
        {VER_PLATFORM_WIN32_NT, 3, 51, false},
        {VER_PLATFORM_WIN32_NT, 5, 0, true},       // 2000
        {VER_PLATFORM_WIN32_NT, 5, 1, true},       // XP
        {VER_PLATFORM_WIN32_NT, 6, 0, true},       // Vista: its version code sorts below 2000's
        {VER_PLATFORM_WIN32_NT, 10, 0, true},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false}, // 95
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, true}, // 98
        {VER_PLATFORM_WIN32s, 3, 11, false},
    };
    // clang-format on
    for (const VersionCase& c : cases)
    {
        // Zeroed first, so that the platform and the two version numbers alone decide.
        OSVERSIONINFOA version = {};
        version.dwPlatformId = c.nPlatform;
        version.dwMajorVersion = c.nMajor;
        version.dwMinorVersion = c.nMinor;
        EXPECT_EQ(c.bSystemHand, HasSystemHandCursor(version)) << c.nPlatform << " " << c.nMajor << "." << c.nMinor;
    }

    // System cursors are shared: loading one again gives the same handle, which makes the
    // comparisons below possible, and nothing has to be destroyed.
    HCURSOR hSystem = ::LoadCursor(nullptr, IDC_HAND);
    HCURSOR hOwn = ::LoadCursorA(GetResourceModule(), MAKEINTRESOURCEA(IDC_LINK_HAND));
    ASSERT_NE(nullptr, hSystem);
    ASSERT_NE(nullptr, hOwn) << "the program's own hand cursor is in its resources";
    EXPECT_EQ(hSystem, ChooseHandCursor(true, hSystem, hOwn));
    EXPECT_EQ(hOwn, ChooseHandCursor(false, hSystem, hOwn));
    EXPECT_EQ(hOwn, ChooseHandCursor(true, nullptr, hOwn)) << "a system that cannot load its hand";

    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // The arrow set just before makes sure that a call that changes nothing fails the check.
    SetHandCursor();
    EXPECT_EQ(hSystem, ::GetCursor());
}
