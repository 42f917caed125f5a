#pragma once
// The driver of window tests: finds windows by class and title, reads their texts and states,
// clicks, chooses menu items, types, presses wizard buttons, waits for a state with a time
// limit, and saves what a window shows as a PNG under the build folder.
//
// The windows under test run on another thread (or in another process); the driver posts the
// actions that may open a modal window (a click, a menu command) so that it never waits inside
// one, and sends what only reads. A message of the common controls that carries a pointer (the
// items of lists, trees, status bars and toolbars) gets a buffer in the
// target's own process (CRemoteBuffer), so the same reads work for windows of any process; the
// system copies the texts of the older messages (WM_GETTEXT, CB_GETLBTEXT) across itself.

#include "tests/support/OperationLimit.h"
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class CWindowDriver
{
public:
    // Every wait ends after this many milliseconds at most; a test that waits longer has failed.
    // It is the road's time limit, so that a condition a loaded machine meets late is still met:
    // only a fault ends a wait.
    static const DWORD kDefaultTimeout = OPERATION_LIMIT_MS;

    // A message sent to a window waits this long for its answer: a window's thread that is busy
    // on a loaded machine answers late, and only a thread that hangs does not answer at all.
    static const DWORD kSendTimeout = kDefaultTimeout;

    // True once condition() holds; false when the time limit passed first.
    static bool WaitFor(const std::function<bool()>& condition, DWORD nTimeout = kDefaultTimeout);
    // Success once read() gives strExpected, the very text a test then checks (a text that is
    // merely no longer an earlier one may be a state on the way). The failure names the text
    // waited for and the last one read.
    static ::testing::AssertionResult WaitForText(const std::function<std::string()>& read,
                                                  const std::string& strExpected, DWORD nTimeout = kDefaultTimeout);
    // The same for the window's own text (ReadText).
    static ::testing::AssertionResult WaitForText(HWND hWnd, const std::string& strExpected,
                                                  DWORD nTimeout = kDefaultTimeout);

    // Top-level windows (visible or not) of any process; a null class or title matches any.
    static HWND FindTopWindow(const char* pszClass, const char* pszTitle);
    static HWND WaitForTopWindow(const char* pszClass, const char* pszTitle, DWORD nTimeout = kDefaultTimeout);
    // A visible top-level window. A dialog, frame or popup menu can be found as soon as it is
    // created, but its set-up (texts, position, children, the owner disabled, the menu's item
    // states) is done only once it is shown.
    static HWND WaitForShownWindow(const char* pszClass, const char* pszTitle, DWORD nTimeout = kDefaultTimeout);
    // A visible top-level window of the process (0: this one) other than those in except, e.g. a
    // dialog that an action opened: of the class (null: any but the passing popups that the
    // system shows by itself, tooltips, menus and drop-down lists) and owned by hOwner's window
    // (null: any owner).
    static HWND WaitForNewWindow(const std::vector<HWND>& except, DWORD nTimeout = kDefaultTimeout,
                                 DWORD nProcessId = 0, const char* pszClass = nullptr, HWND hOwner = nullptr);
    // The message box (or other dialog, class "#32770") that an action opened over hOwner, owned
    // by hOwner's window: its texts, once it was answered with the button and has gone; empty
    // when none came.
    static std::vector<std::string> AnswerMessageBox(HWND hOwner, int nButton = IDOK);
    // A descendant with the class (null: any) and the text (null: any).
    static HWND FindChild(HWND hParent, const char* pszClass, const char* pszText);
    static HWND FindChildById(HWND hParent, int nID);

    // The window's whole text, also while its thread changes it; empty when it does not answer.
    static std::string ReadText(HWND hWnd);
    static std::string ReadClassName(HWND hWnd);
    // The texts of all descendants (e.g. to find the message of a message box).
    static std::vector<std::string> ReadChildTexts(HWND hParent);
    static bool IsEnabled(HWND hWnd) { return ::IsWindowEnabled(hWnd) != FALSE; }
    static bool IsVisible(HWND hWnd) { return ::IsWindowVisible(hWnd) != FALSE; }
    static int ReadCheck(HWND hWnd);
    // The window with the keyboard focus in the thread that owns hWnd.
    static HWND ReadFocus(HWND hWnd);

    static void Click(HWND hButton);
    // A left click in the middle of the toolbar button with the command id (in-process only).
    static bool ClickToolbarButton(HWND hToolbar, UINT nCommand);
    // A left click on the toolbar at the point (client coordinates), posted, and then the toolbar
    // told that the mouse has left, as the user's mouse goes on to the dialog or elsewhere: the
    // system tracks no leave for a pointer that never came, so the button would stay hot.
    static void PostToolbarClick(HWND hToolbar, POINT pt);
    // Posts the command of the menu item at the path (texts without '&', e.g. {"File", "Exit"}).
    static bool ChooseMenu(HWND hWnd, const std::vector<std::string>& path);
    // The state flags (MF_GRAYED, MF_CHECKED) of a menu item by command id, after the window's
    // WM_INITMENUPOPUP for the popup that holds it.
    static UINT ReadMenuState(HWND hWnd, UINT nCommand);
    // Replaces the text of an edit control as typing would: select all, then one WM_CHAR per byte.
    static void Type(HWND hEdit, const std::string& strText);
    static void PressKey(HWND hWnd, UINT nVirtualKey, bool bControl = false);
    // PSBTN_NEXT, PSBTN_BACK, PSBTN_FINISH, PSBTN_CANCEL, PSBTN_OK, PSBTN_APPLYNOW. OK, Cancel
    // and Apply are clicked as a user clicks them (the sheet gets the button's WM_COMMAND); false
    // when such a button is missing, hidden or disabled.
    static bool PressSheetButton(HWND hSheet, int nButton);

    static std::vector<std::string> ReadListItems(HWND hList, int nColumn = 0);
    static std::vector<std::string> ReadTreeItems(HWND hTree);   // depth first, indented by two blanks per level
    static std::string ReadStatusPane(HWND hStatusBar, int nPane);
    static UINT ReadToolbarButtonState(HWND hToolbar, UINT nCommand);
    static std::string ReadToolbarButtonText(HWND hToolbar, UINT nCommand);
    static std::vector<std::string> ReadComboItems(HWND hCombo);
    // Selects the item as a user's choice does: the selection, then CBN_SELCHANGE and
    // CBN_SELENDOK to the combo box's parent (posted); false when there is no such item.
    static bool ChooseComboItem(HWND hCombo, int nIndex);

    // Waits until the window has finished painting: its pending paints (and its children's) are
    // done, its thread answered round-trip messages, and the picture on the display holds still.
    static bool WaitForPainted(HWND hWnd, DWORD nTimeout = kDefaultTimeout);
    // What the window shows on the display once it is painted anew (everything invalidated), as
    // 0x00RRGGBB pixels top row first: what it draws when asked, the gallery's pictures.
    static bool Capture(HWND hWnd, int& nWidth, int& nHeight, std::vector<DWORD>& pixels);
    // What the display shows of the window as it stands, once its pending paints are done and
    // nothing painted anew: a part that nothing redrew shows as it was left (blank, or an earlier
    // picture). The checks for blank and stale parts look at this.
    static bool CaptureShown(HWND hWnd, int& nWidth, int& nHeight, std::vector<DWORD>& pixels);
    // What the display shows in the rectangle (screen coordinates) now, nothing painted anew.
    static bool CaptureDisplay(const RECT& rc, std::vector<DWORD>& pixels);
    // Saves the capture as screenshots/<name>.png in the folder the program started in (the
    // test's build folder, whatever folder is current now), recording in it the test that took
    // it and the window's title and class (the gallery's "Test", "Title" and "Class"); returns
    // the path, empty on failure.
    static std::string SaveScreenshot(HWND hWnd, const std::string& strName);
    // The same for what the display shows of the window as it stands (CaptureShown), nothing
    // painted anew.
    static std::string SavePicture(HWND hWnd, const std::string& strName);
    // The same for pixels taken of the window before (e.g. by CaptureDisplay), nWidth by nHeight.
    static std::string SavePicture(HWND hWnd, const std::string& strName, int nWidth, int nHeight,
                                   const std::vector<DWORD>& pixels);
};

// Memory in the process that owns a window, for the pointers of messages sent to it: the system
// copies no structure across processes except for a few messages (WM_GETTEXT, WM_SETTEXT).
class CRemoteBuffer
{
public:
    CRemoteBuffer(HWND hWnd, size_t nSize);
    ~CRemoteBuffer();
    CRemoteBuffer(const CRemoteBuffer&) = delete;
    CRemoteBuffer& operator=(const CRemoteBuffer&) = delete;

    bool IsValid() const { return m_pRemote != nullptr; }
    // The buffer's address in the target, offset by nOffset bytes.
    void* At(size_t nOffset = 0) const { return static_cast<char*>(m_pRemote) + nOffset; }
    bool Write(size_t nOffset, const void* pData, size_t nSize);
    bool Read(size_t nOffset, void* pData, size_t nSize) const;
    // Sends the message with the buffer's address (offset) as lParam.
    LRESULT Send(UINT message, WPARAM wParam, size_t nOffset = 0) const;

private:
    HWND m_hWnd;
    HANDLE m_hProcess = nullptr;
    void* m_pRemote = nullptr;
    size_t m_nSize;
};
