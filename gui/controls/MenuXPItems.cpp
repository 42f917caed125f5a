// Converting, measuring and drawing the items of the XP-look menus, and their command images.

#include "gui/controls/MenuXP.h"

#include "gui/controls/ColorHLS.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MemoryDC.h"
#include "gui/controls/MenuXPItem.h"
#include "gui/controls/MenuXPRecords.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/WindowsVersion.h"
#include "ui/Dialog.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <vector>

namespace
{
// Equals TEXT_LEFT plus ACCEL_RIGHT_INSET in MenuXPItem.cpp (31 + 12), the space the drawing code
// uses beside the two texts. Change them together.
const int MEASURE_EXTRA_WIDTH = 43;
// Makes up for the 4-pixel strip that drawing keeps free at the right of a bar item.
const int MENU_BAR_EXTRA_WIDTH = 4;

// The system may give a destroyed menu's handle to a new menu, which would then find the old text
// and image. Command records are keyed by id and need no such pass. erase returns the following
// iterator, so the loop can remove while it walks.
void DropStalePopupRecords(MenuXPRecords& records)
{
    for (auto it = records.popupTexts.begin(); it != records.popupTexts.end();)
        it = ::IsMenu(it->first) ? std::next(it) : records.popupTexts.erase(it);
    for (auto it = records.popupImages.begin(); it != records.popupImages.end();)
        it = ::IsMenu(it->first) ? std::next(it) : records.popupImages.erase(it);
}

template <class Key>
int FindImage(const std::map<Key, int>& map, const Key& key)
{
    auto it = map.find(key);
    return it != map.end() ? it->second : -1;
}

// DT_CALCRECT only measures: it moves the right edge to the end of the text and draws nothing. It
// also leaves the mnemonic "&" out of the width.
int MeasureBarText(CDC* pDC, const char* pszText)
{
    CRect rc(0, 0, 1000, 0);
    ::DrawTextA(*pDC, pszText, -1, &rc, DT_CALCRECT | DT_SINGLELINE);
    return rc.Width();
}

// Records the item's text and image, and makes it owner-drawn unless it already is (or, on the
// menu bar, is a bitmap).
void ConvertItem(CDC* pDC, HMENU hMenu, int nPos, BOOL bMenuBar, MenuXPRecords& records)
{
    char szText[256] = {};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = szText;
    // Texts are cut at 255 characters, and the zeroed buffer keeps them terminated.
    info.cch = sizeof(szText) - 1;
    if (!::GetMenuItemInfoA(hMenu, nPos, TRUE, &info))
        return;
    // The same menu may be passed in repeatedly; an item converted earlier keeps the text and
    // image recorded then.
    if ((info.fType & MFT_OWNERDRAW) || (bMenuBar && (info.fType & MFT_BITMAP)))
        return;
    MENUITEMINFOA update = {};
    update.cbSize = sizeof(update);
    update.fMask = MIIM_FTYPE;
    // The other type bits are kept because CMenuXPItem still reads the separator and radio flags
    // from them.
    update.fType = info.fType | MFT_OWNERDRAW;
    if (bMenuBar)
    {
        update.fMask |= MIIM_DATA;
        // The width goes into the high word and the low word stays 0. A width of 30 gives
        // 0x001E0000, and the zero low byte is what MeasureItem and DrawItem recognise a menu-bar
        // item by.
        update.dwItemData = (ULONG_PTR)MeasureBarText(pDC, szText) << 16;
    }
    ::SetMenuItemInfoA(hMenu, nPos, TRUE, &update);
    if (info.fType & MFT_SEPARATOR)
        return;
    if (info.hSubMenu != nullptr)
    {
        // InitImages stores its names in lower case, so the search key must be lowered too; the
        // recorded text keeps its case.
        CString strName(szText);
        strName.MakeLower();
        records.popupTexts[info.hSubMenu] = szText;
        records.popupImages[info.hSubMenu] = FindImage(records.nameImageMap, strName.str());
    }
    else
    {
        records.commandTexts[info.wID] = szText;
        records.commandImages[info.wID] = FindImage(records.commandImageMap, info.wID);
    }
}

// Packs the sizes into each item's data for MeasureItem: height in bits 0-7, accelerator width in
// 8-15, text width in 16-31. Height 22, accelerator 40 and text 80 give 0x00502816. The first pass
// finds the widest text and accelerator, which all items but separators then share. ConvertItem
// must have run before, as the widths come from the recorded texts.
void PackPopupSizes(CDC* pDC, HMENU hMenu, int nItemHeight, int nSeparatorHeight)
{
    const int nCount = ::GetMenuItemCount(hMenu);
    int nTextWidth = 0, nAccelWidth = 0;
    for (int i = 0; i < nCount; ++i)
    {
        CMenuXPItem item(hMenu, i, TRUE);
        nTextWidth = std::max(nTextWidth, item.GetTextWidth(pDC));
        nAccelWidth = std::max(nAccelWidth, item.GetAccelWidth(pDC));
    }
    for (int i = 0; i < nCount; ++i)
    {
        CMenuXPItem item(hMenu, i, TRUE);
        MENUITEMINFOA update = {};
        update.cbSize = sizeof(update);
        update.fMask = MIIM_DATA;
        // A separator carries only its height. That is at least 2, so it is not mistaken for a
        // menu-bar item.
        update.dwItemData = item.IsSeparator()
                                ? (ULONG_PTR)nSeparatorHeight
                                : (ULONG_PTR)(nItemHeight & 0xFF) | ((ULONG_PTR)(nAccelWidth & 0xFF) << 8) |
                                      ((ULONG_PTR)(nTextWidth & 0xFFFF) << 16);
        ::SetMenuItemInfoA(hMenu, i, TRUE, &update);
    }
}
}   // namespace

// The records are created on the first call and shared by every later one.
MenuXPRecords& GetMenuXPRecords()
{
    static MenuXPRecords records;
    return records;
}

void CMenuXP::SetOwnerDraw(CWnd* pWnd, HMENU hMenu, BOOL bEnable, BOOL bMenuBar)
{
    // Passing FALSE does not undo an earlier conversion; it just leaves the menu as it is.
    if (!IsHighColorDisplay() || !bEnable)
        return;
    MenuXPRecords& records = GetMenuXPRecords();
    DropStalePopupRecords(records);
    CWnd* pMainWnd = GetMainWnd();
    CClientDC dc(pMainWnd != nullptr ? pMainWnd->m_hWnd : (pWnd != nullptr ? pWnd->m_hWnd : nullptr));
    // DrawItem selects its font through the same class; measuring with another font would give
    // widths that do not fit the drawn text.
    CFontSelector font(dc);
    TEXTMETRICA tm = {};
    dc.GetFontMetrics(&tm);
    // A font height of 13 gives rows of max(15, 16) + 4 = 20 and separators of 13 / 2 + 2 = 8.
    const int nItemHeight = std::max((int)tm.tmHeight + 2, 16) + 4;
    const int nSeparatorHeight = tm.tmHeight / 2 + 2;
    const int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
        ConvertItem(&dc, hMenu, i, bMenuBar, records);
    // Menu-bar items already got their data in ConvertItem; packing them here would give them a
    // height and make them count as popup items.
    if (!bMenuBar && nCount > 0)
        PackPopupSizes(&dc, hMenu, nItemHeight, nSeparatorHeight);
}

// Unpacks what SetOwnerDraw stored. 0x00502816 gives height 22 and width 80 + 40 + 43 = 163; the
// bar value 0x001E0000 gives height 0 and width 34.
void CMenuXP::MeasureItem(LPMEASUREITEMSTRUCT pMeasure)
{
    if (pMeasure == nullptr || pMeasure->CtlType != ODT_MENU)
        return;
    const ULONG_PTR nData = pMeasure->itemData;
    const UINT nHeight = (UINT)(nData & 0xFF);
    const UINT nTextWidth = (UINT)((nData >> 16) & 0xFFFF);
    if (nHeight != 0)
    {
        pMeasure->itemHeight = nHeight;
        pMeasure->itemWidth = nTextWidth + (UINT)((nData >> 8) & 0xFF) + MEASURE_EXTRA_WIDTH;
    }
    else
    {
        pMeasure->itemHeight = 0;
        pMeasure->itemWidth = nTextWidth + MENU_BAR_EXTRA_WIDTH;
    }
}

bool CMenuXP::DrawItem(LPDRAWITEMSTRUCT pDraw, HWND hOwner)
{
    if (pDraw == nullptr || pDraw->CtlType != ODT_MENU)
        return false;
    const bool bMenuBar = (pDraw->itemData & 0xFF) == 0;
    bool bPushed = false;
    {
        CMemoryDC dc(pDraw->hDC, &pDraw->rcItem);
        // For a menu, hwndItem holds the menu handle and itemID the item's identifier, hence the
        // lookup by id instead of position.
        CMenuXPItem item((HMENU)pDraw->hwndItem, pDraw->itemID, FALSE);
        CFontSelector font(dc);
        bPushed = item.Draw(&dc, pDraw->rcItem, (pDraw->itemState & ODS_SELECTED) != 0, bMenuBar,
                            (pDraw->itemState & ODS_HOTLIGHT) != 0, (pDraw->itemState & ODS_INACTIVE) != 0,
                            (pDraw->itemState & ODS_NOACCEL) != 0);
    }
    if (bPushed)
    {
        // A reference to the shared rectangle, changed in place. CMenuXPPopup compares it with its
        // window's screen position, so it must be in screen coordinates by the time the popup
        // paints its frame.
        RECT& rcPushed = PushedItemRect();
        ::ClientToScreen(hOwner, (POINT*)&rcPushed.left);
        ::ClientToScreen(hOwner, (POINT*)&rcPushed.right);
        RECT rcFirst;
        // GetMenuItemRect already answers in screen coordinates. The exact bottom matters: a popup
        // draws its join line only if this bottom is its own top plus 1.
        if (::GetMenuItemRect(hOwner, ::GetMenu(hOwner), 0, &rcFirst))
        {
            rcPushed.top = rcFirst.top;
            rcPushed.bottom = rcFirst.bottom;
        }
        if (dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hOwner)) != nullptr)
            ::OffsetRect(&rcPushed, 1, 0);
    }
    CountDrawnItem();
    return true;
}

// Must run before menus are converted, because ConvertItem copies the image index into the item's
// record. The command table ends at a command of 0 and the name table at a null text; either
// pointer may be null. A key that occurs twice keeps its last image.
void CMenuXP::InitImages(int nInitial, int cx, int cy, UINT nNormalBitmap, UINT nDisabledBitmap,
                         const MenuCommandImage* pCommands, const MenuNameImage* pNames)
{
    MenuXPRecords& records = GetMenuXPRecords();
    const COLORREF crBack = AdjustColorHLS(::GetSysColor(COLOR_BTNFACE), 20, 0);
    records.imlNormal.Create(nNormalBitmap, crBack, cx, cy, nInitial, 0);
    records.imlDisabled.Create(nDisabledBitmap, crBack, cx, cy, nInitial, 0);
    if (HasHighlightedImages())
        records.imlHighlighted.Create(nNormalBitmap, AdjustColorHLS(::GetSysColor(COLOR_HIGHLIGHT), 70, -57), cx, cy,
                                      nInitial, 0);
    for (; pCommands != nullptr && pCommands->nCommand != 0; ++pCommands)
        records.commandImageMap[pCommands->nCommand] = pCommands->nImage;
    for (; pNames != nullptr && pNames->pszText != nullptr; ++pNames)
    {
        CString strName(pNames->pszText);
        strName.MakeLower();
        records.nameImageMap[strName.str()] = pNames->nImage;
    }
}

// Windows 95, NT 3 and NT 4 draw a selected item's image on its own highlighted list.
bool CMenuXP::HasHighlightedImages()
{
    const DWORD nCode = GetOSVersionCode();
    return nCode == 1 || nCode == 0x8001 || nCode == 0x8002;
}

CImageListEx* CMenuXP::GetImageList(BOOL bSelected, BOOL bDisabled)
{
    MenuXPRecords& records = GetMenuXPRecords();
    // Disabled wins over selected. The highlighted list is handed out under the same test that
    // InitImages creates it by. The returned list belongs to the records.
    if (bDisabled)
        return &records.imlDisabled;
    if (bSelected && HasHighlightedImages())
        return &records.imlHighlighted;
    return &records.imlNormal;
}

int CMenuXP::GetCommandImage(UINT nCommand)
{
    return FindImage(GetMenuXPRecords().commandImageMap, nCommand);
}
