// The real "vkstop.exe" under wine: it posts the shut-down command to a window whose class is
// exactly the engine's file name, and to nothing else. The windows stand in for the engine; an
// engine window of any other process would be found too, so these tests take their turn on the
// display with the engine's own tests.

#include "foundation/AppPaths.h"
#include "tests/foundation/ChannelTestPeer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{

const DWORD PROGRAM_TIMEOUT_MS = OPERATION_LIMIT_MS;
const UINT SHUTDOWN_COMMAND = 40003;

// A hidden top-level window of a class of its own, which records the commands it receives.
class CRecordingWindow
{
public:
    explicit CRecordingWindow(const std::string& strClass) : m_strClass(strClass)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = m_strClass.c_str();
        m_atom = ::RegisterClassA(&wc);
        m_hWnd = ::CreateWindowExA(0, m_strClass.c_str(), "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CRecordingWindow()
    {
        ::DestroyWindow(m_hWnd);
        ::UnregisterClassA(m_strClass.c_str(), ::GetModuleHandleA(nullptr));
    }

    bool IsValid() const { return m_atom != 0 && m_hWnd != nullptr; }

    // Dispatches what was posted to the thread so far and returns the commands seen.
    const std::vector<std::pair<WPARAM, LPARAM>>& Commands()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        return m_commands;
    }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
    {
        auto* pThis = reinterpret_cast<CRecordingWindow*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (nMsg == WM_COMMAND && pThis != nullptr)
            pThis->m_commands.emplace_back(wParam, lParam);
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    }

    std::string m_strClass;
    ATOM m_atom = 0;
    HWND m_hWnd = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> m_commands;
};

DWORD RunVkStop()
{
    ChannelTest::CChildProcess vkstop;
    if (!vkstop.Start(ChannelTest::BinFolder() + "vkstop.exe", ""))
        return (DWORD)-1;
    return vkstop.Wait(PROGRAM_TIMEOUT_MS);
}

struct ClassCase
{
    const char* pszClass;
    bool bIsEngine;
};

class VkStopWindowClass : public ::testing::TestWithParam<ClassCase>
{
};

} // namespace

TEST(VkStop, EndsAtOnceWithoutAnEngine)
{
    EXPECT_EQ(0u, RunVkStop());
}

TEST_P(VkStopWindowClass, PostsShutdownOnlyToTheEnginesExactClass)
{
    CRecordingWindow window(GetParam().pszClass);
    ASSERT_TRUE(window.IsValid());
    ASSERT_EQ(0u, RunVkStop());
    // vkstop has ended, so its post is in this thread's queue by now.
    const auto& commands = window.Commands();
    if (GetParam().bIsEngine)
        EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{SHUTDOWN_COMMAND, 0}}), commands);
    else
        EXPECT_TRUE(commands.empty());
}

INSTANTIATE_TEST_SUITE_P(Classes, VkStopWindowClass,
                         ::testing::Values(ClassCase{"vke.exe", true}, ClassCase{"VKE.EXE", false},
                                           ClassCase{"Vke.exe", false}, ClassCase{"vke.exe ", false},
                                           ClassCase{"vke", false}),
                         [](const ::testing::TestParamInfo<ClassCase>& info) {
                             std::string strName;
                             for (const char* p = info.param.pszClass; *p != '\0'; ++p)
                                 strName += isalnum((unsigned char)*p) ? *p : '_';
                             return strName + "_" + std::to_string(info.index);
                         });
