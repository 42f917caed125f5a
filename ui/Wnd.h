#pragma once
// CWnd: a window object. The window procedure finds the object through a window property, runs
// the message through WindowProc (message map, command routing, reflection of child
// notifications) and catches every C++ exception at that boundary (CWinApp reports it); faults
// that are not C++ exceptions still reach the process's crash handler.
//
// A window becomes an object's in one of three ways: Create/CreateEx (the object is attached
// before the first message, also for system window classes), SubclassWindow or SubclassDlgItem
// (an existing window, e.g. a dialog's control), or Attach (no procedure of ours: a plain
// handle wrapper). FromHandle of a window that is no object's gives a temporary wrapper.
//
// Wrapper members avoid the names that windows.h turns into macros: SendMsg, PostMsg, SetText,
// GetText, GetItemText, MsgBox, DefaultWindowProc, SetProperty.

#include "ui/CmdTarget.h"
#include "ui/Gdi.h"
#include "ui/Geometry.h"
#include "ui/Menu.h"
#include "ui/String.h"

#include <windows.h>

class CWnd : public CCmdTarget
{
public:
    CWnd();
    ~CWnd() override;

    // ---- Objects and handles
    static CWnd* FromHandle(HWND hWnd);
    // The object of a window created or subclassed through this library, else null.
    static CWnd* FromHandlePermanent(HWND hWnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The handle of a window pointer that may be null.
    static HWND SafeHwnd(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }
    operator HWND() const { return m_hWnd; }
    bool Attach(HWND hWnd);
    HWND Detach();
    // A window that already is an object's gets this one linked on top of it through the
    // system's subclass chain: it sees every message first, Default() passes it on.
    bool SubclassWindow(HWND hWnd);
    bool SubclassDlgItem(UINT nID, CWnd* pParent);
    // Gives the window back; a procedure that was put on top of ours later stays in place.
    HWND UnsubclassWindow();

    // ---- Creation and destruction
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    virtual void PreSubclassWindow() {}
    // lpszClassName null: the library's default child class (double clicks, redraw on size).
    virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                          DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          void* lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                  DWORD dwStyle, int x, int y, int cx, int cy, HWND hWndParent, HMENU nIDorHMenu,
                  void* lpParam = nullptr);
    virtual BOOL DestroyWindow();
    // Called after the window's last message (WM_NCDESTROY), once the outermost message call on
    // this object has returned; a heap object may delete itself here.
    virtual void PostNcDestroy() {}

    // ---- Message processing
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The processing of a message that no handler took: the previous window procedure.
    virtual LRESULT DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification the parent offers back to the control that sent it (WM_COMMAND, WM_NOTIFY,
    // WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR...); TRUE when the control took it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Offers a message back to the child hChild when it is an object of this library.
    static BOOL ReflectToChild(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The application's loop offers every message to the windows from its target up to the
    // top-level window before dispatching it; TRUE means it was translated and is done.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The default processing of the message being handled now.
    LRESULT Default();
    const MSG* GetCurrentMessage() const { return &m_currentMsg; }

    // ---- Modal runs of the calling thread (dialogs and sheets with their own loops)
    // A dialog or sheet of ours, or a message box or common dialog of the system, runs.
    static bool InModalRun();
    // Our window procedures' calls on the thread's stack: more than the one asking means that
    // the message came through a loop that a handler entered (a dialog, a message box, a file
    // or folder dialog, a popup menu), and the handler runs on once that loop returns.
    static int GetThreadCallDepth();
    // Ends every modal run of the thread with IDCANCEL, asking nothing: our dialogs and sheets,
    // the system's message boxes and common dialogs, and the menu being tracked. Each loop
    // returns once it sees it.
    static void CancelModalRuns();
    // True once CancelModalRuns ended the thread's loops for a close: the windows are going, so
    // a loop's result is no answer of the user's. Message boxes and file dialogs asked for then
    // are not shown and answer IDCANCEL.
    static bool HasClosingBegun();
    // The system's message box, which hands the activation back to its owner when it closes (see
    // EndModalRun): all our message boxes go through here.
    static int ShowMessageBox(HWND hOwner, const char* pszText, const char* pszCaption, UINT nType);

    // ---- Messages
    LRESULT SendMsg(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
    BOOL PostMsg(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageA(m_hWnd, message, wParam, lParam); }
    void SendToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, bool bDeep = true) const;
    LRESULT SendItemMsg(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
    }

    // ---- Texts
    void SetText(const char* pszText) { ::SetWindowTextA(m_hWnd, pszText); }
    CString GetText() const;
    void GetText(CString& strText) const { strText = GetText(); }
    int GetTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    CString GetItemText(int nID) const;
    void SetItemText(int nID, const char* pszText) { ::SetDlgItemTextA(m_hWnd, nID, pszText); }
    UINT GetItemInt(int nID, BOOL* pTranslated = nullptr, BOOL bSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, nID, pTranslated, bSigned); }
    void SetItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    CString GetClassNameText() const;
    int MsgBox(const char* pszText, const char* pszCaption = nullptr, UINT nType = MB_OK);

    // ---- Children and relatives
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    HWND GetItemHwnd(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextDlgTabItem(CWnd* pCtl, BOOL bPrevious = FALSE) const
    {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, SafeHwnd(pCtl), bPrevious));
    }
    void CheckDlgButton(int nID, UINT nCheck) { ::CheckDlgButton(m_hWnd, nID, nCheck); }
    UINT IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }
    void CheckRadioButton(int nFirst, int nLast, int nCheck) { ::CheckRadioButton(m_hWnd, nFirst, nLast, nCheck); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

    // ---- State, style and placement
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
    // Removes, then adds style bits; nFlags non-zero also refreshes the frame (SetWindowPos).
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, bRepaint); }
    void MoveWindow(const RECT* pRect, BOOL bRepaint = TRUE)
    {
        MoveWindow(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, pInsertAfter ? pInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
    }
    BOOL SetWindowPos(HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hInsertAfter, x, y, cx, cy, nFlags);
    }
    void GetWindowRect(RECT* pRect) const { ::GetWindowRect(m_hWnd, pRect); }
    void GetClientRect(RECT* pRect) const { ::GetClientRect(m_hWnd, pRect); }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* pPlacement) const { return ::GetWindowPlacement(m_hWnd, pPlacement); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* pPlacement) { return ::SetWindowPlacement(m_hWnd, pPlacement); }
    void ClientToScreen(POINT* pPoint) const { ::ClientToScreen(m_hWnd, pPoint); }
    void ClientToScreen(RECT* pRect) const;
    void ScreenToClient(POINT* pPoint) const { ::ScreenToClient(m_hWnd, pPoint); }
    void ScreenToClient(RECT* pRect) const;
    void MapWindowPoints(CWnd* pTo, POINT* pPoints, UINT nCount) const { ::MapWindowPoints(m_hWnd, SafeHwnd(pTo), pPoints, nCount); }
    void MapWindowPoints(CWnd* pTo, RECT* pRect) const { ::MapWindowPoints(m_hWnd, SafeHwnd(pTo), (POINT*)pRect, 2); }
    // Centres over the owner (or pAlternateOwner) when that is visible and not minimised, else
    // over the work area of the monitor; the window is kept inside the work area.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

    // ---- Painting
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(const RECT* pRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, pRect, bErase); }
    void ValidateRect(const RECT* pRect) { ::ValidateRect(m_hWnd, pRect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* pRect = nullptr, HRGN hRgn = nullptr, UINT nFlags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, pRect, hRgn, nFlags);
    }
    void SetRedraw(BOOL bRedraw = TRUE) { SendMsg(WM_SETREDRAW, bRedraw); }

    // ---- Focus, capture, timers, fonts, icons, menus, properties
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    // Asks for one WM_MOUSELEAVE when the mouse leaves the window (TrackMouseEvent, TME_LEAVE).
    BOOL TrackMouseLeave()
    {
        TRACKMOUSEEVENT track = { sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0 };
        return ::TrackMouseEvent(&track);
    }
    // Whether the mouse pointer is over this very window (not a child of it, nor a window over it).
    bool IsPointerOver() const
    {
        POINT pt = {};
        return ::GetCursorPos(&pt) && ::WindowFromPoint(pt) == m_hWnd;
    }
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, nullptr); }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE) { SendMsg(WM_SETFONT, (WPARAM)hFont, bRedraw); }
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE) { SetFont(pFont ? (HFONT)pFont->m_hObject : nullptr, bRedraw); }
    CFont* GetFont() const { return CFont::FromHandle((HFONT)SendMsg(WM_GETFONT)); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)SendMsg(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon); }
    CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
    BOOL SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    CMenu* GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
    BOOL SetProperty(const char* pszName, HANDLE hData) { return ::SetPropA(m_hWnd, pszName, hData); }
    HANDLE GetProperty(const char* pszName) const { return ::GetPropA(m_hWnd, pszName); }
    HANDLE RemoveProperty(const char* pszName) { return ::RemovePropA(m_hWnd, pszName); }

    // ---- Handlers of the message map that the derived classes chain to (default processing)
    int OnCreate(LPCREATESTRUCTA) { return (int)Default(); }
    void OnDestroy() { Default(); }
    void OnNcDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    BOOL OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnContextMenu(CWnd*, CPoint) { Default(); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
    // Offers the colour request to the control first (its reflected handler), then the default.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnMouseMove(UINT, CPoint) { Default(); }
    void OnMouseLeave() { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    void OnWindowPosChanging(WINDOWPOS*) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    // Passes the change on to the child windows (their colours and brushes follow).
    void OnSysColorChange();
    void OnSettingChange(UINT, const char*) { Default(); }
    // Owner-drawn controls draw and measure themselves (reflected); menus get the default.
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDrawItem);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT pMeasureItem);
    void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
    LRESULT OnMenuChar(UINT, UINT, CMenu*) { return Default(); }
    void OnNcPaint() { Default(); }
    void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
    BOOL OnNcActivate(BOOL) { return (BOOL)Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    UINT OnGetDlgCode() { return (UINT)Default(); }

    HWND m_hWnd;

protected:
    static LRESULT CALLBACK StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Attaches the next window the calling thread creates to pWnd (used around the system calls
    // that create a window: CreateWindowEx, CreateDialog, PropertySheet).
    static void HookCreation(CWnd* pWnd);
    static void UnhookCreation();
    // The end of a modal window's run: its owner (disabled for the run when it was enabled before)
    // is enabled again before the window goes and gets the activation back when the window had it
    // (bWasActive: it had it when it was hidden at its end); then the window is destroyed.
    void EndModalRun(HWND hOwner, bool bOwnerWasEnabled, bool bWasActive = false);
    // Hides a modal window whose run ends, in the order Windows keeps: the owner enabled again
    // (bEnableOwner) before the window goes, the window hidden without handing the activation on,
    // then the owner activated when the window had it.
    void HideForOwner(HWND hOwner, bool bEnableOwner);
    // The modal loop of this window starts or has returned (temporaries are purged then).
    void EnterModalRun();
    void LeaveModalRun();
    // Ends this window's modal loop with nResult, as CancelModalRuns asks.
    virtual void EndModalLoop(int) {}

    WNDPROC m_pfnSuper;      // the procedure the window had before it was subclassed
    bool m_bCreatedHere;     // the destructor destroys what Create made

private:
    LRESULT CallWindowProcedure(UINT message, WPARAM wParam, LPARAM lParam);
    void AttachProcedure(HWND hWnd);
    void AttachToChain(HWND hWnd);
    void RunPreSubclassWindow();
    void DetachAfterLastMessage();
    static LRESULT CALLBACK CreationHookProc(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ChainedWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR nIdSubclass, DWORD_PTR pRefData);

    MSG m_currentMsg;
    int m_nCallDepth = 0;            // message calls on this object that have not returned yet
    bool m_bFinalPending = false;    // WM_NCDESTROY came; PostNcDestroy waits for the outermost call
    bool m_bChained = false;         // linked into the system's subclass chain above another object
};

// The library's window class for plain windows: double clicks and redraw on size, arrow cursor,
// no background brush (the window paints itself).
const char* GetDefaultWindowClass();
// The module the library's window classes and windows belong to: the one holding the library's
// code (the program, or the DLL that links the library), whatever the resource module is.
HINSTANCE GetWindowClassModule();
// A window class with the given style, cursor, background and icon (the class is registered
// once per combination); the name stays valid for the life of the process.
const char* RegisterWindowClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hBackground = nullptr, HICON hIcon = nullptr);

#include "ui/WindowMessages.h"
