// The XP-look menus: converting items and packing their sizes, measuring, drawing each item state
// into pixels, the mnemonic search, the hand-drawn shadow, and real popups taken over by the hook
// in this process (opened by TrackPopupMenu, looked at from a timer inside the menu's loop).

#include "gui/controls/MenuXP.h"
#include "gui/controls/ColorHLS.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MenuXPItem.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/WindowsVersion.h"

#include "ControlsTestIds.h"
#include "PaintCanvas.h"
#include "support/WindowDriver.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// clang-format off
const MenuCommandImage kCommandImages[] = {
    {32774, 0}, {32781, 1}, {32775, 9}, {32771, 10}, {32772, 15}, {32776, 8}, {32777, 7}, {32795, 13},
    {32782, 3}, {32791, 21}, {0, 0},
};
// A submenu has no command of its own, so its image is looked up by the full item text, ampersand
// included. No counts are passed to InitImages, so each table ends with an empty entry.
const MenuNameImage kNameImages[] = {{"&Add to Backup", 11}, {nullptr, 0}};
// clang-format on

void InitImagesOnce()
{
    // Every HostWindow comes through here, but the images are shared by the whole process and are
    // set up only the first time.
    static bool bDone = false;
    if (!bDone)
        CMenuXP::InitImages(40, 16, 16, IDB_TEST_MENU_IMAGES, IDB_TEST_MENU_IMAGES_DISABLED, kCommandImages,
                            kNameImages);
    bDone = true;
}

// A window whose menus have the look: it routes the four menu messages to the shared handlers.
class CMenuHost : public CWnd
{
public:
    // Called once for the next timer message; may be empty. ShowPopup puts its look at the open
    // menu here.
    std::function<void()> m_onTimer;

protected:
    DECLARE_MESSAGE_MAP()
    void OnInitMenuPopup(CMenu* pMenu, UINT nIndex, BOOL bSysMenu)
    {
        // Converts the items before the popup is shown. Measuring and drawing then rely on the
        // sizes packed into the item data.
        CMenuXP::OnInitMenuPopup(this, pMenu, nIndex, bSysMenu);
    }
    void OnMeasureItem(int nID, LPMEASUREITEMSTRUCT pMeasure) { CMenuXP::OnMeasureItem(this, nID, pMeasure); }
    void OnDrawItem(int nID, LPDRAWITEMSTRUCT pDraw) { CMenuXP::OnDrawItem(this, nID, pDraw); }
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
    {
        return CMenuXP::OnMenuChar(this, nChar, nFlags, pMenu);
    }
    void OnTimer(UINT_PTR nID)
    {
        // A window timer repeats until it is killed. Killing it before the callback keeps a slow
        // callback, or one that handles messages itself, from being entered a second time.
        KillTimer(nID);
        if (m_onTimer)
            m_onTimer();
    }
};

BEGIN_MESSAGE_MAP(CMenuHost, CWnd)
    ON_WM_INITMENUPOPUP()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_MENUCHAR()
    ON_WM_TIMER()
END_MESSAGE_MAP()

struct HostWindow
{
    CMenuHost host;
    // Pass false for a window that has the hook installed but not the look.
    explicit HostWindow(bool bLook = true)
    {
        InitImagesOnce();
        // Visible and, below, brought to the foreground, because the hook decides whether to take
        // over a popup by looking at the foreground window.
        host.CreateEx(0, nullptr, "Menu host", WS_POPUP | WS_VISIBLE, 100, 100, 500, 300, nullptr, nullptr);
        CMenuXP::SetXPLook(&host, bLook);
        CMenuXP::InstallHook();
        host.SetForegroundWindow();
    }
    ~HostWindow()
    {
        // Balances the counted install of the constructor. As a destructor it also runs when a
        // failed ASSERT leaves the test early, so the hook does not stay behind for later tests.
        CMenuXP::UninstallHook();
        host.DestroyWindow();
    }
};

// A popup built in code, converted as WM_INITMENUPOPUP would.
struct TestPopup
{
    CMenu menu;
    // An entry with a null text becomes a separator; its command is ignored.
    explicit TestPopup(const std::vector<std::pair<UINT, const char*>>& items)
    {
        menu.CreatePopupMenu();
        for (const auto& item : items)
            item.second ? menu.AppendItem(MF_STRING, item.first, item.second) : menu.AppendItem(MF_SEPARATOR);
    }
    // Reads by position, because a separator has no command to find it by. The value holds the
    // packed sizes once SetOwnerDraw has run.
    ULONG_PTR Data(int nPos) const
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA;
        ::GetMenuItemInfoA(menu.m_hMenu, nPos, TRUE, &info);
        return info.dwItemData;
    }
    // Asks for the type flags alone, where MFT_OWNERDRAW shows that the item was converted.
    UINT Type(int nPos) const
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        ::GetMenuItemInfoA(menu.m_hMenu, nPos, TRUE, &info);
        return info.fType;
    }
};

// Measures with the font selector from the menu code's own headers, so the expected sizes follow
// the machine's menu font instead of being fixed numbers. The selector is declared after the
// device context and is therefore destroyed before it.
int MenuFontHeight()
{
    CClientDC dc((HWND) nullptr);
    CFontSelector font(dc);
    TEXTMETRICA tm = {};
    dc.GetFontMetrics(&tm);
    return tm.tmHeight;
}

// GetTextExtentPoint32 counts an ampersand as a character, so callers pass the text as it is
// shown, without the mnemonic mark.
int MenuTextWidth(const char* pszText, bool bBold = false)
{
    CClientDC dc((HWND) nullptr);
    CFontSelector font(dc);
    CBoldFontSelector bold(dc, bBold);
    SIZE size = {};
    ::GetTextExtentPoint32A(dc, pszText, lstrlenA(pszText), &size);
    return size.cx;
}

// Draws one item of the popup through the WM_DRAWITEM path into a canvas.
void DrawMenuItem(CPaintCanvas& canvas, HMENU hMenu, UINT nCommand, UINT nState, HWND hOwner, ULONG_PTR nData,
                  const RECT& rc)
{
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = nCommand;
    draw.itemState = nState;
    // For menus the system passes the menu handle in the hwndItem field, and the owner window has
    // to come separately.
    draw.hwndItem = (HWND)hMenu;
    draw.hDC = canvas.Handle();
    draw.rcItem = rc;
    draw.itemData = nData;
    // A fatal failure in a helper returns only from the helper; the calling test goes on to its
    // pixel checks.
    ASSERT_TRUE(CMenuXP::DrawItem(&draw, hOwner));
}
}   // namespace

// Each text item carries the widest text and the widest accelerator of the whole popup, not its
// own, so measuring any one of them gives the width for all.
TEST(MenuXPTest, PopupItemsArePackedWithTheMenuFontsHeightAndTheWidestTexts)
{
    HostWindow window;
    TestPopup popup({{32771, "Fol&der..."}, {0, nullptr}, {32777, "R&efresh\tF5"}, {32774, "&Backup All\tCtrl+B"}});
    CMenuXP::SetOwnerDraw(&window.host, popup.menu.m_hMenu, TRUE, FALSE);
    const int tmHeight = MenuFontHeight();
    // Room for the text plus 2 or for a 16-pixel image, whichever is larger, plus 4. A 13-pixel
    // font gives max(15, 16) + 4 = 20 and a 16-pixel font 18 + 4 = 22.
    const int nItemHeight = std::max(tmHeight + 2, 16) + 4;
    const int nTextWidth =
        std::max({MenuTextWidth("Folder..."), MenuTextWidth("Refresh"), MenuTextWidth("Backup All")});
    // Text and accelerator are measured apart, split at the tab.
    const int nAccelWidth = std::max(MenuTextWidth("F5"), MenuTextWidth("Ctrl+B"));
    EXPECT_EQ(tmHeight <= 14 ? 20 : tmHeight + 6, nItemHeight);
    for (int nPos : {0, 2, 3})
    {
        EXPECT_TRUE(popup.Type(nPos) & MFT_OWNERDRAW);
        // Height in the low 8 bits, accelerator width in the next 8, text width from bit 16 up.
        // Height 20, accelerator 40 and text 100 pack to 20 + 10240 + 6553600 = 6563860.
        EXPECT_EQ((ULONG_PTR)(nItemHeight | (nAccelWidth << 8) | (nTextWidth << 16)), popup.Data(nPos)) << nPos;
    }
    // A separator stores only its height: a 13-pixel font gives 6 + 2 = 8.
    EXPECT_EQ((ULONG_PTR)(tmHeight / 2 + 2), popup.Data(1)) << "the separator";

    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemData = popup.Data(0);
    CMenuXP::MeasureItem(&measure);
    EXPECT_EQ((UINT)nItemHeight, measure.itemHeight);
    // The 43 pixels on top of both widths are a fixed addition, the same for every popup item.
    EXPECT_EQ((UINT)(nTextWidth + nAccelWidth + 43), measure.itemWidth);

    // Converting again leaves converted items alone and keeps their texts.
    CMenuXP::SetOwnerDraw(&window.host, popup.menu.m_hMenu, TRUE, FALSE);
    CString strText;
    // Text and accelerator are still found separately after the second conversion, and the
    // mnemonic mark is kept.
    CMenuXPItem(popup.menu.m_hMenu, 2, TRUE).GetText(strText);
    EXPECT_EQ("R&efresh", strText.str());
    CMenuXPItem(popup.menu.m_hMenu, 2, TRUE).GetAccelText(strText);
    EXPECT_EQ("F5", strText.str());
}

// A height byte of 0 marks a menu-bar item, which gets its own width plus 4. Everything else gets
// text + accelerator + 43: 100 + 40 + 43 = 183. An accelerator of 300 leaves 300 - 256 = 44, so
// the result is 187.
TEST(MenuXPTest, MeasuringFollowsThePackedData)
{
    struct MeasureCase
    {
        ULONG_PTR nData;
        UINT nHeight, nWidth;
    };
    // clang-format off
    const MeasureCase cases[] = {
        {20 | (40 << 8) | (100 << 16), 20, 183},   // widest text 100, widest accelerator 40
        {20 | ((300 & 0xFF) << 8) | (100 << 16), 20, 100 + 44 + 43},   // an accelerator over 255 wraps
        {8, 8, 43},                                 // a separator
        {57 << 16, 0, 61},                          // a menu-bar item: its own width plus 4
    };
    // clang-format on
    for (const MeasureCase& c : cases)
    {
        MEASUREITEMSTRUCT measure = {};
        measure.CtlType = ODT_MENU;
        measure.itemData = c.nData;
        CMenuXP::MeasureItem(&measure);
        EXPECT_EQ(c.nHeight, measure.itemHeight) << c.nData;
        EXPECT_EQ(c.nWidth, measure.itemWidth) << c.nData;
    }
    // Owner-drawn controls send the same message, so MeasureItem must leave anything that is not a
    // menu as it came.
    MEASUREITEMSTRUCT control = {};
    control.CtlType = ODT_LISTBOX;
    control.itemHeight = 17;
    CMenuXP::MeasureItem(&control);
    EXPECT_EQ(17u, control.itemHeight) << "controls are not measured";
}

TEST(MenuXPTest, AnAcceleratorWiderThan255PixelsIsStoredModulo256)
{
    HostWindow window;
    std::string strLong = "Go\t";
    // Skips the three characters "Go" and tab, so only the accelerator is measured while it grows
    // past 300 pixels.
    while (MenuTextWidth(strLong.substr(3).c_str()) <= 300)
        strLong += "W";
    TestPopup popup({{33000, strLong.c_str()}});
    CMenuXP::SetOwnerDraw(&window.host, popup.menu.m_hMenu, TRUE, FALSE);
    // The accelerator has only one byte in the packed value: a width of 305 is kept as 49.
    EXPECT_EQ((ULONG_PTR)(MenuTextWidth(strLong.substr(3).c_str()) & 0xFF), (popup.Data(0) >> 8) & 0xFF);
}

TEST(MenuXPTest, MenuBarItemsCarryTheirOwnWidthAndNoHeight)
{
    HostWindow window;
    CMenu bar;
    bar.CreateMenu();
    CMenu file;
    file.CreatePopupMenu();
    file.AppendItem(MF_STRING, 32774, "&Backup\tCtrl+B");
    // Detach hands the popup over to the bar, and destroying a menu also destroys its submenus. If
    // the CMenu kept the handle, it would have two owners.
    bar.AppendItem(MF_POPUP, (UINT_PTR)file.Detach(), "&File");
    // The last argument is TRUE for a menu bar and FALSE for a popup; it selects which way the
    // sizes are packed.
    CMenuXP::SetOwnerDraw(&window.host, bar.m_hMenu, TRUE, TRUE);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    ::GetMenuItemInfoA(bar.m_hMenu, 0, TRUE, &info);
    CClientDC dc((HWND) nullptr);
    CFontSelector font(dc);
    // DT_CALCRECT only measures, and DrawText leaves the mnemonic's ampersand out of the width,
    // unlike GetTextExtentPoint32.
    CRect rc(0, 0, 1000, 0);
    ::DrawTextA(dc, "&File", -1, &rc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    // Only the upper part is filled. The zero height byte is what MeasureItem recognises a
    // menu-bar item by.
    EXPECT_EQ((ULONG_PTR)rc.Width() << 16, info.dwItemData);
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemData = info.dwItemData;
    CMenuXP::MeasureItem(&measure);
    EXPECT_EQ(0u, measure.itemHeight);
    EXPECT_EQ((UINT)rc.Width() + 4, measure.itemWidth);
}

// Texts are kept by command, not by menu, so converting the second menu also changes what the
// first one reports. A menu has to be converted again before it is shown if another one shares its
// commands.
TEST(MenuXPTest, ItemsOfTheSameCommandShareTheTextOfTheMenuConvertedLast)
{
    HostWindow window;
    TestPopup file({{32774, "&Backup\tCtrl+B"}});
    TestPopup context({{32774, "&Backup All\tCtrl+B"}});
    CMenuXP::SetOwnerDraw(&window.host, file.menu.m_hMenu, TRUE, FALSE);
    CMenuXP::SetOwnerDraw(&window.host, context.menu.m_hMenu, TRUE, FALSE);
    CString strText;
    CMenuXPItem(file.menu.m_hMenu, 0, TRUE).GetText(strText);
    EXPECT_EQ("&Backup All", strText.str());
    EXPECT_EQ(7, CMenuXP::GetCommandImage(32777));
    EXPECT_EQ(-1, CMenuXP::GetCommandImage(40000));
    // Image 0 is a valid image, which is why an unknown command gives -1 and not 0.
    EXPECT_EQ(0, CMenuXPItem(file.menu.m_hMenu, 0, TRUE).GetImage());
}

TEST(MenuXPTest, ASubmenuTakesItsImageByItsText)
{
    HostWindow window;
    CMenu popup;
    popup.CreatePopupMenu();
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendItem(MF_STRING, 32771, "Fol&der...");
    // The submenu is given to the popup, so its handle must leave the CMenu first.
    HMENU hSub = sub.Detach();
    popup.AppendItem(MF_POPUP, (UINT_PTR)hSub, "&Add to Backup");
    CMenuXP::SetOwnerDraw(&window.host, popup.m_hMenu, TRUE, FALSE);
    CMenuXPItem item(popup.m_hMenu, 0, TRUE);
    EXPECT_EQ(11, item.GetImage());
    CString strText;
    item.GetText(strText);
    EXPECT_EQ("&Add to Backup", strText.str());
}

// A match gives the item's position with MNC_EXECUTE in the high word. That makes even position 0
// differ from the plain 0 that means no match. In "Save && &Quit" the doubled ampersand is passed
// over as a pair, and the single one before Q counts.
TEST(MenuXPTest, MnemonicsFindTheItemWhoseAmpersandPrecedesTheCharacter)
{
    HostWindow window;
    TestPopup popup({{32774, "&Backup\tCtrl+B"},
                     {32771, "Fol&der..."},
                     {33000, "Save && &Quit"},
                     {33001, "Tom&&Berry"},
                     {33002, "x"}});
    CMenuXP::SetOwnerDraw(&window.host, popup.menu.m_hMenu, TRUE, FALSE);
    struct MnemonicCase
    {
        // The character as typed; upper and lower case find the same item.
        UINT nChar;
        UINT nFlags;
        LRESULT nExpected;
    };
    // clang-format off
    const MnemonicCase cases[] = {
        {'d', MF_POPUP, MAKELRESULT(1, MNC_EXECUTE)},
        {'D', 0, MAKELRESULT(1, MNC_EXECUTE)},
        {'b', MF_POPUP, MAKELRESULT(0, MNC_EXECUTE)},
        {'q', MF_POPUP, MAKELRESULT(2, MNC_EXECUTE)},
        {'x', MF_POPUP, 0},                          // no ampersand
        {'z', MF_POPUP, 0},
        {'d', MF_POPUP | MF_SYSMENU, 0},             // the system menu is the system's
        {'d', MF_SYSMENU, 0},
    };
    // clang-format on
    for (const MnemonicCase& c : cases)
        EXPECT_EQ(c.nExpected, CMenuXP::FindMnemonic(popup.menu.m_hMenu, c.nChar, c.nFlags)) << (char)c.nChar;
    // "Tom&&Berry": the doubled ampersand before B never matches, though "&Backup" does first.
    TestPopup doubled({{33001, "Tom&&Berry"}});
    // Searched on its own, since in the popup above 'b' would already be answered by "&Backup".
    CMenuXP::SetOwnerDraw(&window.host, doubled.menu.m_hMenu, TRUE, FALSE);
    EXPECT_EQ(0, CMenuXP::FindMnemonic(doubled.menu.m_hMenu, 'b', MF_POPUP));
    EXPECT_TRUE(CMenuXP::IsOwnerDrawMenu(doubled.menu.m_hMenu));
    TestPopup plain({{33001, "&Plain"}});
    EXPECT_FALSE(CMenuXP::IsOwnerDrawMenu(plain.menu.m_hMenu));
}

// Draws seven rows from six items into one canvas and then checks them row by row. The first item
// appears twice, plain and selected, so from row 1 on a row's number is one more than its item's
// position.
TEST(MenuXPTest, PopupItemsAreDrawnWithGutterHighlightChecksAndImages)
{
    HostWindow window;
    TestPopup popup({{32777, "R&efresh\tF5"},
                     {0, nullptr},
                     {33000, "&Plain check"},
                     {33001, "Radio &A"},
                     {32775, "S&top\tEscape"},
                     {32774, "&Backup\tCtrl+B"}});
    popup.menu.CheckMenuItem(33000, MF_CHECKED);
    // A range of a single item: it gets the radio type and the mark together.
    popup.menu.CheckMenuRadioItem(33001, 33001, 33001, MF_BYCOMMAND);
    popup.menu.EnableMenuItem(32775, MF_GRAYED);
    popup.menu.CheckMenuItem(32774, MF_CHECKED);
    CMenuXP::SetOwnerDraw(&window.host, popup.menu.m_hMenu, TRUE, FALSE);
    // The height comes from the packed data, so the rows are as high as the real menu would make
    // them.
    const int h = (int)(popup.Data(0) & 0xFF);
    const int nWidth = 220;
    struct DrawCase
    {
        int nPos;
        UINT nCommand;
        UINT nState;
    };
    // The checked items are drawn with no check flag in nState, so the drawing has to read the
    // mark from the menu itself.
    const DrawCase cases[] = {{0, 32777, 0}, {0, 32777, ODS_SELECTED},
                              {1, 0, 0},     {2, 33000, 0},
                              {3, 33001, 0}, {4, 32775, ODS_SELECTED | ODS_GRAYED},
                              {5, 32774, 0}};
    const int nRows = (int)(sizeof(cases) / sizeof(cases[0]));
    CPaintCanvas canvas(nWidth, nRows * h);
    for (int i = 0; i < nRows; ++i)
        DrawMenuItem(canvas, popup.menu.m_hMenu, cases[i].nCommand, cases[i].nState, window.host.m_hWnd,
                     popup.Data(cases[i].nPos), CRect(0, i * h, nWidth, (i + 1) * h));
    canvas.SavePng("menu_popup_items");

    const COLORREF crFace = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF crBack = AdjustColorHLS(crFace, 75, 0);
    const COLORREF crHighlightFill = AdjustColorHLS(0x0094E6FB, 40, 0);
    const COLORREF crHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // Row 0: plain item: gutter, then the light background; its image sits in the gutter.
    EXPECT_EQ(crBack, canvas.Pixel(nWidth - 3, h / 2));
    // The gutter is 23 pixels wide, so x 25 is already on the light background.
    EXPECT_EQ(crBack, canvas.Pixel(25, 1));
    // A bare gutter drawn by the current painter serves as the reference, so the check holds
    // whichever painter is chosen.
    CPaintCanvas gutter(30, h);
    CRect rcGutter(0, 0, 23, h);
    GetThemePainter()->FillGutterGradient(gutter.DC(), &rcGutter);
    EXPECT_EQ(gutter.Pixel(1, 1), canvas.Pixel(1, 1));
    int nImagePixels = 0;
    // Looks at the 16 by 16 square at (3, 2) and counts the pixels that are neither bare gutter
    // nor background. More than 16 of the 256 must differ.
    for (int x = 3; x < 19; ++x)
        for (int y = 2; y < 18; ++y)
            if (canvas.Pixel(x, y) != gutter.Pixel(x, y) && canvas.Pixel(x, y) != crBack)
                ++nImagePixels;
    EXPECT_GT(nImagePixels, 16) << "no image drawn in the gutter";
    // Row 1: selected: framed in the highlight colour and filled with the light yellow.
    EXPECT_EQ(crHighlight, canvas.Pixel(0, h));
    EXPECT_EQ(crHighlight, canvas.Pixel(nWidth - 1, 2 * h - 1));
    EXPECT_EQ(crHighlightFill, canvas.Pixel(nWidth - 5, h + h / 2));
    // Row 2: the separator line from x 31.
    const int yMid = 2 * h + h / 2;
    // The separator is drawn here in a row of full height, and the line must sit in the middle of
    // it: with h 20 that is y 50.
    EXPECT_EQ(AdjustColorHLS(GetThemeFaceColor(), -18, 0), canvas.Pixel(40, (2 * h + 3 * h) / 2));
    EXPECT_NE(AdjustColorHLS(GetThemeFaceColor(), -18, 0), canvas.Pixel(28, yMid));
    // Row 3 (plain check): a box in the highlight colour with the check mark in the text colour.
    const int y3 = 3 * h;
    const COLORREF crBox = AdjustColorHLS(crHighlight, 70, -57);
    EXPECT_EQ(crHighlight, canvas.Pixel(1, y3 + 1));
    EXPECT_EQ(crBox, canvas.Pixel(3, y3 + 2));
    EXPECT_GT(canvas.CountColor(CRect(5, y3 + 3, 20, y3 + h - 1), ::GetSysColor(COLOR_MENUTEXT)), 3);
    // Row 4 (radio): a dot in the text colour in the middle of the mark box.
    const int y4 = 4 * h;
    EXPECT_EQ(::GetSysColor(COLOR_MENUTEXT), canvas.Pixel(12, y4 + h / 2));
    // Row 5: a disabled item is never drawn selected; its text is grey.
    const int y5 = 5 * h;
    EXPECT_EQ(crBack, canvas.Pixel(nWidth - 3, y5 + h / 2));
    // The item is passed as selected and grayed together, so not one highlight pixel may remain.
    EXPECT_EQ(0, canvas.CountColor(CRect(0, y5, nWidth, y5 + h), crHighlight));
    EXPECT_GT(canvas.CountColor(CRect(31, y5, nWidth, y5 + h), ::GetSysColor(COLOR_GRAYTEXT)), 5);
    // Row 6: checked with an image: the image on the box, no check mark.
    const int y6 = 6 * h;
    EXPECT_EQ(crHighlight, canvas.Pixel(1, y6 + 1));
    // Relies on the test image having no pixel in the menu text colour; any such pixel here would
    // come from a check mark.
    EXPECT_EQ(0, canvas.CountColor(CRect(5, y6 + 3, 20, y6 + h - 1), ::GetSysColor(COLOR_MENUTEXT)));
    // Accelerators end 12 pixels in from the right edge.
    int nRightmostText = 0;
    // Columns are scanned from left to right, so the last hit is the rightmost text pixel. With a
    // width of 220 it must lie from 205 to 208; the slack allows for blank space at the edge of
    // the last letter.
    for (int x = 0; x < nWidth; ++x)
        for (int y = 0; y < h; ++y)
            if (canvas.Pixel(x, y) == ::GetSysColor(COLOR_MENUTEXT))
                nRightmostText = x;
    EXPECT_LE(nRightmostText, nWidth - 12);
    EXPECT_GE(nRightmostText, nWidth - 12 - 3);
}

TEST(MenuXPTest, TheMnemonicIsUnderlinedAndTheAmpersandNotShown)
{
    HostWindow window;
    TestPopup popup({{33000, "&Wide"}, {33001, "Wide"}});
    CMenuXP::SetOwnerDraw(&window.host, popup.menu.m_hMenu, TRUE, FALSE);
    const int h = (int)(popup.Data(0) & 0xFF);
    CPaintCanvas canvas(120, 2 * h);
    DrawMenuItem(canvas, popup.menu.m_hMenu, 33000, 0, window.host.m_hWnd, popup.Data(0), CRect(0, 0, 120, h));
    DrawMenuItem(canvas, popup.menu.m_hMenu, 33001, 0, window.host.m_hWnd, popup.Data(1), CRect(0, h, 120, 2 * h));
    canvas.SavePng("menu_mnemonic");
    const COLORREF crText = ::GetSysColor(COLOR_MENUTEXT);
    std::vector<int> rowsWithDifference;
    // Compares the amount of text ink line by line between the item with a mnemonic and the one
    // without. An ampersand drawn as a character would add ink on more than two lines.
    for (int y = 0; y < h; ++y)
    {
        const int nWith = canvas.CountColor(CRect(31, y, 120, y + 1), crText);
        const int nWithout = canvas.CountColor(CRect(31, h + y, 120, h + y + 1), crText);
        if (nWith != nWithout)
            rowsWithDifference.push_back(y);
    }
    ASSERT_FALSE(rowsWithDifference.empty()) << "the underline";
    EXPECT_LE(rowsWithDifference.size(), 2u) << "only the underline differs: the text starts at the same place";
}

TEST(MenuXPTest, MenuBarItemsArePushedHotOrFlat)
{
    HostWindow window;
    CMenu bar;
    bar.CreateMenu();
    bar.AppendItem(MF_STRING, 33000, "&File");
    bar.AppendItem(MF_STRING, 33001, "&View");
    bar.AppendItem(MF_STRING | MF_GRAYED, 33002, "&Help");
    CMenuXP::SetOwnerDraw(&window.host, bar.m_hMenu, TRUE, TRUE);
    const int w = 60, h = 20;
    // Black is none of the expected fills, so an item that did not paint its background would
    // show.
    CPaintCanvas canvas(3 * w, h, RGB(0, 0, 0));
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    ::GetMenuItemInfoA(bar.m_hMenu, 0, TRUE, &info);
    ::SetRectEmpty(&CMenuXP::PushedItemRect());
    // PushedItemRect is shared state and was emptied just before, so the values read further down
    // come from this drawing.
    DrawMenuItem(canvas, bar.m_hMenu, 33000, ODS_SELECTED, window.host.m_hWnd, info.dwItemData, CRect(0, 0, w, h));
    DrawMenuItem(canvas, bar.m_hMenu, 33001, ODS_HOTLIGHT, window.host.m_hWnd, info.dwItemData, CRect(w, 0, 2 * w, h));
    DrawMenuItem(canvas, bar.m_hMenu, 33002, ODS_SELECTED, window.host.m_hWnd, info.dwItemData,
                 CRect(2 * w, 0, 3 * w, h));
    canvas.SavePng("menu_bar_items");
    // Pushed: framed in the dark shadow without the 4-pixel strip, which is shaded.
    const COLORREF crDark = ::GetSysColor(COLOR_3DDKSHADOW);
    // Of the 60 pixels the frame takes 0 to 55, which leaves a 4-pixel strip from 56 to 59 at the
    // right.
    EXPECT_EQ(crDark, canvas.Pixel(0, 0));
    EXPECT_EQ(crDark, canvas.Pixel(w - 5, h - 1));
    EXPECT_EQ(GetThemeFaceColor(), canvas.Pixel(w - 1, 1)) << "the strip's top rows are not shaded";
    // The shade index falls from 3 next to the frame to 0 at the outer edge of the strip.
    EXPECT_EQ(CMenuXP::ShadeColor(GetThemeFaceColor(), 3), canvas.Pixel(w - 4, h - 2));
    EXPECT_EQ(CMenuXP::ShadeColor(GetThemeFaceColor(), 0), canvas.Pixel(w - 1, h - 2));
    // The pushed rectangle is kept in screen coordinates of the owner.
    CPoint ptOrigin(0, 0);
    // The item was drawn at the origin, so its left edge in screen coordinates is the owner's
    // client origin. The right edge leaves out the strip.
    window.host.ClientToScreen(&ptOrigin);
    EXPECT_EQ(ptOrigin.x, CMenuXP::PushedItemRect().left);
    EXPECT_EQ(ptOrigin.x + w - 4, CMenuXP::PushedItemRect().right);
    // Hot: framed in the highlight colour, the inside from the hot gradient.
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), canvas.Pixel(w, 0));
    // The reference has the size of the inside of the frame, 54 by 18. Its pixel (3, 1) matches (w
    // + 4, 2) on the canvas, because the inside starts one pixel in from the frame.
    CPaintCanvas hot(w - 6, h - 2);
    CRect rcHot(0, 0, w - 6, h - 2);
    DrawHotGradient(hot.DC(), &rcHot);
    EXPECT_EQ(hot.Pixel(3, 1), canvas.Pixel(w + 4, 2));
    // The strip beside a hot item stays in the flat face colour; only a pushed item is shaded
    // there.
    EXPECT_EQ(GetThemeFaceColor(), canvas.Pixel(2 * w - 2, h / 2));
    // A disabled menu-bar item is never drawn pushed.
    EXPECT_EQ(GetThemeFaceColor(), canvas.Pixel(2 * w, 0));
}

TEST(MenuXPTest, TheShadowDarkensTwoBandsAndSoftensTheirEnds)
{
    const int W = 40, H = 40;
    // Source and target start in the same grey, so a 200 in the target means that the spot was not
    // darkened.
    CPaintCanvas source(W, H, RGB(200, 200, 200));
    CPaintCanvas target(W, H, RGB(200, 200, 200));
    CMenuXP::DrawShadow(source.DC(), target.DC(), CRect(0, 0, W, H));
    target.SavePng("menu_shadow");
    struct ShadeCase
    {
        // The bands are the last 4 columns and the last 4 rows, here 36 to 39. The shade grows
        // lighter towards the outside, from 156 to 186, and each band starts a few pixels in from
        // the corner.
        int x, y;
        int nGrey;
    };
    // clang-format off
    const ShadeCase cases[] = {
        {W - 1, 5, 200}, {W - 1, 6, 186}, {W - 1, 37, 186}, {W - 1, 38, 200},   // outermost column
        {W - 4, 4, 186}, {W - 4, 5, 176}, {W - 4, 6, 166}, {W - 4, 9, 156},      // innermost column
        {W - 4, 35, 156}, {W - 4, 3, 200},
        {14, H - 1, 186}, {14, H - 4, 156}, {14, H - 5, 200},                    // bottom band
        {4, H - 3, 186}, {4, H - 1, 200},                                        // its soft start
        {20, 20, 200},                                                           // the menu body
    };
    // clang-format on
    for (const ShadeCase& c : cases)
        EXPECT_EQ(RGB(c.nGrey, c.nGrey, c.nGrey), target.Pixel(c.x, c.y)) << c.x << "," << c.y;
}

// Installing is counted, and the count must not fall below zero: after two installs and four
// uninstalls it would stand at -2, and the next install would not set the hook again.
TEST(MenuXPTest, UninstallingMoreOftenThanInstallingDoesNothing)
{
    HHOOK hFirst = CMenuXP::InstallHook();
    EXPECT_NE(nullptr, hFirst);
    EXPECT_EQ(hFirst, CMenuXP::InstallHook()) << "a second install only counts";
    for (int i = 0; i < 4; ++i)
        CMenuXP::UninstallHook();
    EXPECT_NE(nullptr, CMenuXP::InstallHook());
    // Takes back the last install so that the following tests start without the hook.
    CMenuXP::UninstallHook();
}

namespace
{
// Searches only the windows of this thread, so a menu open in another program is not mistaken for
// the test's own. Returns null when no popup is visible.
HWND FindVisiblePopupMenu()
{
    HWND hPopup = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            // Longer class names are cut to 15 characters, which still cannot equal "#32768".
            char szClass[16] = {};
            ::GetClassNameA(hWnd, szClass, sizeof(szClass));
            if (lstrcmpA(szClass, "#32768") == 0 && ::IsWindowVisible(hWnd))
            {
                *(HWND*)lParam = hWnd;
                // Stops at the first match. The lambda captures nothing, as a Windows callback
                // requires, so the result travels through lParam.
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&hPopup);
    return hPopup;
}

// What a popup looked like while it was open.
struct SeenPopup
{
    // Useful only for telling whether a popup was found: the window is gone by the time the caller
    // gets this. Everything else is copied while the menu is open.
    HWND hWnd = nullptr;
    bool bTakenOver = false;
    bool bItemsOwnerDrawn = false;
    CRect rcWindow;
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;

    COLORREF Pixel(int x, int y) const
    {
        // The pixels are stored row by row. Coordinates are not checked, so callers must first
        // make sure that the capture is large enough.
        const DWORD px = pixels[y * nWidth + x];
        // The capture has red in bits 16 to 23 while COLORREF has it in the lowest byte, so
        // 0x00FF8000 becomes RGB(255, 128, 0).
        return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    }
};

// Opens the popup with TrackPopupMenu and looks at it from a timer inside the menu's loop.
SeenPopup ShowPopup(CMenuHost& timerWindow, HWND hOwner, HMENU hPopup, POINT pt, const char* pszScreenshot)
{
    SeenPopup seen;
    // Runs inside TrackPopupMenu's own message loop. It always ends the menu, even when no popup
    // was found, since otherwise TrackPopupMenu would not return and the test would hang.
    timerWindow.m_onTimer = [&]() {
        seen.hWnd = FindVisiblePopupMenu();
        if (seen.hWnd != nullptr)
        {
            ::RedrawWindow(seen.hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            // The hook keeps the popup's former window procedure in this property, so its presence
            // shows that the popup was taken over.
            seen.bTakenOver = ::GetPropA(seen.hWnd, CMenuXP::PROP_OLDPROC) != nullptr;
            ::GetWindowRect(seen.hWnd, &seen.rcWindow);
            HMENU hShown = (HMENU)::SendMessageA(seen.hWnd, MN_GETHMENU, 0, 0);
            seen.bItemsOwnerDrawn = CMenuXP::IsOwnerDrawMenu(hShown);
            CWindowDriver::Capture(seen.hWnd, seen.nWidth, seen.nHeight, seen.pixels);
            CWindowDriver::SaveScreenshot(seen.hWnd, pszScreenshot);
        }
        ::EndMenu();
    };
    // Has to be set before TrackPopupMenu, which returns only when the menu is closed. The timer
    // belongs to timerWindow, so the menu's owner may be another window.
    timerWindow.SetTimer(1, 300);
    ::TrackPopupMenu(hPopup, TPM_LEFTALIGN, pt.x, pt.y, 0, hOwner, nullptr);
    // The callback refers to local variables of this function and must not outlive it.
    timerWindow.m_onTimer = nullptr;
    return seen;
}
}   // namespace

TEST(MenuXPTest, APopupOfTheForegroundWindowWithTheLookIsTakenOverAndFramed)
{
    HostWindow window;
    CMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(IDR_TEST_FRAME_MENU));
    const SeenPopup seen =
        ShowPopup(window.host, window.host.m_hWnd, menu.GetSubMenu(0)->m_hMenu, CPoint(150, 150), "menu_popup_framed");
    ASSERT_NE(nullptr, seen.hWnd);
    EXPECT_TRUE(seen.bTakenOver);
    EXPECT_TRUE(seen.bItemsOwnerDrawn);
    ASSERT_GT(seen.nWidth, 30);
    // Below version 8 the popup has a hand-drawn shadow in its last 4 columns and rows, so the
    // border lies further in: for a width of 200 at x 195 instead of 199.
    const bool bShadow = GetWindowsVersion() < 8;
    const int nRight = seen.nWidth - 1 - (bShadow ? 4 : 0);
    const int nBottom = seen.nHeight - 1 - (bShadow ? 4 : 0);
    const COLORREF crBorder = GetThemeBorderColor();
    const COLORREF crInner = AdjustColorHLS(GetThemeFaceColor(), 75, 0);
    EXPECT_EQ(crBorder, seen.Pixel(0, seen.nHeight / 2));
    EXPECT_EQ(crBorder, seen.Pixel(nRight, seen.nHeight / 2));
    EXPECT_EQ(crBorder, seen.Pixel(seen.nWidth / 2, nBottom));
    EXPECT_EQ(crInner, seen.Pixel(seen.nWidth / 2, 1));
    EXPECT_EQ(crInner, seen.Pixel(seen.nWidth / 2, 2));
    // The popup moved up one pixel to overlap the menu bar.
    EXPECT_EQ(149, seen.rcWindow.top);
    EXPECT_FALSE(CMenuXP::IsPopupOpen()) << "the state went with the window";
}

// Two windows decide two things: the foreground window, which has the look, whether the popup is
// framed, and the owner, which has not, whether its items are converted.
TEST(MenuXPTest, AContextMenuOfAnOwnerWithoutTheLookIsFramedButKeepsSystemItems)
{
    HostWindow window;
    CMenuHost plainOwner;
    plainOwner.CreateEx(0, nullptr, "Plain owner", WS_POPUP | WS_VISIBLE, 620, 100, 100, 100, nullptr, nullptr);
    // Creating a visible window can activate it, so the window with the look is brought back to
    // the front before the popup opens.
    window.host.SetForegroundWindow();
    CMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(IDR_TEST_CONTEXT_MENU));
    // The timer runs on the window with the look, while the menu's messages go to the plain owner.
    const SeenPopup seen = ShowPopup(window.host, plainOwner.m_hWnd, menu.GetSubMenu(0)->m_hMenu, CPoint(300, 120),
                                     "menu_popup_plain_owner");
    ASSERT_NE(nullptr, seen.hWnd);
    EXPECT_TRUE(seen.bTakenOver);
    EXPECT_FALSE(seen.bItemsOwnerDrawn);
    plainOwner.DestroyWindow();
}

TEST(MenuXPTest, APopupWhileTheForegroundWindowHasNoLookStaysTheSystems)
{
    // The hook is installed here too, so it is the missing look of the foreground window that
    // keeps it away from the popup.
    HostWindow window(false);
    CMenu menu;
    ASSERT_TRUE(menu.LoadFromResource(IDR_TEST_CONTEXT_MENU));
    const SeenPopup seen =
        ShowPopup(window.host, window.host.m_hWnd, menu.GetSubMenu(0)->m_hMenu, CPoint(300, 120), "menu_popup_system");
    ASSERT_NE(nullptr, seen.hWnd);
    EXPECT_FALSE(seen.bTakenOver);
    EXPECT_FALSE(seen.bItemsOwnerDrawn);
}
