// The window core of the class library: message maps and their chaining, command routing and
// command-UI updates, reflection of child notifications, the pre-translation chain, the
// exception boundary of the window procedure, and the small value types.
#include "ui/CmdUI.h"
#include "ui/CommonControls.h"
#include "ui/DataExchange.h"
#include "ui/TempObjects.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include "foundation/ErrorID.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The ping and throw messages sit above WM_USER, clear of the system's own messages, and need
// distinct numbers because the message maps pick a handler by number alone.
const UINT WM_TEST_THROW = WM_USER + 10;
const UINT WM_TEST_PING = WM_USER + 11;
const UINT ID_TEST_ENABLED = 40001;
const UINT ID_TEST_DISABLED = 40002;
// Must stay without a command or update entry in the maps below, since two update cases depend on
// nobody handling it.
const UINT ID_TEST_UNHANDLED = 40003;
const UINT ID_TEST_PASSED_ON = 40004;

// A base window with handlers that a derived class hides or inherits.
class CBaseWindow : public CWnd
{
public:
    // Base and derived handlers append to the same list, so one comparison shows both which class
    // handled a message and in what order.
    std::vector<std::string> calls;

    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nID) { calls.push_back("base timer " + std::to_string(nID)); }
    // The result 1 differs from what the derived handler returns, so the value that SendMsg hands
    // back tells which of the two ran.
    LRESULT OnPing(WPARAM, LPARAM) { calls.push_back("base ping"); return 1; }
    void OnEnabled() { calls.push_back("base enabled"); }
};

BEGIN_MESSAGE_MAP(CBaseWindow, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_TEST_PING, OnPing)
    ON_COMMAND(ID_TEST_ENABLED, OnEnabled)
END_MESSAGE_MAP()

class CDerivedWindow : public CBaseWindow
{
public:
    // Has to be set before the window is created, because WM_CREATE arrives while CreateEx is
    // still running.
    bool bThrowOnCreate = false;
    bool bDisabledClicked = false;

    DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA pCreate)
    {
        if (bThrowOnCreate)
            throw ErrorIDException(ERR_ACCESS_DENIED);
        return CBaseWindow::OnCreate(pCreate);
    }
    LRESULT OnPing(WPARAM wParam, LPARAM) { calls.push_back("derived ping"); return 2 + (LRESULT)wParam; }
    LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    void OnDisabled() { bDisabledClicked = true; }
    // Sets both the enabled state and the check mark, so a test can tell that this handler ran
    // from a command that was merely left enabled.
    void OnUpdateEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); pCmdUI->SetCheck(1); }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Declines the command after being called. The update then counts as unhandled, and the
    // caller's choice for commands without a handler decides the state.
    void OnUpdatePassedOn(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
};

// Only WM_TEST_PING repeats an entry of CBaseWindow's map and hides it. WM_TIMER and the
// ID_TEST_ENABLED command have no entry here, so they are found by going on to the base map.
BEGIN_MESSAGE_MAP(CDerivedWindow, CBaseWindow)
    ON_WM_CREATE()
    ON_MESSAGE(WM_TEST_PING, OnPing)
    ON_MESSAGE(WM_TEST_THROW, OnThrow)
    ON_COMMAND(ID_TEST_DISABLED, OnDisabled)
    ON_UPDATE_COMMAND_UI(ID_TEST_ENABLED, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(ID_TEST_DISABLED, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(ID_TEST_PASSED_ON, OnUpdatePassedOn)
END_MESSAGE_MAP()

// A button that handles its own click and colour (reflected from its parent).
class CReflectingButton : public CWnd
{
public:
    int nClicks = 0;
    // Held as a member so that the handle returned from CtlColor stays valid after the handler has
    // returned.
    CBrush brush{ RGB(1, 2, 3) };

    DECLARE_MESSAGE_MAP()
    void OnClicked() { ++nClicks; }
    HBRUSH CtlColor(CDC*, UINT) { return brush; }
};

BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParentWindow : public CWnd
{
public:
    int nParentClicks = 0;
    int nNotifications = 0;
    // Message numbers in the order they reached this window, including the ones it did not
    // consume.
    std::vector<UINT> pretranslated;

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        pretranslated.push_back(pMsg->message);
        // TRUE consumes the message and ends the walk. Key presses are consumed here and
        // everything else is passed on, which gives the test both outcomes.
        return pMsg->message == WM_KEYDOWN;
    }

    DECLARE_MESSAGE_MAP()
    void OnButtonClicked() { ++nParentClicks; }
    // The value stored through pResult becomes the result of the WM_NOTIFY message, so the sender
    // sees 7.
    void OnListNotify(NMHDR*, LRESULT* pResult) { ++nNotifications; *pResult = 7; }
};

// Button 100 has an entry here although the reflecting button handles its own click. Without that
// entry, a parent count of zero for it would prove nothing.
BEGIN_MESSAGE_MAP(CParentWindow, CWnd)
    ON_BN_CLICKED(100, OnButtonClicked)
    ON_BN_CLICKED(101, OnButtonClicked)
    ON_NOTIFY(NM_CLICK, 102, OnListNotify)
END_MESSAGE_MAP()

class CSelfDeletingWindow : public CWnd
{
public:
    // The flag belongs to the caller and must outlive the window, because the destructor writes to
    // it.
    explicit CSelfDeletingWindow(bool* pDeleted) : m_pDeleted(pDeleted) {}
    ~CSelfDeletingWindow() override { *m_pDeleted = true; }
    // The object frees itself here, so it must be created with new, and neither it nor a pointer
    // to it may be used afterwards.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_pDeleted;
};

// The application's exception handler, recording what reached it.
class CRecordingApp : public CWinApp
{
public:
    std::vector<std::string> reports;
    // Turns an exception that escaped a handler into a message result. WM_CREATE gets -1, which
    // makes Windows abandon the creation; other messages get 0.
    LRESULT ProcessWndProcException(std::exception_ptr pException, const MSG* pMsg) override
    {
        reports.push_back(DescribeException(pException).str());
        return pMsg->message == WM_CREATE ? -1 : 0;
    }
};

// Makes a top-level window without an owner. WS_VISIBLE is left out, so nothing appears on the
// screen while the tests run.
bool CreatePopup(CWnd& window)
{
    return window.CreateEx(0, nullptr, "test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr) != FALSE;
}
}

TEST(UiCoreTest, MessageMapsChainToTheBaseAndTheDerivedEntryWins)
{
    CDerivedWindow window;
    ASSERT_TRUE(CreatePopup(window));
    EXPECT_EQ(CWnd::FromHandlePermanent(window.m_hWnd), &window);

    // The derived handler returns 2 + wParam, here 2 + 3 = 5; the base handler would have returned
    // 1.
    EXPECT_EQ(5, window.SendMsg(WM_TEST_PING, 3));
    window.SendMsg(WM_TIMER, 9);
    window.SendMsg(WM_COMMAND, MAKEWPARAM(ID_TEST_ENABLED, 0));
    EXPECT_EQ((std::vector<std::string>{ "derived ping", "base timer 9", "base enabled" }), window.calls);

    // Messages without an entry get the previous procedure's processing.
    window.SetText("changed by default processing");
    EXPECT_EQ("changed by default processing", window.GetText().str());
}

TEST(UiCoreTest, CommandsFollowTheirUpdateHandlers)
{
    CDerivedWindow window;
    ASSERT_TRUE(CreatePopup(window));

    // An nCheck of -1 means that no handler set a check state. The flag bDisableIfNoHandler
    // matters only when routing ends without a handler.
    struct Case { UINT nID; BOOL bDisableIfNoHandler; BOOL bEnabled; int nCheck; };
    const Case cases[] = {
        { ID_TEST_ENABLED, TRUE, TRUE, 1 },      // update handler enables and checks
        { ID_TEST_DISABLED, TRUE, FALSE, -1 },   // update handler disables
        { ID_TEST_UNHANDLED, FALSE, TRUE, -1 },  // no handler at all: left as it is
        { ID_TEST_UNHANDLED, TRUE, FALSE, -1 },  // ... or disabled where the bars ask for that
        { ID_TEST_PASSED_ON, TRUE, FALSE, -1 },  // routing goes on past the handler: nobody handles it
    };
    for (const Case& c : cases)
    {
        // A fresh state object for each case keeps the result of one update from leaking into the
        // next.
        CTestCmdUI state(c.nID);
        state.DoUpdate(&window, c.bDisableIfNoHandler);
        EXPECT_EQ(c.bEnabled, state.m_bEnabled) << c.nID;
        EXPECT_EQ(c.nCheck, state.m_nCheck) << c.nID;
    }

    // A menu or accelerator command whose update handler disables it is not carried out.
    window.SendMsg(WM_COMMAND, MAKEWPARAM(ID_TEST_DISABLED, 1));
    // OnDisabled does have a command entry, so only the refusal by its update handler can keep
    // this flag false. The 1 in the high word marks the command as coming from an accelerator.
    EXPECT_FALSE(window.bDisabledClicked);
}

TEST(UiCoreTest, ControlsHandleTheirReflectedNotificationsBeforeTheParent)
{
    CParentWindow parent;
    ASSERT_TRUE(CreatePopup(parent));
    CReflectingButton reflecting;
    CRect rect(0, 0, 50, 20);
    // The control ids 100 and 101 match the parent's click entries, so the two buttons differ only
    // in whether they handle the click themselves.
    ASSERT_TRUE(reflecting.Create("BUTTON", "own", WS_VISIBLE | BS_PUSHBUTTON, rect, &parent, 100));
    CWnd plain;
    ASSERT_TRUE(plain.Create("BUTTON", "plain", WS_VISIBLE | BS_PUSHBUTTON, rect, &parent, 101));

    // The control's handle in lParam marks this as a notification instead of a menu command, and
    // names the window to which it is reflected.
    parent.SendMsg(WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), (LPARAM)reflecting.m_hWnd);
    parent.SendMsg(WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), (LPARAM)plain.m_hWnd);
    EXPECT_EQ(1, reflecting.nClicks);
    // Two clicks were sent but the parent counts one: button 100 took its own, and the plain
    // button's went on to the parent.
    EXPECT_EQ(1, parent.nParentClicks);

    CClientDC dc(&reflecting);
    // The message goes to the parent, yet the answer is the child's brush, which shows that the
    // child's result travels back through the parent to the sender.
    EXPECT_EQ((LRESULT)(HBRUSH)reflecting.brush,
              parent.SendMsg(WM_CTLCOLORBTN, (WPARAM)dc.m_hDC, (LPARAM)reflecting.m_hWnd));

    // The sender is the plain button, but the header carries id 102. The parent's ON_NOTIFY entry
    // is matched on that id and the code, not on the button's own control id 101.
    NMHDR header = { plain.m_hWnd, 102, (UINT)NM_CLICK };
    EXPECT_EQ(7, parent.SendMsg(WM_NOTIFY, 102, (LPARAM)&header));
    EXPECT_EQ(1, parent.nNotifications);
}

TEST(UiCoreTest, PreTranslationWalksFromTheTargetUpToItsTopLevelWindow)
{
    CParentWindow parent;
    ASSERT_TRUE(CreatePopup(parent));
    CWnd child;
    CRect rect(0, 0, 50, 20);
    ASSERT_TRUE(child.Create("EDIT", "", WS_VISIBLE, rect, &parent, 103));

    // Both messages are addressed to the child. It consumes neither, so each climbs to the parent,
    // which stops the key press and lets the character through.
    MSG key = { child.m_hWnd, WM_KEYDOWN, VK_TAB, 0 };
    MSG character = { child.m_hWnd, WM_CHAR, 'a', 0 };
    EXPECT_TRUE(PreTranslateThroughParents(&key));
    EXPECT_FALSE(PreTranslateThroughParents(&character));
    EXPECT_EQ((std::vector<UINT>{ WM_KEYDOWN, WM_CHAR }), parent.pretranslated);
}

TEST(UiCoreTest, ExceptionsStopAtTheWindowProcedure)
{
    // Declared before the windows, so it is destroyed after them and is still there for the
    // messages they receive while being destroyed.
    CRecordingApp app;
    CDerivedWindow window;
    ASSERT_TRUE(CreatePopup(window));

    EXPECT_EQ(0, window.SendMsg(WM_TEST_THROW));
    EXPECT_EQ(5, window.SendMsg(WM_TEST_PING, 3));   // the window goes on working

    CDerivedWindow failing;
    failing.bThrowOnCreate = true;
    // OnCreate throws, the handler answers WM_CREATE with -1, and so the creation fails and the
    // object is left without a handle.
    EXPECT_FALSE(CreatePopup(failing));
    EXPECT_EQ(nullptr, failing.m_hWnd);

    // One report for the thrown message and one for the failed creation, in that order; the ping
    // between them adds none.
    ASSERT_EQ(2u, app.reports.size());
    EXPECT_EQ("handler failed", app.reports[0]);
    EXPECT_EQ(GetErrorText(ERR_ACCESS_DENIED), app.reports[1]);
}

TEST(UiCoreTest, WindowsLetGoOfTheirObjectsAfterTheLastMessage)
{
    bool bDeleted = false;
    CSelfDeletingWindow* pWindow = new CSelfDeletingWindow(&bDeleted);
    ASSERT_TRUE(CreatePopup(*pWindow));
    // Kept in a local because the object, and m_hWnd with it, is gone once DestroyWindow returns.
    HWND hWnd = pWindow->m_hWnd;
    ::DestroyWindow(hWnd);
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));

    // A subclassed window gets its own procedure back.
    HWND hEdit = ::CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Remembered before subclassing, as the value that must be back in place afterwards.
    LONG_PTR pfnOriginal = ::GetWindowLongPtrA(hEdit, GWLP_WNDPROC);
    {
        // The inner scope matters: the wrapper's destructor, run at the closing brace, restores
        // the procedure and leaves the edit window alive.
        CDerivedWindow window;
        ASSERT_TRUE(window.SubclassWindow(hEdit));
        EXPECT_NE(pfnOriginal, ::GetWindowLongPtrA(hEdit, GWLP_WNDPROC));
        EXPECT_EQ(5, ::SendMessageA(hEdit, WM_TEST_PING, 3, 0));
    }
    EXPECT_EQ(pfnOriginal, ::GetWindowLongPtrA(hEdit, GWLP_WNDPROC));
    EXPECT_TRUE(::IsWindow(hEdit));   // not ours to destroy
    ::DestroyWindow(hEdit);
}

TEST(UiCoreTest, TemporaryWrappersLastUntilThePurge)
{
    HWND hDesktop = ::GetDesktopWindow();
    // The desktop window has no object of its own here, so FromHandle supplies a temporary
    // wrapper. Asking again before the purge yields the same one.
    CWnd* pFirst = CWnd::FromHandle(hDesktop);
    EXPECT_EQ(pFirst, CWnd::FromHandle(hDesktop));
    EXPECT_EQ(hDesktop, pFirst->m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hDesktop));
    // From here on pFirst must not be used. Only the wrapper goes; the window it stood for is
    // untouched.
    TempObjects::Purge();
    EXPECT_TRUE(::IsWindow(hDesktop));
}

namespace
{
class CCountingWindow : public CWnd
{
public:
    int nUpdates = 0;
    DECLARE_MESSAGE_MAP()
    LRESULT OnIdleUpdate(WPARAM, LPARAM) { ++nUpdates; return 0; }
};

BEGIN_MESSAGE_MAP(CCountingWindow, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()
}

TEST(UiCoreTest, IdleProcessingUpdatesTheMainWindowAndItsDescendants)
{
    CWinApp app;
    CCountingWindow frame, bar;
    ASSERT_TRUE(CreatePopup(frame));
    CRect rect(0, 0, 10, 10);
    ASSERT_TRUE(bar.Create(nullptr, "", WS_VISIBLE, rect, &frame, 1));
    // Idle processing starts from this pointer and reaches the bar as a child of the frame.
    app.m_pMainWnd = &frame;

    // FALSE says that no more idle work is wanted, and each window has received exactly one update
    // by then. The frame gets its update although it was never shown.
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_EQ(1, frame.nUpdates);
    EXPECT_EQ(1, bar.nUpdates);
}

TEST(UiCoreTest, NumbersOfDataExchangeAcceptOnlyWholeIntegersInRange)
{
    struct Case { const char* pszText; bool bSigned_ok; long long nSigned; bool bUnsigned_ok; unsigned long long nUnsigned; };
    // The last six rows sit on either side of the limits. 2147483648 is one too many for the
    // signed parser but fits the unsigned one, while -2147483648 is accepted although its positive
    // counterpart is not.
    const Case cases[] = {
        { "21", true, 21, true, 21 },
        { "  990 ", true, 990, true, 990 },
        { "+7", true, 7, true, 7 },
        { "-25", true, -25, false, 0 },
        { "", false, 0, false, 0 },
        { "   ", false, 0, false, 0 },
        { "12a", false, 0, false, 0 },
        { "1 2", false, 0, false, 0 },
        { "2147483647", true, INT_MAX, true, 2147483647u },
        { "2147483648", false, 0, true, 2147483648u },
        { "-2147483648", true, INT_MIN, false, 0 },
        { "-2147483649", false, 0, false, 0 },
        { "4294967295", false, 0, true, 4294967295u },
        { "4294967296", false, 0, false, 0 },
    };
    for (const Case& c : cases)
    {
        long long nSigned = 0;
        unsigned long long nUnsigned = 0;
        EXPECT_EQ(c.bSigned_ok, ParseSignedInteger(c.pszText, INT_MIN, INT_MAX, nSigned)) << c.pszText;
        // The parsed number is compared only after success, so the test sets no rule for what a
        // refused text leaves in the output.
        if (c.bSigned_ok)
        {
            EXPECT_EQ(c.nSigned, nSigned) << c.pszText;
        }
        EXPECT_EQ(c.bUnsigned_ok, ParseUnsignedInteger(c.pszText, UINT_MAX, nUnsigned)) << c.pszText;
        if (c.bUnsigned_ok)
        {
            EXPECT_EQ(c.nUnsigned, nUnsigned) << c.pszText;
        }
    }
}

TEST(UiCoreTest, StringEditsKeepTheirBoundaries)
{
    CString text("  a,b,,c  ");
    EXPECT_EQ("a,b,,c", text.Trim().str());
    // Trim changed the string itself, so three commas are replaced in "a,b,,c" and its length
    // grows from 6 to 9.
    EXPECT_EQ(3, text.Replace(",", ", "));
    EXPECT_EQ("a, b, , c", text.str());
    EXPECT_EQ("a, b", text.Left(4).str());
    // Counts and positions out of range are clamped: a negative count gives an empty string, one
    // that is too large the whole text, and a start past the end nothing.
    EXPECT_EQ("", text.Left(-1).str());
    EXPECT_EQ("c", text.Right(1).str());
    EXPECT_EQ("a, b, , c", text.Right(99).str());
    EXPECT_EQ("", text.Mid(99).str());
    EXPECT_EQ(" b", text.Mid(2, 2).str());
    // In "a, b, , c" the spaces stand at 2, 5 and 7, counted from zero.
    EXPECT_EQ(7, text.ReverseFind(' '));
    EXPECT_EQ(-1, text.Find('x'));
    EXPECT_EQ(0, CString("ABC").CompareNoCase("abc"));

    CString formatted;
    formatted.Format("%s - %05d", "State", 42);
    EXPECT_EQ("State - 00042", formatted.str());
    std::string strLong(5000, 'x');
    formatted.Format("%s!", strLong.c_str());
    EXPECT_EQ(5001, formatted.GetLength());

    CString buffer;
    lstrcpyA(buffer.GetBuffer(16), "abc");
    // The text was written straight into the buffer, so the string learns its new length only
    // here, from the terminating null.
    buffer.ReleaseBuffer();
    EXPECT_EQ("abc", buffer.str());
}

TEST(UiCoreTest, DrawingIntoADibSectionSetsTheExpectedPixels)
{
    CBitmap bitmap;
    // Points into the bitmap's own memory, so it is valid only while the bitmap exists.
    DWORD* pPixels = nullptr;
    ASSERT_TRUE(bitmap.CreateDIB32(40, 20, &pPixels));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* pOld = dc.SelectObject(&bitmap);

    CRect all(0, 0, 40, 20);
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    // Right and bottom are exclusive, so the frame covers columns and rows 2 to 11.
    CRect frame(2, 2, 12, 12);
    dc.Draw3dRect(&frame, RGB(255, 0, 0), RGB(0, 0, 255));
    CPen pen(PS_SOLID, 1, RGB(0, 128, 0));
    CPen* pOldPen = dc.SelectObject(&pen);
    dc.MoveTo(20, 0);
    // LineTo leaves out its end point, so ending at 20 draws rows 0 to 19, the full height.
    dc.LineTo(20, 20);
    dc.SelectObject(pOldPen);
    ::GdiFlush();

    // Rows are 40 pixels wide, stored top row first and without padding at 32 bits per pixel. The
    // mask drops the unused high byte. GDI batches its drawing, hence the flush before the memory
    // is read.
    auto pixel = [&](int x, int y) { return pPixels[y * 40 + x] & 0xFFFFFF; };
    struct Case { int x, y; DWORD nColour; };   // 0x00RRGGBB
    const Case cases[] = {
        { 2, 2, 0xFF0000 }, { 10, 2, 0xFF0000 }, { 2, 10, 0xFF0000 },   // top and left edges
        { 11, 2, 0x0000FF }, { 11, 11, 0x0000FF }, { 2, 11, 0x0000FF }, // right and bottom edges
        { 6, 6, 0xFFFFFF },                                             // inside untouched
        { 20, 5, 0x008000 }, { 21, 5, 0xFFFFFF },                       // the line
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nColour, pixel(c.x, c.y)) << c.x << "," << c.y;

    // Text in the DC's text colour lands inside its rectangle only.
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CRect textRect(0, 0, 20, 20);
    dc.DrawString("WW", &textRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    ::GdiFlush();
    int nDark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (pixel(x, y) != 0xFFFFFF)
            {
                ++nDark;
                // Allows one column past the measured width, which would otherwise end at cx - 1.
                EXPECT_LT(x, dc.GetTextExtent("WW").cx + 1);
            }
    // Without this lower bound the loop would also pass if no text had been drawn at all.
    EXPECT_GT(nDark, 5);
    dc.SelectObject(pOld);
}

TEST(UiCoreTest, CenteringFollowsAVisibleOwnerAndStaysInsideTheWorkArea)
{
    MONITORINFO monitor = {};
    // GetMonitorInfo needs the size filled in beforehand and fails without it.
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoA(::MonitorFromPoint(POINT{ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const CRect area = monitor.rcWork;

    struct Case { CRect owner; bool bOwnerVisible; CPoint expected; };
    // The window is 200 by 100. Over the 400 by 300 owner it lands at 100 + (400 - 200) / 2 = 200
    // across and 100 + (300 - 100) / 2 = 200 down. The last owner is centred on the work area's
    // corner, so the window would start at right - 100, bottom - 50 and is pushed back to fit.
    const Case cases[] = {
        { CRect(100, 100, 500, 400), true, CPoint(200, 200) },                            // over the owner
        { CRect(100, 100, 500, 400), false, CPoint(area.left + (area.Width() - 200) / 2,  // hidden owner:
                                                   area.top + (area.Height() - 100) / 2) },  // the work area
        { CRect(area.right - 50, area.bottom - 20, area.right + 50, area.bottom + 20), true,
          CPoint(area.right - 200, area.bottom - 100) },                                  // kept inside
    };
    for (const Case& c : cases)
    {
        // The owner is declared first and so destroyed last; destroying it earlier would take the
        // owned window with it.
        CWnd owner, window;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, c.owner.left, c.owner.top, c.owner.Width(),
                                   c.owner.Height(), nullptr, nullptr));
        if (c.bOwnerVisible)
            owner.ShowWindow(SW_SHOWNOACTIVATE);
        ASSERT_TRUE(window.CreateEx(0, nullptr, "window", WS_POPUP, 0, 0, 200, 100, owner.m_hWnd, nullptr));
        window.CenterWindow();
        CRect placed;
        window.GetWindowRect(&placed);
        EXPECT_EQ(c.expected, placed.TopLeft()) << c.owner.left << "," << c.owner.top << " visible " << c.bOwnerVisible;
        EXPECT_EQ(CSize(200, 100), placed.Size());
    }
}

TEST(UiCoreTest, SystemLibrariesComeFromTheSystemFolderOnly)
{
    char szSystem[MAX_PATH] = "";
    ::GetSystemDirectoryA(szSystem, MAX_PATH);

    // The rich edit library of the common controls is the system folder's.
    EnsureCommonControls();
    // GetModuleHandle finds only modules that are already loaded, so the library must have been
    // brought in by the call before.
    HMODULE hRichEdit = ::GetModuleHandleA("riched20.dll");
    ASSERT_NE(nullptr, hRichEdit);
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(hRichEdit, szPath, MAX_PATH);
    // Compares just the folder part, ignoring case, since Windows paths may differ in case.
    EXPECT_EQ(0, _strnicmp(szPath, szSystem, strlen(szSystem))) << szPath;
    EXPECT_EQ(hRichEdit, LoadSystemLibrary("riched20.dll"));

    // A library planted in the current folder is never loaded in its place.
    char szPlanted[MAX_PATH] = "";
    ::GetFullPathNameA("vkplanted.dll", MAX_PATH, szPlanted, nullptr);
    // The copy is a real library under another name, so a null result below comes from where it
    // lies and not from a broken file.
    ASSERT_TRUE(::CopyFileA((std::string(szSystem) + "\\riched20.dll").c_str(), szPlanted, FALSE));
    EXPECT_EQ(nullptr, LoadSystemLibrary("vkplanted.dll"));
    EXPECT_EQ(nullptr, ::GetModuleHandleA("vkplanted.dll"));
    ::DeleteFileA(szPlanted);
}
