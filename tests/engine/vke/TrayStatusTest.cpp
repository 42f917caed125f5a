// The tray icon's picture and tip for each state of the engine, and the memory of a failure that
// no user has seen.

#include "engine/vke/EngineResource.h"
#include "engine/vke/TrayIcon.h"
#include "engine/vke/TrayStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Tick
{
    bool bGuiRunning;
    bool bBusy;
    bool bError;
    int nIcon;
    const char* pszTip;
};

// Runs the ticks through one status object and checks each picture and tip.
void ExpectTicks(bool bXPLook, const std::vector<Tick>& ticks)
{
    CTrayStatus status;
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        TrayFacts facts;
        facts.bGuiRunning = ticks[i].bGuiRunning;
        facts.bBusy = ticks[i].bBusy;
        facts.bError = ticks[i].bError;
        facts.bXPLook = bXPLook;
        std::string strTip;
        EXPECT_EQ(ticks[i].nIcon, status.Compute(facts, strTip)) << "tick " << i;
        EXPECT_EQ(ticks[i].pszTip, strTip) << "tick " << i;
    }
}

const char* const IDLE = "Vaultkeep";
const char* const RUNNING = "Vaultkeep - Running...";
const char* const FAILED = "Vaultkeep - Error";

} // namespace

TEST(TrayStatus, AFailureSeenRunningWithoutTheUsersProgramShowsUntilThatProgramRuns)
{
    ExpectTicks(true, {
                          {false, false, false, IDI_TRAY_IDLE_XP, IDLE},
                          {false, true, false, IDI_TRAY_BUSY_XP, RUNNING},
                          {false, false, true, IDI_TRAY_ERROR_XP, FAILED},
                          {false, false, true, IDI_TRAY_ERROR_XP, FAILED},
                          // The user's program has been seen: the failure counts as seen, also
                          // after that program is closed again.
                          {true, false, true, IDI_TRAY_IDLE_XP, IDLE},
                          {false, false, true, IDI_TRAY_IDLE_XP, IDLE},
                          // A new run without the user's program makes a failure news again.
                          {false, true, false, IDI_TRAY_BUSY_XP, RUNNING},
                          {false, false, true, IDI_TRAY_ERROR_XP, FAILED},
                      });
}

TEST(TrayStatus, AFailureOfARunTheUsersProgramWatchedNeverShows)
{
    ExpectTicks(true, {
                          {true, true, false, IDI_TRAY_BUSY_XP, RUNNING},
                          {true, false, true, IDI_TRAY_IDLE_XP, IDLE},
                          {false, false, true, IDI_TRAY_IDLE_XP, IDLE},
                      });
}

TEST(TrayStatus, TheOlderLookHasItsOwnPictures)
{
    ExpectTicks(false, {
                           {false, false, false, IDI_TRAY_IDLE_CLASSIC, IDLE},
                           {false, true, false, IDI_TRAY_BUSY_CLASSIC, RUNNING},
                           {false, false, true, IDI_TRAY_ERROR_CLASSIC, FAILED},
                       });
}

TEST(TrayStatus, AFailureBeforeAnyTickCountsAsUnseen)
{
    // The engine may have failed before its first tick (a scheduled run at start-up).
    ExpectTicks(true, {{false, false, true, IDI_TRAY_ERROR_XP, FAILED}});
}

TEST(TrayStatus, XPLookFromWindows51On)
{
    struct Case
    {
        DWORD nMajor, nMinor;
        bool bXPLook;
    } cases[] = {{4, 10, false}, {5, 0, false}, {5, 1, true}, {5, 2, true}, {6, 0, true}, {10, 0, true}};
    for (const Case& c : cases)
    {
        OSVERSIONINFOA version = {};
        version.dwMajorVersion = c.nMajor;
        version.dwMinorVersion = c.nMinor;
        EXPECT_EQ(c.bXPLook, IsXPLookVersion(version)) << c.nMajor << "." << c.nMinor;
    }
}
