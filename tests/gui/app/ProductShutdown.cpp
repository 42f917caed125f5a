// The engine shut down while vk is open: from the tray menu, by vkstop and by the end of the
// session. vk ends by itself without asking anything, and the engine started again has the set
// and its backups whole.
#include "ProductScene.h"

#include "engine/vke/EngineResource.h"

using namespace ProductTest;

namespace
{
enum class Shutdown
{
    TrayMenu,
    VkStop,
    EndOfSession,
};

struct ShutdownCase
{
    const char* pszName;
    Shutdown way;
};

// Named in the test's name and in ctest's list.
void PrintTo(const ShutdownCase& shutdown, std::ostream* pOut)
{
    *pOut << shutdown.pszName;
}

class ProductShutdown : public CRunningProduct, public ::testing::WithParamInterface<ShutdownCase>
{
protected:
    // The end of the session as Windows runs it: every top-level window is asked, then told,
    // and after the answers the processes may be ended at any moment - here at once.
    void EndSession()
    {
        const std::vector<HWND> windows = {FindEngineWindow(), m_hFrame};
        for (HWND hWnd : windows)
        {
            DWORD_PTR nAnswer = 0;
            ASSERT_NE(0, ::SendMessageTimeoutA(hWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                               START_TIMEOUT_MS, &nAnswer));
            EXPECT_EQ((DWORD_PTR)TRUE, nAnswer);
        }
        for (HWND hWnd : windows)
        {
            DWORD_PTR nAnswer = 0;
            ASSERT_NE(0, ::SendMessageTimeoutA(hWnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, END_TIMEOUT_MS,
                                               &nAnswer));
        }
        m_pEngine->Kill();
        m_vk.Kill();
    }
};
}   // namespace

TEST_P(ProductShutdown, VkEndsWithTheEngineAndTheSetIsWholeAtTheNextStart)
{
    const DWORD dwVk = ::GetProcessId(m_vk.Process());
    switch (GetParam().way)
    {
    case Shutdown::TrayMenu:
        ASSERT_TRUE(::PostMessageA(FindEngineWindow(), WM_COMMAND, MAKEWPARAM(ID_TRAY_SHUTDOWN, 0), 0));
        break;
    case Shutdown::VkStop:
    {
        ChannelTest::CChildProcess vkstop;
        ASSERT_TRUE(vkstop.Start(Program("vkstop.exe"), ""));
        EXPECT_EQ(0u, vkstop.Wait(START_TIMEOUT_MS));
        break;
    }
    case Shutdown::EndOfSession: EndSession(); break;
    }
    if (GetParam().way != Shutdown::EndOfSession)
    {
        // Both end by themselves; vk never asks for an engine that was shut down on purpose.
        EXPECT_EQ(0u, m_pEngine->WaitForEnd());
        EXPECT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS));
        EXPECT_EQ(nullptr, FindWindowOf(dwVk, "#32770", "Connection Closed"));
    }
    EXPECT_EQ(nullptr, FindEngineWindow());

    m_pEngine.reset(new CEngine);
    ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
    ExpectSetKept();
}

INSTANTIATE_TEST_SUITE_P(Ways, ProductShutdown,
                         ::testing::Values(ShutdownCase{"TrayMenu", Shutdown::TrayMenu},
                                           ShutdownCase{"VkStop", Shutdown::VkStop},
                                           ShutdownCase{"EndOfSession", Shutdown::EndOfSession}),
                         [](const ::testing::TestParamInfo<ShutdownCase>& info) {
    return std::string(info.param.pszName);
});
