// The window driver finds the window that an action opened, not any window that shows meanwhile:
// a tooltip, or a message box over another window of the same process.
#include "support/WindowDriver.h"
#include "support/UiThread.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>

namespace
{
typedef CWindowDriver Driver;

bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    return std::find(texts.begin(), texts.end(), strText) != texts.end();
}

HWND MakeTopWindow(const char* pszTitle, int nLeft)
{
    return ::CreateWindowExA(0, "STATIC", pszTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nLeft, 0, 300, 150, nullptr,
                             nullptr, ::GetModuleHandleA(nullptr), nullptr);
}

// A tooltip of the window, shown as the mouse would show it, before the test looks for a box.
HWND ShowTooltip(HWND hOwner)
{
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&init);
    HWND hTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 20, 200, 120, 24,
                                  hOwner, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ::ShowWindow(hTip, SW_SHOWNOACTIVATE);
    return hTip;
}
}   // namespace

TEST(WindowDriverTest, AnswersTheMessageBoxOverItsOwnerAndNoOtherWindow)
{
    std::atomic<HWND> hOther{nullptr};
    std::atomic<int> nOtherAnswer{0};
    CUiThread other([&]() {
        hOther = MakeTopWindow("Other window", 400);
        nOtherAnswer = ::MessageBoxA(hOther, "A box over another window", "Other box", MB_OKCANCEL);
        ::DestroyWindow(hOther);
    });
    ASSERT_NE(nullptr, Driver::WaitForShownWindow("#32770", "Other box"));

    std::atomic<HWND> hOwner{nullptr};
    std::atomic<HWND> hTip{nullptr};
    std::atomic<bool> bAsk{false};
    std::atomic<int> nAnswer{0};
    CUiThread owner([&]() {
        hOwner = MakeTopWindow("Owner window", 0);
        hTip = ShowTooltip(hOwner);
        // The box comes only after the driver began to look, while the tooltip and the other box
        // show; the windows answer the test's reads meanwhile.
        for (DWORD dwAsked = 0; dwAsked == 0 || ::GetTickCount() - dwAsked < 300; ::Sleep(10))
        {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            if (dwAsked == 0 && bAsk)
                dwAsked = ::GetTickCount();
        }
        nAnswer = ::MessageBoxA(hOwner, "The box to answer", "Owner box", MB_OKCANCEL);
        ::DestroyWindow(hTip);
        ::DestroyWindow(hOwner);
    });
    ASSERT_TRUE(Driver::WaitFor([&]() { return hTip != nullptr && Driver::IsVisible(hTip); }));
    EXPECT_FALSE(Driver::SaveScreenshot(hOwner, "window_driver_tooltip_shown").empty());

    bAsk = true;
    const std::vector<std::string> texts = Driver::AnswerMessageBox(hOwner, IDCANCEL);
    EXPECT_TRUE(Contains(texts, "The box to answer")) << ::testing::PrintToString(texts);
    ASSERT_TRUE(owner.WaitDone());
    EXPECT_EQ(IDCANCEL, nAnswer);
    EXPECT_EQ(0, nOtherAnswer) << "the box over the other window was answered";

    EXPECT_TRUE(Contains(Driver::AnswerMessageBox(hOther, IDOK), "A box over another window"));
    ASSERT_TRUE(other.WaitDone());
    EXPECT_EQ(IDOK, nOtherAnswer);
}
