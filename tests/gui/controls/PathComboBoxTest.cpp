// The path combo box: a typed path is handed to the parent with Enter and undone when the field
// loses the focus; a choice from the list stays once; the edit field (not the inner combo box) is
// taken over and has the edit menu, whose commands work on it.

#include "gui/controls/PathComboBox.h"

#include "gui/controls/EditMenuIds.h"

#include "MenuProbe.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives a real path combo box in a popup window and checks what reaches its parent and what stays
// in the field. CPathHost is the parent and records each Enter it receives; PathWindow builds the
// host, the box and a second field that can take the focus. The tests set text and selection,
// type, press Enter or leave the field, then compare the field, the list's selection and the
// host's records. Posted messages arrive only when the queue is pumped, so the helpers for Enter
// and for leaving end with a pump.
class CPathHost : public CWnd
{
public:
    CPathComboBox* m_pCombo = nullptr;
    std::vector<std::string> m_enterTexts;   // the field's text when Enter arrived
    std::vector<LPARAM> m_enterParams;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnKeyDownPosted(WPARAM wParam, LPARAM lParam)
    {
        if (wParam == VK_RETURN)
        {
            // Read on arrival, because leaving the field later puts an older text back and the
            // typed one would be lost.
            m_enterTexts.push_back(CWindowDriver::ReadText(m_pCombo->GetEditHwnd()));
            m_enterParams.push_back(lParam);
        }
        return 0;
    }
};

BEGIN_MESSAGE_MAP(CPathHost, CWnd)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownPosted)
END_MESSAGE_MAP()

const UINT kComboId = 1300;

struct PathWindow
{
    CPathHost host;
    CPathComboBox combo;
    CWnd other;

    PathWindow()
    {
        host.CreateEx(0, nullptr, "Path", WS_POPUP | WS_VISIBLE, 40, 40, 420, 200, nullptr, nullptr);
        // For a drop-down box the height given here covers the opened list too, not just the
        // field.
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 400, 200), &host, kComboId);
        other.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 120, 200, 20, host.m_hWnd, nullptr);
        // Must be set before the first Enter arrives, since the host's handler reads the field
        // through this pointer.
        host.m_pCombo = &combo;
        // Index -1 appends, so the list reads 0 = C:\, 1 = C:\Data, 2 = D:\. The tests select by
        // these numbers.
        for (const char* pszPath : {"C:\\", "C:\\Data", "D:\\"})
            combo.InsertItem(-1, pszPath);
        Pump();
        ::UpdateWindow(host.m_hWnd);
        Pump();
    }
    // Destroying the host also destroys its child windows, while the C++ objects of all three
    // still exist.
    ~PathWindow() { host.DestroyWindow(); }

    // Empties the thread's queue and returns without waiting. It does not call
    // PreTranslateMessage, so a key the box should see there has to be handed over directly.
    static void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    HWND Edit() const { return combo.GetEditHwnd(); }
    std::string Text() const { return CWindowDriver::ReadText(Edit()); }
    // Writes to the edit field behind the box's back, as typing would, so the text last given
    // through SetText stays the one to return to.
    void Type(const char* pszText)
    {
        ::SetFocus(Edit());
        ::SetWindowTextA(Edit(), pszText);
    }
    // Moving the focus to the plain edit field makes the box's field lose it, and the pump then
    // delivers whatever was posted meanwhile.
    void LeaveField()
    {
        ::SetFocus(other.m_hWnd);
        Pump();
    }
    // Plays the part of the message loop: the key goes through the box's PreTranslateMessage, and
    // the pump lets the host receive what that posted.
    void PressEnter()
    {
        MSG msg = {};
        msg.hwnd = Edit();
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        combo.PreTranslateMessage(&msg);
        Pump();
    }
    // CB_GETCURSEL gives -1 when no entry is selected.
    int Selection() const { return (int)combo.SendMsg(CB_GETCURSEL); }
};

TEST(PathComboBoxTest, TheEditFieldItselfIsTakenOver)
{
    PathWindow window;
    ASSERT_NE(nullptr, window.Edit());
    ASSERT_NE(nullptr, window.combo.GetSubclassedEdit());
    EXPECT_EQ(window.Edit(), window.combo.GetSubclassedEdit()->m_hWnd);
    CWindowDriver::SaveScreenshot(window.host.m_hWnd, "pathcombo");
}

TEST(PathComboBoxTest, EnterHandsTheTypedPathToTheParentAndLeavingTheFieldUndoesIt)
{
    PathWindow window;
    // The selection is set before SetText, and this pair, entry 1 with C:\Data, is what leaving
    // the field is expected to bring back.
    window.combo.SendMsg(CB_SETCURSEL, 1);
    window.combo.SetText("C:\\Data");
    window.Type("E:\\Typed\\Path");
    window.PressEnter();
    ASSERT_EQ(1u, window.host.m_enterTexts.size());
    EXPECT_EQ("E:\\Typed\\Path", window.host.m_enterTexts[0]);
    EXPECT_EQ(0, window.host.m_enterParams[0]);

    // Enter alone does not make the typed path permanent: unless the parent sets a new text,
    // leaving the field undoes it.
    window.LeaveField();
    EXPECT_EQ("C:\\Data", window.Text());
    EXPECT_EQ(1, window.Selection());
}

TEST(PathComboBoxTest, EnterForABoxWithoutAParentIsPassedOnWithNobodyToTell)
{
    // A box not made yet, and one whose window is gone again.
    CPathComboBox unmade;
    PathWindow window;
    window.combo.DestroyWindow();
    for (CPathComboBox* pCombo : {&unmade, &window.combo})
    {
        MSG msg = {};
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        // FALSE means the key was not consumed, so the normal handling of the message goes on.
        EXPECT_FALSE(pCombo->PreTranslateMessage(&msg));
    }
    // Delivers anything that was posted by mistake; without it the check for no Enter would pass
    // too early.
    PathWindow::Pump();
    EXPECT_TRUE(window.host.m_enterTexts.empty());
}

TEST(PathComboBoxTest, AChoiceFromTheListStaysOnceAndNothingIsRestoredBeforeTheFirstText)
{
    PathWindow window;
    // SetText has not been called yet, so there is no earlier text to go back to and the typed one
    // stays.
    window.Type("F:\\Before");
    window.LeaveField();
    EXPECT_EQ("F:\\Before", window.Text());

    window.combo.SendMsg(CB_SETCURSEL, 0);
    window.combo.SetText("C:\\");
    window.Type("");
    // Selecting by message sends no notification to the parent, which is why the closing of the
    // list is played by hand next.
    window.combo.SendMsg(CB_SETCURSEL, 2);
    // The list closes: the parent reflects the notification back to the box.
    window.host.SendMsg(WM_COMMAND, MAKEWPARAM(kComboId, CBN_CLOSEUP), (LPARAM)window.combo.m_hWnd);
    window.LeaveField();
    EXPECT_EQ("D:\\", window.Text());

    window.Type("G:\\Later");
    window.LeaveField();
    EXPECT_EQ("C:\\", window.Text());
    EXPECT_EQ(0, window.Selection());
}

TEST(PathComboBoxTest, ARightClickOpensTheEditMenuWhoseCommandsWorkOnTheField)
{
    PathWindow window;
    window.combo.SetText("C:\\Data");
    CMenuProbe probe;
    probe.Run([&] { ::SendMessageA(window.Edit(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5)); });
    ASSERT_TRUE(probe.m_bOpened);
    EXPECT_TRUE(probe.IsEnabled(ID_EDIT_PASTE));
    EXPECT_TRUE(probe.IsEnabled(ID_EDIT_SELECT_ALL_TEXT));
    // Copy needs selected text in the field, and none is selected here.
    EXPECT_FALSE(probe.IsEnabled(ID_EDIT_COPY));
    EXPECT_EQ(6u, probe.m_states.size());

    // The context-menu key opens nothing, in the field or on the box.
    probe.Run([&] {
        ::SendMessageA(window.Edit(), WM_CONTEXTMENU, (WPARAM)window.Edit(), MAKELPARAM(-1, -1));
        window.combo.SendMsg(WM_CONTEXTMENU, (WPARAM)window.combo.m_hWnd, MAKELPARAM(-1, -1));
    });
    EXPECT_FALSE(probe.m_bOpened);

    // Selecting everything has to come first, since deleting removes just the selected text. Both
    // commands go to the box, which applies them to its field.
    window.combo.SendMsg(WM_COMMAND, ID_EDIT_SELECT_ALL_TEXT);
    window.combo.SendMsg(WM_COMMAND, ID_EDIT_DELETE);
    EXPECT_EQ("", window.Text());

    // Clearing the list's selection through the field is refused.
    EXPECT_EQ(1, ::SendMessageA(window.Edit(), CB_SETCURSEL, (WPARAM)-1, 0));
}
}
