// The scripted engine serves one engine per script, and a test that starts one waits for that
// engine's own channel: a copy of the engine that comes late, or another engine that serves the
// channel already, must not pass for the engine the test started.

#include "ScriptedEngineRun.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{

const int EXIT_SCRIPT_TAKEN = 10;

std::string UniquePrefix()
{
    static int s_nCount = 0;
    return "VaultkeepTest_Scripted_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++s_nCount) + "_";
}

bool IsChannelServed(const std::string& strPrefix)
{
    CAutoHandle mapping(::OpenFileMappingA(FILE_MAP_READ, FALSE, (strPrefix + "shared_mem").c_str()));
    return mapping.IsValid();
}

bool WaitUntil(const std::function<bool()>& condition)
{
    for (const DWORD dwStart = ::GetTickCount(); !condition(); ::Sleep(10))
        if (::GetTickCount() - dwStart >= OPERATION_LIMIT_MS)
            return false;
    return true;
}

}   // namespace

// A copy of the installed engine started while the first starts, as the user's program once
// started one: it may take the engine's mutex only after the first has ended, and must then not
// serve the first one's script again.
TEST(ScriptedEngine, ACopyStartedWhileTheFirstStartsNeverServesItsScript)
{
    const std::string strPrefix = UniquePrefix();
    CScriptedEngine engine(strPrefix);
    engine.Die();
    const std::string strFolder = engine.Install();
    ChannelTest::CChildProcess first;
    ASSERT_TRUE(first.Start(strFolder + "vke.exe", "", strFolder));
    ASSERT_TRUE(WaitUntil([&] { return IsChannelServed(strPrefix) || first.Wait(0) != STILL_ACTIVE; }));
    ASSERT_EQ(STILL_ACTIVE, first.Wait(0)) << "the first engine ended before it served";
    ChannelTest::CChildProcess copy;
    ASSERT_TRUE(copy.Start(strFolder + "vke.exe", "", strFolder));
    EXPECT_EQ(EXIT_SCRIPT_TAKEN, (int)copy.Wait(OPERATION_LIMIT_MS));

    // The first engine has gone: a copy that comes now finds the mutex free, and its script taken.
    ASSERT_TRUE(first.Kill());
    ChannelTest::CChildProcess late;
    ASSERT_TRUE(late.Start(strFolder + "vke.exe", "", strFolder));
    ASSERT_TRUE(WaitUntil([&] { return IsChannelServed(strPrefix) || late.Wait(0) != STILL_ACTIVE; }));
    EXPECT_FALSE(IsChannelServed(strPrefix)) << "the late copy serves the first one's script";
    EXPECT_EQ(EXIT_SCRIPT_TAKEN, (int)late.Wait(OPERATION_LIMIT_MS));
    EXPECT_EQ(3u, engine.Starts());
}

TEST(ScriptedEngine, AnEngineThatFindsAnotherServingFailsItsStartAndSaysSo)
{
    const std::string strPrefix = UniquePrefix();
    CScriptedEngine serving(strPrefix);
    ASSERT_TRUE(serving.Start());
    CScriptedEngine second(strPrefix);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(second.Start()),
                            "ended with exit code -1 before it served its channel; another engine serves the channel");
}
