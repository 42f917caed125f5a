#pragma once
// CMenuXP: the flat, owner-drawn menus of the windows that opt in. A window opts in with
// SetXPLook and routes its WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM and WM_MENUCHAR to the
// four handlers below. A per-thread WH_CALLWNDPROC hook (InstallHook, once at start-up) takes
// over the system's popup-menu windows ("#32768") while the foreground window has the look: it
// frames them thinly, paints the image gutter, joins an open menu-bar item to its popup and,
// before Windows XP, draws a soft 4-pixel shadow of its own.
//
// Items are converted to owner-drawn ones by SetOwnerDraw, which keeps each item's text (an
// owner-drawn item no longer gives it back) and packs the measured sizes into the item data:
//   popup item:      bits 0-7 height, 8-15 widest accelerator (low 8 bits), 16-31 widest text
//   popup separator: bits 0-7 the separator height
//   menu-bar item:   bits 16-31 its own text width, bits 0-15 zero (a zero low byte marks it)
// Texts are recorded by command id across all menus (the menu converted last wins) and by
// submenu handle for items that open a submenu. Everything runs on the GUI thread.

#include "ui/Gdi.h"
#include "ui/Menu.h"

#include <windows.h>

class CFrameWnd;
class CImageListEx;
class CMenuXPPopup;
class CWnd;

// A row of the command-image table: command id and image index, ended by command 0.
struct MenuCommandImage
{
    UINT nCommand;
    int nImage;
};
// A row of the name-image table (submenus by their text): ended by a null text.
struct MenuNameImage
{
    const char* pszText;
    int nImage;
};

class CMenuXP
{
public:
    // The window property that gives a window's menus the look, and the one that keeps the
    // previous procedure of a taken-over popup-menu window.
    static const char* const PROP_MENUXP;
    static const char* const PROP_OLDPROC;

    // Only on a high-colour display: on 256 colours or fewer no window gets the look.
    static void SetXPLook(CWnd* pWnd, BOOL bOn);
    static bool HasXPLook(CWnd* pWnd);
    static bool HasXPLook(HWND hWnd);
    static void UpdateMenuBar(CFrameWnd* pFrame);

    // A second install only counts; the hook goes with the last uninstall.
    static HHOOK InstallHook();
    static void UninstallHook();
    static bool IsPopupOpen();
    static CMenuXPPopup* GetPopup(HWND hWnd, BOOL bExistingOnly);

    // The shared message handlers, called from the message maps of the windows with the look.
    static void OnInitMenuPopup(CWnd* pWnd, CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    static void OnMeasureItem(CWnd* pWnd, int nIDCtl, LPMEASUREITEMSTRUCT pMeasure);
    static void OnDrawItem(CWnd* pWnd, int nIDCtl, LPDRAWITEMSTRUCT pDraw);
    static LRESULT OnMenuChar(CWnd* pWnd, UINT nChar, UINT nFlags, CMenu* pMenu);
    // MAKELRESULT(position, MNC_EXECUTE) of the item whose mnemonic is nChar, else 0.
    static LRESULT FindMnemonic(HMENU hMenu, UINT nChar, UINT nFlags);
    static bool IsOwnerDrawMenu(HMENU hMenu);

    // Items: converting, measuring and drawing.
    static void SetOwnerDraw(CWnd* pWnd, HMENU hMenu, BOOL bEnable, BOOL bMenuBar);
    static void MeasureItem(LPMEASUREITEMSTRUCT pMeasure);
    // True when it drew a menu item.
    static bool DrawItem(LPDRAWITEMSTRUCT pDraw, HWND hOwner);

    // Command images: filled once at start-up, kept until the process ends.
    static void InitImages(int nInitial, int cx, int cy, UINT nNormalBitmap, UINT nDisabledBitmap,
                           const MenuCommandImage* pCommands, const MenuNameImage* pNames);
    static CImageListEx* GetImageList(BOOL bSelected, BOOL bDisabled);
    // -1 when the command has no image.
    static int GetCommandImage(UINT nCommand);

    // Shades the two 4-pixel bands at the right and bottom of rc (0, 0, W, H): every pixel is
    // read from pSrc and written to pDst darkened to 93, 88, 83 or 78 percent.
    static void DrawShadow(CDC* pSrc, CDC* pDst, const RECT& rc);
    // The shade of band position a (0..3) of one pixel.
    static COLORREF ShadeColor(COLORREF cr, int a);

    // The menu-bar item whose popup is open (screen coordinates), and the count of drawn items.
    static RECT& PushedItemRect();
    static BYTE GetDrawCounter();
    static void CountDrawnItem();

    static LRESULT CALLBACK HookProc(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PopupWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static bool HasHighlightedImages();
    static void TakeOver(HWND hWnd);
    static void DestroyPopup(HWND hWnd);
};
