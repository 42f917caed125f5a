/*
 * Gives popup menus their look by subclassing the system's menu windows. HookProc notices a popup
 * being created or shown, TakeOver makes a CMenuXPPopup for it and swaps its window procedure, and
 * PopupWndProc sends paint and size messages to that object until hiding or destruction makes
 * DestroyPopup undo both. The static methods share one HookState. The handlers at the end serve
 * the owner windows, converting, measuring and drawing items and finding mnemonics.
 */
#include "gui/controls/MenuXP.h"

#include "gui/controls/MenuXPItem.h"
#include "gui/controls/MenuXPPopup.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/WindowsVersion.h"
#include "ui/FrameWnd.h"
#include "ui/Wnd.h"

#include <cctype>
#include <map>
#include <memory>

const char* const CMenuXP::PROP_MENUXP = "XPWndProp_MenuXP";
const char* const CMenuXP::PROP_OLDPROC = "XPWndProp_OldProc";

namespace
{
// Sent by the system to its popup-menu windows when they are shown.
const UINT WM_MENU_POPUP_SHOW = 0x1E2;
const char* const POPUP_MENU_CLASS = "#32768";

struct HookState
{
    HHOOK hHook = nullptr;
    int nInstallCount = 0;
    // Owns the popup objects: erasing an entry deletes its object.
    std::map<HWND, std::unique_ptr<CMenuXPPopup>> popups;
    bool bPopupOpen = false;
    RECT rcPushed = {0, 0, 0, 0};
    BYTE nDrawCounter = 0;
};

HookState& State()
{
    // Built at the first call, so it doesn't depend on the order in which static objects are
    // initialised.
    static HookState state;
    return state;
}

bool IsPopupMenuWindow(HWND hWnd)
{
    char szClass[10] = {};
    // A longer class name is cut to 9 characters, so it can't pass the test for 6.
    return ::GetClassNameA(hWnd, szClass, sizeof(szClass)) == 6 && lstrcmpA(szClass, POPUP_MENU_CLASS) == 0;
}
}   // namespace

void CMenuXP::SetXPLook(CWnd* pWnd, BOOL bOn)
{
    if (!IsHighColorDisplay() || pWnd == nullptr)
        return;
    // The value 1 is just a non-null mark; HasXPLook tests whether the property is there.
    if (bOn)
        pWnd->SetProperty(PROP_MENUXP, (HANDLE)1);
    else
        pWnd->RemoveProperty(PROP_MENUXP);
}

bool CMenuXP::HasXPLook(CWnd* pWnd)
{
    return pWnd != nullptr && HasXPLook(pWnd->m_hWnd);
}

bool CMenuXP::HasXPLook(HWND hWnd)
{
    return hWnd != nullptr && ::GetPropA(hWnd, PROP_MENUXP) != nullptr;
}

void CMenuXP::UpdateMenuBar(CFrameWnd* pFrame)
{
    if (!HasXPLook(pFrame))
        return;
    HMENU hMenu = ::GetMenu(pFrame->m_hWnd);
    if (hMenu != nullptr)
        SetOwnerDraw(pFrame, hMenu, TRUE, TRUE);
}

HHOOK CMenuXP::InstallHook()
{
    HookState& state = State();
    ++state.nInstallCount;
    // After a failed attempt the handle is still null, so a later install tries again.
    if (state.hHook == nullptr)
        state.hHook =
            ::SetWindowsHookExA(WH_CALLWNDPROC, HookProc, ::GetModuleHandleA(nullptr), ::GetCurrentThreadId());
    return state.hHook;
}

void CMenuXP::UninstallHook()
{
    HookState& state = State();
    if (state.nInstallCount == 0)
        return;
    if (--state.nInstallCount > 0)
        return;
    // Popups get their old procedures back before the hook goes. DestroyPopup erases the entry it
    // is given, so the loop starts from begin() each time and ends with an empty map.
    while (!state.popups.empty())
        DestroyPopup(state.popups.begin()->first);
    if (state.hHook != nullptr)
        ::UnhookWindowsHookEx(state.hHook);
    state.hHook = nullptr;
}

bool CMenuXP::IsPopupOpen()
{
    return State().bPopupOpen;
}

// The map keeps ownership of the returned object; the pointer is valid until DestroyPopup runs for
// that window.
CMenuXPPopup* CMenuXP::GetPopup(HWND hWnd, BOOL bExistingOnly)
{
    HookState& state = State();
    auto it = state.popups.find(hWnd);
    if (it != state.popups.end())
        return it->second.get();
    if (bExistingOnly)
        return nullptr;
    CMenuXPPopup* pPopup = new CMenuXPPopup(hWnd);
    state.popups[hWnd].reset(pPopup);
    state.bPopupOpen = true;
    return pPopup;
}

// Gives the window its old procedure back and forgets it.
void CMenuXP::DestroyPopup(HWND hWnd)
{
    HookState& state = State();
    auto it = state.popups.find(hWnd);
    if (it == state.popups.end())
        return;
    LONG_PTR pfnOld = (LONG_PTR)::GetPropA(hWnd, PROP_OLDPROC);
    // If someone else has subclassed the window since, writing the old procedure back would cut
    // theirs out, so it is left alone.
    if (pfnOld != 0 && ::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == (LONG_PTR)PopupWndProc)
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, pfnOld);
    ::RemovePropA(hWnd, PROP_OLDPROC);
    state.popups.erase(it);
    state.bPopupOpen = false;
}

RECT& CMenuXP::PushedItemRect()
{
    return State().rcPushed;
}

BYTE CMenuXP::GetDrawCounter()
{
    return State().nDrawCounter;
}

void CMenuXP::CountDrawnItem()
{
    ++State().nDrawCounter;
}

// The look is decided by the foreground window, not by the menu's owner.
LRESULT CALLBACK CMenuXP::HookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* pMsg = (const CWPSTRUCT*)lParam;
    if (nCode == HC_ACTION && pMsg != nullptr && (pMsg->message == WM_CREATE || pMsg->message == WM_MENU_POPUP_SHOW))
    {
        HWND hForeground = ::GetForegroundWindow();
        if (hForeground != nullptr && HasXPLook(hForeground) && IsPopupMenuWindow(pMsg->hwnd))
            TakeOver(pMsg->hwnd);
    }
    return ::CallNextHookEx(State().hHook, nCode, wParam, lParam);
}

void CMenuXP::TakeOver(HWND hWnd)
{
    GetPopup(hWnd, FALSE);
    // A popup brings more than one of the hooked messages. Without this stop the second would
    // store PopupWndProc as its own old procedure, and forwarding would recurse without end.
    if (::GetPropA(hWnd, PROP_OLDPROC) != nullptr)
        return;
    LONG_PTR pfnOld = ::GetWindowLongPtrA(hWnd, GWLP_WNDPROC);
    // The property is set before the procedure is swapped, because PopupWndProc looks it up on its
    // first message.
    if (pfnOld == 0 || !::SetPropA(hWnd, PROP_OLDPROC, (HANDLE)pfnOld))
        return;
    // pfnOld is known to be non-zero, so a zero result means that the swap failed.
    if (::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)PopupWndProc) == 0)
        ::RemovePropA(hWnd, PROP_OLDPROC);
}

LRESULT CALLBACK CMenuXP::PopupWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before the switch because DestroyPopup removes the property, while the message must
    // still be forwarded at the end. After DestroyPopup pPopup is dangling and must not be used.
    WNDPROC pfnOld = (WNDPROC)::GetPropA(hWnd, PROP_OLDPROC);
    if (pfnOld == nullptr)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    CMenuXPPopup* pPopup = GetPopup(hWnd, TRUE);
    if (pPopup == nullptr)
        return ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
    switch (message)
    {
    case WM_ERASEBKGND: pPopup->CaptureBackground(); break;
    case WM_SHOWWINDOW:
        if (!wParam)
            DestroyPopup(hWnd);
        break;
    case WM_WINDOWPOSCHANGING: pPopup->OnWindowPosChanging((WINDOWPOS*)lParam); break;
    case WM_NCDESTROY: DestroyPopup(hWnd); break;
    case WM_NCCALCSIZE:
    {
        LRESULT nResult = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
        if (GetWindowsVersion() < 8)
        {
            // lParam points to a RECT or to an NCCALCSIZE_PARAMS, which begins with one, so the
            // cast fits both. A client area of 200 by 300 becomes 196 by 296, leaving room for the
            // shadow bands.
            RECT* pRect = (RECT*)lParam;
            pRect->right -= 4;
            pRect->bottom -= 4;
        }
        return nResult;
    }
    // The old procedure is not called, so the system's own frame isn't drawn.
    case WM_NCPAINT: pPopup->OnNcPaint(); return 0;
    case WM_PAINT:
    {
        // Some systems (wine) draw the popup's border inside its client area: the frame goes on top.
        LRESULT nResult = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
        pPopup->m_rcLast.SetRectEmpty();
        pPopup->OnNcPaint();
        return nResult;
    }
    case WM_PRINT:
    {
        // CountDrawnItem raises the counter, so a changed value tells DrawPrintFrame that items
        // were drawn during the print.
        const BYTE nCounter = GetDrawCounter();
        LRESULT nResult = ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
        pPopup->DrawPrintFrame(CDC::FromHandle((HDC)wParam), nCounter != GetDrawCounter());
        return nResult;
    }
    default: break;
    }
    return ::CallWindowProcA(pfnOld, hWnd, message, wParam, lParam);
}

void CMenuXP::OnInitMenuPopup(CWnd* pWnd, CMenu* pPopupMenu, UINT, BOOL)
{
    pWnd->Default();
    // The default handling has run by now. For a window without the look the same call switches
    // owner drawing off.
    SetOwnerDraw(pWnd, pPopupMenu->m_hMenu, HasXPLook(pWnd), FALSE);
}

void CMenuXP::OnMeasureItem(CWnd*, int, LPMEASUREITEMSTRUCT pMeasure)
{
    MeasureItem(pMeasure);
}

void CMenuXP::OnDrawItem(CWnd* pWnd, int nIDCtl, LPDRAWITEMSTRUCT pDraw)
{
    // The qualified call goes past any override in a derived class, which might lead back to this
    // handler.
    if (!DrawItem(pDraw, pWnd->m_hWnd))
        pWnd->CWnd::OnDrawItem(nIDCtl, pDraw);
}

LRESULT CMenuXP::OnMenuChar(CWnd* pWnd, UINT nChar, UINT nFlags, CMenu* pMenu)
{
    if (pMenu != nullptr && IsOwnerDrawMenu(pMenu->m_hMenu))
        return FindMnemonic(pMenu->m_hMenu, nChar, nFlags);
    return pWnd->Default();
}

// The first item stands for the whole menu; for an empty menu the query fails and the answer is
// false.
bool CMenuXP::IsOwnerDrawMenu(HMENU hMenu)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    return ::GetMenuItemInfoA(hMenu, 0, TRUE, &info) && (info.fType & MFT_OWNERDRAW) != 0;
}

// A doubled "&&" is a literal ampersand and never a mnemonic.
LRESULT CMenuXP::FindMnemonic(HMENU hMenu, UINT nChar, UINT nFlags)
{
    // Goes on for flags of 0, or for a popup that isn't the window menu.
    if (nFlags != 0 && !((nFlags & MF_POPUP) && !(nFlags & MF_SYSMENU)))
        return 0;
    const int nWanted = toupper((int)nChar);
    const int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        CMenuXPItem item(hMenu, i, TRUE);
        CString strText;
        item.GetText(strText);
        strText.MakeUpper();
        // Starts at the last but one character, as an ampersand needs one after it. In "E&XIT" the
        // match for X is at j = 1; in "A&&B" the ampersand before B follows another, so B doesn't
        // match. The first item that matches wins.
        for (int j = strText.GetLength() - 2; j >= 0; --j)
        {
            const bool bAmpersand = strText[j] == '&' && toupper((unsigned char)strText[j + 1]) == nWanted;
            if (bAmpersand && (j == 0 || strText[j - 1] != '&'))
                return MAKELRESULT(i, MNC_EXECUTE);
        }
    }
    return 0;
}

COLORREF CMenuXP::ShadeColor(COLORREF cr, int a)
{
    // For a = 2 the factor is 83, so a channel of 200 becomes 166.
    const int p = 93 - 5 * a;
    return RGB(GetRValue(cr) * p / 100, GetGValue(cr) * p / 100, GetBValue(cr) * p / 100);
}

// The bands start and end diagonally so that the corners are soft; the shade is darkest next to
// the menu body.
void CMenuXP::DrawShadow(CDC* pSrc, CDC* pDst, const RECT& rc)
{
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    auto shade = [&](int x, int y, int a) { pDst->SetPixel(x, y, ShadeColor(pSrc->GetPixel(x, y), a)); };
    for (int i = 0; i < 4; ++i)
    {
        const int k = i == 0 ? 2 : 1;
        // Column i counts inwards from the right edge. The outermost starts at y = 6, the next at
        // 5, the inner two at 4, which makes the slanted upper end.
        for (int j = (2 - i > 0 ? 2 - i : 0); j < H - k - i - 4; ++j)
        {
            // Shades fade in downwards: column 3 takes 0, 1, 2 in its first three rows and 3 from
            // then on.
            const int a = j == 0 ? 0 : j == 1 ? (i >= 2 ? 1 : 0) : j == 2 ? (i >= 2 ? 2 : i) : i;
            shade(W - 1 - i, 4 + j, a);
        }
    }
    for (int i = 0; i < W - 1; ++i)
    {
        // Row j counts up from the bottom edge. With W = 100, i = 93 covers j 0 to 2, i = 94 just
        // j = 1, and later columns nothing. Together with the column ends above, this keeps a
        // corner pixel from being shaded twice.
        const int jMax = i > W - 8 ? W - i - 4 : 4;
        const int j0 = i < 2 ? 2 - i : (i > W - 7 ? i - W + 7 : 0);
        for (int j = j0; j < jMax; ++j)
        {
            const int a = i == 0 ? 0 : i == 1 ? (j >= 2 ? 1 : 0) : i == 2 ? (j < 2 ? j : 2) : j;
            shade(i + 4, H - 1 - j, a);
        }
    }
}
