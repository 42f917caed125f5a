// The window driver finds the window that an action opened, not any window that shows meanwhile:
// a tooltip, or a message box over another window of the same process. It reads a text whole
// while the window changes it.
#include "support/WindowDriver.h"
#include "support/UiThread.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <ostream>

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

// A window whose text changes the moment its length was asked for, as a status text does that
// the window's own thread replaces between a reader's two messages: each WM_GETTEXTLENGTH answers
// the text shown, then the next text of the list shows (the last one stays).
struct ChangingText
{
    std::vector<std::string> texts;
    size_t nShown = 0;
};

LRESULT CALLBACK ChangingTextProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ChangingText* pText = reinterpret_cast<ChangingText*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pText == nullptr)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    const std::string& strShown = pText->texts[pText->nShown];
    switch (message)
    {
    case WM_GETTEXTLENGTH:
        if (pText->nShown + 1 < pText->texts.size())
            ++pText->nShown;
        return (LRESULT)strShown.size();
    case WM_GETTEXT:
    {
        if (wParam == 0)
            return 0;
        const size_t nCopied = std::min<size_t>(strShown.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), strShown.data(), nCopied);
        reinterpret_cast<char*>(lParam)[nCopied] = '\0';
        return (LRESULT)nCopied;
    }
    default: return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

HWND MakeChangingTextWindow(ChangingText& text)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &ChangingTextProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "WindowDriverChangingText";
    ::RegisterClassA(&windowClass);
    HWND hWnd = ::CreateWindowExA(0, windowClass.lpszClassName, nullptr, WS_OVERLAPPEDWINDOW, 0, 0, 300, 150, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)&text);
    return hWnd;
}

struct TextChangeCase
{
    const char* pszName;
    std::vector<std::string> texts;
};

void PrintTo(const TextChangeCase& change, std::ostream* pStream)
{
    *pStream << change.pszName;
}

// A long text is told by its length and its end.
std::string Shortened(const std::string& strText)
{
    return strText.size() <= 100 ? strText
                                 : std::to_string(strText.size()) + " characters ending in \"" +
                                       strText.substr(strText.size() - 20) + "\"";
}

class WindowDriverReadsChangingText : public ::testing::TestWithParam<TextChangeCase>
{
};
}   // namespace

// The text read is the whole text the window held when it answered, never one cut to a length
// asked for before.
TEST_P(WindowDriverReadsChangingText, ReadsTheWholeTextTheWindowHolds)
{
    ChangingText text{GetParam().texts};
    std::atomic<HWND> hWnd{nullptr};
    std::atomic<bool> bRead{false};
    CUiThread owner([&]() {
        hWnd = MakeChangingTextWindow(text);
        MSG msg;
        while (!bRead && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageA(&msg);
        ::DestroyWindow(hWnd);
    });
    ASSERT_TRUE(Driver::WaitFor([&]() { return hWnd != nullptr; }));

    const std::string strRead = Driver::ReadText(hWnd);
    bRead = true;
    ::PostMessageA(hWnd, WM_NULL, 0, 0);
    ASSERT_TRUE(owner.WaitDone());
    ASSERT_GE(text.nShown, 1u) << "the window's text never changed while it was read";
    EXPECT_EQ(Shortened(text.texts[text.nShown]), Shortened(strRead));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Changes, WindowDriverReadsChangingText, ::testing::Values(
    TextChangeCase{"Grows", {"Download of the backup configuration started.",
                             "Download of the backup configuration finished with no errors."}},
    TextChangeCase{"GrowsFromNothing", {"", "Restore finished with errors."}},
    TextChangeCase{"GrowsManyTimesOver", {"Started.", std::string(5000, 'x') + " and the end"}},
    TextChangeCase{"Shrinks", {"Restore finished with errors.", "Ready."}}),
    [](const ::testing::TestParamInfo<TextChangeCase>& info) { return std::string(info.param.pszName); });
// clang-format on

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

// A wait for a text ends on that very text, past the states on the way; when it never comes, the
// failure names the text waited for and the last one read.
TEST(WindowDriverTest, WaitsForTheExactTextAndNamesTheLastOneRead)
{
    std::atomic<HWND> hWnd{nullptr};
    std::atomic<bool> bDone{false};
    CUiThread owner([&]() {
        hWnd = MakeTopWindow("Download of the backup configuration started.", 0);
        const char* const texts[] = {"Download of the backup configuration finished",
                                     "Download of the backup configuration finished with no errors."};
        for (const char* pszText : texts)
            ::SetWindowTextA(hWnd, pszText);
        MSG msg;
        while (!bDone && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageA(&msg);
        ::DestroyWindow(hWnd);
    });
    ASSERT_TRUE(Driver::WaitFor([&]() { return hWnd != nullptr; }));

    EXPECT_TRUE(Driver::WaitForText(hWnd, "Download of the backup configuration finished with no errors."));
    const ::testing::AssertionResult never = Driver::WaitForText(hWnd, "Restore finished.", 100);
    EXPECT_FALSE(never);
    EXPECT_NE(std::string::npos, std::string(never.message()).find("\"Restore finished.\"")) << never.message();
    EXPECT_NE(std::string::npos,
              std::string(never.message()).find("\"Download of the backup configuration finished with no errors.\""))
        << never.message();
    bDone = true;
    ::PostMessageA(hWnd, WM_NULL, 0, 0);
    ASSERT_TRUE(owner.WaitDone());
}

namespace
{
const COLORREF kPainted = RGB(40, 96, 200);
const COLORREF kWiped = RGB(250, 250, 250);

// A window that paints its client area in one colour whenever it is asked to.
LRESULT CALLBACK PaintedProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC hDC = ::BeginPaint(hWnd, &paint);
    HBRUSH hBrush = ::CreateSolidBrush(kPainted);
    ::FillRect(hDC, &paint.rcPaint, hBrush);
    ::DeleteObject(hBrush);
    ::EndPaint(hWnd, &paint);
    return 0;
}

HWND MakePaintedWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &PaintedProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "WindowDriverPainted";
    ::RegisterClassA(&windowClass);
    return ::CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "Painted", WS_POPUP | WS_VISIBLE, 60, 60, 200,
                             120, nullptr, nullptr, windowClass.hInstance, nullptr);
}

int CountNear(const std::vector<DWORD>& pixels, COLORREF cr)
{
    const DWORD dwWanted = ((DWORD)GetRValue(cr) << 16) | ((DWORD)GetGValue(cr) << 8) | GetBValue(cr);
    return (int)std::count(pixels.begin(), pixels.end(), dwWanted);
}

// The painted window on a thread of its own, whose loop does a step asked of it (drawing outside a
// paint, being busy) before it dispatches the next message.
class CPaintedWindowThread
{
public:
    CPaintedWindowThread()
        : m_owner([this]() {
              m_hWnd = MakePaintedWindow();
              MSG msg;
              while (!m_bDone && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
              {
                  if (m_bAsked.exchange(false))
                      m_step();
                  ::DispatchMessageA(&msg);
              }
              ::DestroyWindow(m_hWnd);
          })
    {
    }

    // The window, once the thread has made it; null when it did not.
    HWND Window()
    {
        Driver::WaitFor([&]() { return m_hWnd != nullptr; });
        return m_hWnd;
    }
    // True once the thread has begun the step.
    bool Begin(const std::function<void()>& step)
    {
        m_step = step;
        m_bAsked = true;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
        return Driver::WaitFor([&]() { return !m_bAsked; });
    }
    // True once the thread has ended its loop and the window.
    bool End()
    {
        m_bDone = true;
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
        return m_owner.WaitDone();
    }

private:
    std::atomic<HWND> m_hWnd{nullptr};
    std::atomic<bool> m_bAsked{false}, m_bDone{false};
    std::function<void()> m_step;
    CUiThread m_owner;   // last: its thread uses the members above
};
}   // namespace

// A part wiped and never drawn again (a change that nothing redrew) is seen as the display shows
// it by the capture without a repaint; the gallery's capture paints the window anew and sees it
// whole.
TEST(WindowDriverTest, CapturesAPartThatNothingRedrewAsTheDisplayShowsIt)
{
    CPaintedWindowThread owner;
    const HWND hWnd = owner.Window();
    ASSERT_NE(nullptr, hWnd);
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::CaptureShown(hWnd, nWidth, nHeight, pixels));
    EXPECT_EQ(200 * 120, CountNear(pixels, kPainted));

    ASSERT_TRUE(owner.Begin([hWnd]() {
        // Drawn over outside a paint, with no part of the window marked to be painted again.
        HDC hDC = ::GetDC(hWnd);
        HBRUSH hBrush = ::CreateSolidBrush(kWiped);
        const RECT rcWiped = {0, 0, 100, 120};
        ::FillRect(hDC, &rcWiped, hBrush);
        ::DeleteObject(hBrush);
        ::ReleaseDC(hWnd, hDC);
    }));
    ASSERT_TRUE(Driver::CaptureShown(hWnd, nWidth, nHeight, pixels));
    EXPECT_FALSE(Driver::SavePicture(hWnd, "window_driver_part_wiped_as_shown").empty());
    EXPECT_EQ(100 * 120, CountNear(pixels, kWiped));
    EXPECT_EQ(100 * 120, CountNear(pixels, kPainted));

    ASSERT_TRUE(Driver::Capture(hWnd, nWidth, nHeight, pixels));
    EXPECT_EQ(200 * 120, CountNear(pixels, kPainted));
    ASSERT_TRUE(owner.End());
}

namespace
{
const UINT kLongButton = 101;

// A status bar and a toolbar with one button, both showing the text.
void MakeBarsShowing(HWND hParent, const std::string& strText, HWND& hStatus, HWND& hToolbar)
{
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&init);
    hStatus = ::CreateWindowExA(0, STATUSCLASSNAMEA, strText.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hParent,
                                nullptr, ::GetModuleHandleA(nullptr), nullptr);
    hToolbar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_LIST, 0, 0, 0, 0,
                                 hParent, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ::SendMessageA(hToolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON button = {};
    button.iBitmap = I_IMAGENONE;
    button.idCommand = kLongButton;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON | BTNS_SHOWTEXT;
    button.iString = (INT_PTR)strText.c_str();
    ::SendMessageA(hToolbar, TB_ADDBUTTONSA, 1, (LPARAM)&button);
}
}   // namespace

// A status pane's text and a toolbar button's text are read whole, whatever their length.
TEST(WindowDriverTest, ReadsStatusPaneAndToolbarButtonTextsWhole)
{
    for (const std::string& strText : {std::string("Ready"), std::string(3000, 's') + " and the end"})
    {
        SCOPED_TRACE(Shortened(strText));
        std::atomic<HWND> hStatus{nullptr}, hToolbar{nullptr};
        std::atomic<bool> bDone{false};
        CUiThread owner([&]() {
            HWND hParent = MakeTopWindow("Bars", 0);
            HWND hMadeStatus = nullptr, hMadeToolbar = nullptr;
            MakeBarsShowing(hParent, strText, hMadeStatus, hMadeToolbar);
            hToolbar = hMadeToolbar;
            hStatus = hMadeStatus;
            MSG msg;
            while (!bDone && ::GetMessageA(&msg, nullptr, 0, 0) > 0)
                ::DispatchMessageA(&msg);
            ::DestroyWindow(hParent);
        });
        ASSERT_TRUE(Driver::WaitFor([&]() { return hStatus != nullptr; }));
        EXPECT_EQ(Shortened(strText), Shortened(Driver::ReadStatusPane(hStatus, 0)));
        EXPECT_EQ(Shortened(strText), Shortened(Driver::ReadToolbarButtonText(hToolbar, kLongButton)));
        EXPECT_EQ("", Driver::ReadToolbarButtonText(hToolbar, kLongButton + 1)) << "a button the toolbar lacks";
        bDone = true;
        ::PostMessageA(hStatus, WM_NULL, 0, 0);
        ASSERT_TRUE(owner.WaitDone());
    }
}

// A window whose thread is busy for some seconds, as a loaded machine keeps it, gets its picture
// once the thread answers again: the picture's one limit holds for the whole wait, and no shorter
// limit of a single message to the window fails it.
TEST(WindowDriverTest, APictureWaitsForAWindowWhoseThreadIsBusyForSomeSeconds)
{
    const DWORD kBusyMs = 8000;
    CPaintedWindowThread owner;
    const HWND hWnd = owner.Window();
    ASSERT_NE(nullptr, hWnd);
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::CaptureShown(hWnd, nWidth, nHeight, pixels));

    // The thread is busy now.
    ASSERT_TRUE(owner.Begin([]() { ::Sleep(kBusyMs); }));
    EXPECT_TRUE(Driver::CaptureShown(hWnd, nWidth, nHeight, pixels));
    EXPECT_EQ(200 * 120, CountNear(pixels, kPainted));
    ASSERT_TRUE(owner.End());
}
