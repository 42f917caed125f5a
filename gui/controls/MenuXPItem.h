#pragma once
// CMenuXPItem: one item of a menu with the XP look, read for measuring or drawing. Its text and
// image come from the records that CMenuXP::SetOwnerDraw kept: by submenu handle for an item
// that opens a submenu, else by command id.

#include "ui/Gdi.h"
#include "ui/String.h"

#include <windows.h>

class CMenuXPItem
{
public:
    CMenuXPItem(HMENU hMenu, UINT nItem, BOOL bByPosition);

    // The text before the tab; returns its length.
    int GetText(CString& strText) const;
    // The text after the tab, or empty; returns its length.
    int GetAccelText(CString& strText) const;
    bool IsSeparator() const { return (m_info.fType & MFT_SEPARATOR) != 0; }
    bool IsChecked() const { return (m_info.fState & MFS_CHECKED) != 0; }
    bool IsRadio() const { return (m_info.fType & MFT_RADIOCHECK) != 0; }
    // Greyed. The system may report a greyed item with only the MF_GRAYED bit of MFS_DISABLED
    // (wine does for EnableMenuItem and menu resources), so that bit decides.
    bool IsDisabled() const { return (m_info.fState & MF_GRAYED) != 0; }
    bool IsDefault() const { return (m_info.fState & MFS_DEFAULT) != 0; }
    bool IsOwnerDrawn() const { return (m_info.fType & MFT_OWNERDRAW) != 0; }
    bool Exists() const { return m_bExists; }
    // The first "&" does not count; bold when the item is the default.
    int GetTextWidth(CDC* pDC) const;
    int GetAccelWidth(CDC* pDC) const;
    int GetImage() const { return m_nImage; }

    // True when it drew a pushed menu-bar item (its rectangle is then the pushed-item
    // rectangle, in the coordinates of pDC).
    bool Draw(CDC* pDC, const RECT& rcItem, BOOL bSelected, BOOL bMenuBar, BOOL bHot, BOOL bInactive, BOOL bNoAccel);

private:
    void DrawPushedBarItem(CDC* pDC, const CRect& rc);
    void DrawHighlight(CDC* pDC, const CRect& rc, BOOL bMenuBar);
    void DrawPopupBackground(CDC* pDC, const CRect& rc);
    void DrawText(CDC* pDC, const CRect& rc, BOOL bMenuBar, BOOL bInactive, BOOL bNoAccel);
    void DrawCheckAndImage(CDC* pDC, const CRect& rc, BOOL bSelected);
    int MeasureText(CDC* pDC, const CString& strText) const;

    MENUITEMINFOA m_info;
    CString m_strText;
    int m_nImage = -1;
    bool m_bExists = false;
};
