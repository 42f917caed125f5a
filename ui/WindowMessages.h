/*
 * Connects window messages to typed member functions through message-map rows. Each ON_WM_ macro
 * picks a message, a thunk and a handler name, and VK_ON_WM instantiates the thunk with that
 * handler as a template argument, so a row holds just a plain function pointer. CWnd::OnWndMsg
 * finds the row and calls the thunk, which unpacks wParam and lParam and returns the message
 * result. A control's reflected messages take the same route under numbers raised by
 * WM_REFLECT_BASE, through CWnd::ReflectChildNotify.
 */
#pragma once
// Message-map entries of the window messages with their parameters taken apart. Included by
// Wnd.h; the handler signatures are checked at compile time:
//     ON_WM_PAINT()        void OnPaint()
//     ON_WM_SIZE()         void OnSize(UINT nType, int cx, int cy)
//     ON_WM_CTLCOLOR()     HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)  (all WM_CTLCOLOR*)
//     ...

namespace WindowMessageThunks
{
// The cast is unchecked: it holds because a row in the map of T is only run on an object of that
// class or one derived from it.
template <class T> T* Self(CCmdTarget* p) { return static_cast<T*>(p); }

// T is the class with the map and C the one that declares the handler. They differ for an
// inherited handler, whose member pointer has the base class's type and is not converted as a
// template argument. The handler's result is passed on: -1 makes the creation fail, 0 lets it
// continue.
template <class T, class C, int (C::*F)(LPCREATESTRUCTA)>
LRESULT Create(CCmdTarget* p, const MessageArgs& a) { return (Self<T>(p)->*F)((LPCREATESTRUCTA)a.lParam); }

// Once a row is found, OnWndMsg reports the message as handled and the default procedure is not
// called. A handler that wants it, as many WM_NCPAINT or WM_DESTROY handlers do, calls Default().
template <class T, class C, void (C::*F)()>
LRESULT Void(CCmdTarget* p, const MessageArgs&) { (Self<T>(p)->*F)(); return 0; }

// A nonzero result tells the system that the background is already erased.
template <class T, class C, BOOL (C::*F)(CDC*)>
LRESULT EraseBkgnd(CCmdTarget* p, const MessageArgs& a) { return (Self<T>(p)->*F)(CDC::FromHandle((HDC)a.wParam)); }

// The client size is packed in lParam: 0x00C80140 gives cx 320 and cy 200.
template <class T, class C, void (C::*F)(UINT, int, int)>
LRESULT Size(CCmdTarget* p, const MessageArgs& a)
{
    (Self<T>(p)->*F)((UINT)a.wParam, (short)LOWORD(a.lParam), (short)HIWORD(a.lParam));
    return 0;
}

template <class T, class C, void (C::*F)(UINT_PTR)>
LRESULT Timer(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((UINT_PTR)a.wParam); return 0; }

// The point is in screen coordinates; a menu asked for from the keyboard sends -1 in lParam
// instead of a position. FromHandle may hand out a temporary wrapper, here and in the other
// thunks, so a handler must not keep the pointer: the next idle purge deletes it.
template <class T, class C, void (C::*F)(CWnd*, CPoint)>
LRESULT ContextMenu(CCmdTarget* p, const MessageArgs& a)
{
    (Self<T>(p)->*F)(CWnd::FromHandle((HWND)a.wParam), CPoint(a.lParam));
    return 0;
}

template <class T, class C, BOOL (C::*F)(CWnd*, UINT, UINT)>
LRESULT SetCursor(CCmdTarget* p, const MessageArgs& a)
{
    // The low word is the hit-test code and the high word the mouse message that caused this one.
    // TRUE ends the processing, so the cursor the handler set stays.
    return (Self<T>(p)->*F)(CWnd::FromHandle((HWND)a.wParam), LOWORD(a.lParam), HIWORD(a.lParam));
}

template <class T, class C, HBRUSH (C::*F)(CDC*, CWnd*, UINT)>
LRESULT CtlColor(CCmdTarget* p, const MessageArgs& a)
{
    // The CTLCOLOR_ codes follow the order of the messages: WM_CTLCOLORSTATIC 0x0138 less
    // WM_CTLCOLORMSGBOX 0x0132 is 6, CTLCOLOR_STATIC.
    UINT nCtlColor = a.nMessage == WM_CTLCOLORDLG ? CTLCOLOR_DLG : a.nMessage - WM_CTLCOLORMSGBOX;
    return (LRESULT)(Self<T>(p)->*F)(CDC::FromHandle((HDC)a.wParam), CWnd::FromHandle((HWND)a.lParam), nCtlColor);
}

// wParam holds the MK_ button and key flags, and the point is in client coordinates.
template <class T, class C, void (C::*F)(UINT, CPoint)>
LRESULT Mouse(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((UINT)a.wParam, CPoint(a.lParam)); return 0; }

// The second argument is the repeat count and the third the flags with the scan code: lParam
// 0x001E0001 gives 1 and 0x1E. For WM_CHAR the first is a character, for WM_KEYDOWN a virtual key.
template <class T, class C, void (C::*F)(UINT, UINT, UINT)>
LRESULT Key(CCmdTarget* p, const MessageArgs& a)
{
    (Self<T>(p)->*F)((UINT)a.wParam, LOWORD(a.lParam), HIWORD(a.lParam));
    return 0;
}

// The window passed is the other one: the one losing the focus for WM_SETFOCUS, the one gaining it
// for WM_KILLFOCUS. The handle may be null.
template <class T, class C, void (C::*F)(CWnd*)>
LRESULT Focus(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)(CWnd::FromHandle((HWND)a.wParam)); return 0; }

// The status is 0 when the message comes from a ShowWindow call.
template <class T, class C, void (C::*F)(BOOL, UINT)>
LRESULT ShowWindow(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((BOOL)a.wParam, (UINT)a.lParam); return 0; }

// The structure belongs to the system, which reads it back: a handler of WM_WINDOWPOSCHANGING
// changes the move by editing it in place.
template <class T, class C, void (C::*F)(WINDOWPOS*)>
LRESULT WindowPos(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((WINDOWPOS*)a.lParam); return 0; }

template <class T, class C, void (C::*F)(MINMAXINFO*)>
LRESULT MinMaxInfo(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((MINMAXINFO*)a.lParam); return 0; }

// The section name may be null.
template <class T, class C, void (C::*F)(UINT, const char*)>
LRESULT SettingChange(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((UINT)a.wParam, (const char*)a.lParam); return 0; }

// TRUE tells the system that the item was drawn. The first argument is the control's ID, or 0 for
// a menu.
template <class T, class C, void (C::*F)(int, LPDRAWITEMSTRUCT)>
LRESULT DrawItem(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((int)a.wParam, (LPDRAWITEMSTRUCT)a.lParam); return TRUE; }

// The handler answers by writing itemWidth and itemHeight into the structure.
template <class T, class C, void (C::*F)(int, LPMEASUREITEMSTRUCT)>
LRESULT MeasureItem(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((int)a.wParam, (LPMEASUREITEMSTRUCT)a.lParam); return TRUE; }

template <class T, class C, void (C::*F)(CMenu*, UINT, BOOL)>
LRESULT InitMenuPopup(CCmdTarget* p, const MessageArgs& a)
{
    (Self<T>(p)->*F)(CMenu::FromHandle((HMENU)a.wParam), LOWORD(a.lParam), (BOOL)HIWORD(a.lParam));
    // The second argument was the submenu's position in its parent, the third whether it is the
    // window menu.
    return 0;
}

template <class T, class C, LRESULT (C::*F)(UINT, UINT, CMenu*)>
LRESULT MenuChar(CCmdTarget* p, const MessageArgs& a)
{
    // The arguments are the typed character, the menu type and the menu. The result goes back
    // whole, with the MNC_ action in its high word and the item position in the low one.
    return (Self<T>(p)->*F)(LOWORD(a.wParam), HIWORD(a.wParam), CMenu::FromHandle((HMENU)a.lParam));
}

// With a FALSE first argument lParam points to a single RECT, so only rgrc[0], which lies at the
// same address, may be touched. The fixed result of 0 means that a handler cannot ask for WVR_
// redraw behaviour.
template <class T, class C, void (C::*F)(BOOL, NCCALCSIZE_PARAMS*)>
LRESULT NcCalcSize(CCmdTarget* p, const MessageArgs& a)
{
    (Self<T>(p)->*F)((BOOL)a.wParam, (NCCALCSIZE_PARAMS*)a.lParam);
    return 0;
}

// For a deactivation, FALSE refuses the change and TRUE lets it go on.
template <class T, class C, BOOL (C::*F)(BOOL)>
LRESULT NcActivate(CCmdTarget* p, const MessageArgs& a) { return (Self<T>(p)->*F)((BOOL)a.wParam); }

// The system uses the low four bits of the command itself and they are passed on here, so a
// handler masks with 0xFFF0 before comparing with an SC_ value.
template <class T, class C, void (C::*F)(UINT, LPARAM)>
LRESULT SysCommand(CCmdTarget* p, const MessageArgs& a) { (Self<T>(p)->*F)((UINT)a.wParam, a.lParam); return 0; }

// The DLGC_ flags returned tell the dialog manager which keys the control wants for itself.
template <class T, class C, UINT (C::*F)()>
LRESULT GetDlgCode(CCmdTarget* p, const MessageArgs&) { return (Self<T>(p)->*F)(); }
}

// The zeros match the lookup in OnWndMsg, which searches for window messages with code 0 and ID 0.
// The final null is the command thunk, unused in these rows. The comma at the end lets one macro
// produce several rows. ThisClass must be in scope where the macro is used.
#define VK_ON_WM(message, thunk, memberFxn) \
    { (UINT)(message), 0, 0, 0, &WindowMessageThunks::thunk<ThisClass, VK_HANDLER_CLASS(memberFxn), &ThisClass::memberFxn>, nullptr },

#define ON_WM_CREATE()            VK_ON_WM(WM_CREATE, Create, OnCreate)
#define ON_WM_DESTROY()           VK_ON_WM(WM_DESTROY, Void, OnDestroy)
// The object is still attached while OnNcDestroy runs. Deleting it belongs in PostNcDestroy, which
// CallWindowProcedure calls when the outermost call on the object has unwound.
#define ON_WM_NCDESTROY()         VK_ON_WM(WM_NCDESTROY, Void, OnNcDestroy)
#define ON_WM_CLOSE()             VK_ON_WM(WM_CLOSE, Void, OnClose)
#define ON_WM_PAINT()             VK_ON_WM(WM_PAINT, Void, OnPaint)
#define ON_WM_ERASEBKGND()        VK_ON_WM(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd)
#define ON_WM_SIZE()              VK_ON_WM(WM_SIZE, Size, OnSize)
#define ON_WM_TIMER()             VK_ON_WM(WM_TIMER, Timer, OnTimer)
#define ON_WM_CONTEXTMENU()       VK_ON_WM(WM_CONTEXTMENU, ContextMenu, OnContextMenu)
#define ON_WM_SETCURSOR()         VK_ON_WM(WM_SETCURSOR, SetCursor, OnSetCursor)
// One handler serves seven messages; the CtlColor thunk works out the kind of control from the
// message number.
#define ON_WM_CTLCOLOR()                                  \
    VK_ON_WM(WM_CTLCOLORMSGBOX, CtlColor, OnCtlColor)     \
    VK_ON_WM(WM_CTLCOLOREDIT, CtlColor, OnCtlColor)       \
    VK_ON_WM(WM_CTLCOLORLISTBOX, CtlColor, OnCtlColor)    \
    VK_ON_WM(WM_CTLCOLORBTN, CtlColor, OnCtlColor)        \
    VK_ON_WM(WM_CTLCOLORDLG, CtlColor, OnCtlColor)        \
    VK_ON_WM(WM_CTLCOLORSCROLLBAR, CtlColor, OnCtlColor)  \
    VK_ON_WM(WM_CTLCOLORSTATIC, CtlColor, OnCtlColor)
#define ON_WM_MOUSEMOVE()         VK_ON_WM(WM_MOUSEMOVE, Mouse, OnMouseMove)
// Windows sends this only after TrackMouseEvent asked for it, and each request serves once.
#define ON_WM_MOUSELEAVE()        VK_ON_WM(WM_MOUSELEAVE, Void, OnMouseLeave)
#define ON_WM_LBUTTONDOWN()       VK_ON_WM(WM_LBUTTONDOWN, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP()         VK_ON_WM(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK()     VK_ON_WM(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN()       VK_ON_WM(WM_RBUTTONDOWN, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP()         VK_ON_WM(WM_RBUTTONUP, Mouse, OnRButtonUp)
#define ON_WM_KEYDOWN()           VK_ON_WM(WM_KEYDOWN, Key, OnKeyDown)
#define ON_WM_CHAR()              VK_ON_WM(WM_CHAR, Key, OnChar)
#define ON_WM_SETFOCUS()          VK_ON_WM(WM_SETFOCUS, Focus, OnSetFocus)
#define ON_WM_KILLFOCUS()         VK_ON_WM(WM_KILLFOCUS, Focus, OnKillFocus)
#define ON_WM_SHOWWINDOW()        VK_ON_WM(WM_SHOWWINDOW, ShowWindow, OnShowWindow)
#define ON_WM_WINDOWPOSCHANGING() VK_ON_WM(WM_WINDOWPOSCHANGING, WindowPos, OnWindowPosChanging)
#define ON_WM_GETMINMAXINFO()     VK_ON_WM(WM_GETMINMAXINFO, MinMaxInfo, OnGetMinMaxInfo)
#define ON_WM_SYSCOLORCHANGE()    VK_ON_WM(WM_SYSCOLORCHANGE, Void, OnSysColorChange)
#define ON_WM_SETTINGCHANGE()     VK_ON_WM(WM_SETTINGCHANGE, SettingChange, OnSettingChange)
#define ON_WM_DRAWITEM()          VK_ON_WM(WM_DRAWITEM, DrawItem, OnDrawItem)
#define ON_WM_MEASUREITEM()       VK_ON_WM(WM_MEASUREITEM, MeasureItem, OnMeasureItem)
#define ON_WM_INITMENUPOPUP()     VK_ON_WM(WM_INITMENUPOPUP, InitMenuPopup, OnInitMenuPopup)
#define ON_WM_MENUCHAR()          VK_ON_WM(WM_MENUCHAR, MenuChar, OnMenuChar)
#define ON_WM_NCPAINT()           VK_ON_WM(WM_NCPAINT, Void, OnNcPaint)
#define ON_WM_NCCALCSIZE()        VK_ON_WM(WM_NCCALCSIZE, NcCalcSize, OnNcCalcSize)
#define ON_WM_NCACTIVATE()        VK_ON_WM(WM_NCACTIVATE, NcActivate, OnNcActivate)
#define ON_WM_SYSCOMMAND()        VK_ON_WM(WM_SYSCOMMAND, SysCommand, OnSysCommand)
#define ON_WM_GETDLGCODE()        VK_ON_WM(WM_GETDLGCODE, GetDlgCode, OnGetDlgCode)

// Reflected messages a control handles itself: HBRUSH CtlColor(CDC*, UINT nCtlColor).
namespace WindowMessageThunks
{
// The control is the object itself, so unlike OnCtlColor the handler gets no window argument.
template <class T, class C, HBRUSH (C::*F)(CDC*, UINT)>
LRESULT CtlColorReflect(CCmdTarget* p, const MessageArgs& a)
{
    // The base comes off first, so that the number can be compared with the ordinary WM_CTLCOLOR
    // messages.
    UINT nMessage = a.nMessage - WM_REFLECT_BASE;
    UINT nCtlColor = nMessage == WM_CTLCOLORDLG ? CTLCOLOR_DLG : nMessage - WM_CTLCOLORMSGBOX;
    // A null brush makes ReflectChildNotify report the message as not handled, and the parent's
    // colours apply.
    return (LRESULT)(Self<T>(p)->*F)(CDC::FromHandle((HDC)a.wParam), nCtlColor);
}
}
// The dialog and message-box messages have no row here, as those windows are not child controls
// that a parent reflects to.
#define ON_WM_CTLCOLOR_REFLECT()                                                           \
    VK_ON_WM(WM_REFLECT_BASE + WM_CTLCOLOREDIT, CtlColorReflect, CtlColor)                 \
    VK_ON_WM(WM_REFLECT_BASE + WM_CTLCOLORLISTBOX, CtlColorReflect, CtlColor)              \
    VK_ON_WM(WM_REFLECT_BASE + WM_CTLCOLORBTN, CtlColorReflect, CtlColor)                  \
    VK_ON_WM(WM_REFLECT_BASE + WM_CTLCOLORSCROLLBAR, CtlColorReflect, CtlColor)            \
    VK_ON_WM(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, CtlColorReflect, CtlColor)
