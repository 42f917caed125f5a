// The check list: its markup, rows drawn from it with icons, links and check boxes, group-header
// rows that the mouse and keys step over, and names from outside that stay plain text.

#include "gui/controls/CheckListCtrl.h"
#include "gui/controls/ThemeManager.h"

#include "PaintCanvas.h"
#include "support/SolidIcon.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Writes the runs as "[kind value<argument> text]" with nothing between them, so one string
// comparison checks their number, order and fields. For "x&font1y" it gives "[1 0<0> x][1 1<0>
// y]". The text of each run is copied into the result, which therefore does not depend on the
// parsed source staying alive.
std::string Describe(const std::vector<MarkupRun>& runs)
{
    std::string strText;
    for (const MarkupRun& run : runs)
        strText += "[" + std::to_string(run.nKind) + " " + std::to_string(run.nValue) + "<" +
                   std::to_string(run.nArgument) + "> " + std::string(run.strText) + "]";
    return strText;
}

TEST(CheckListCtrlTest, MarkupIsCutIntoRunsAtItsTags)
{
    // Text before the first tag forms a run even when it is empty, so a string that opens with a
    // tag starts with "[1 0<0> ]". A tag without digits counts as value 0: "&fontb" opens a run
    // with value 0 and keeps the "b" as text.
    const struct
    {
        std::string strText;
        std::string strRuns;
    } cases[] = {
        {"Monday", "[1 0<0> Monday]"},
        {"x&font1y", "[1 0<0> x][1 1<0> y]"},
        {"&image7<0>Documents", "[1 0<0> ][3 7<0> Documents]"},
        {"Click &link0<3>here now", "[1 0<0> Click ][2 0<3> here now]"},
        {"a&font<2", "[1 0<0> a]"},   // "<" without ">": dropped
        {"&fontb", "[1 0<0> ][1 0<0> b]"},
        {"&Image1 &LINK", "[1 0<0> &Image1 &LINK]"},   // tags are case-sensitive
        {"R&D", "[1 0<0> R&D]"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.strRuns, Describe(ParseMarkup(test.strText.c_str()))) << test.strText;
}

TEST(CheckListCtrlTest, ANameFromOutsideStaysOnePlainRun)
{
    // Each name must end up whole in a single run of kind 4, behind the empty leading run and the
    // run for image 4. A \x01 inside the name is left out of the result, and an empty name still
    // gets its own run of kind 4.
    const struct
    {
        const char* pszName;
        std::string strRuns;
    } cases[] = {
        {"R&D", "[1 0<0> ][3 4<0> ][4 0<0> R&D]"},
        {"evil &link0<7>click", "[1 0<0> ][3 4<0> ][4 0<0> evil &link0<7>click]"},
        {"&font9<1>&image3x", "[1 0<0> ][3 4<0> ][4 0<0> &font9<1>&image3x]"},
        {"a\x01&link0<2>b", "[1 0<0> ][3 4<0> ][4 0<0> a&link0<2>b]"},
        {"", "[1 0<0> ][3 4<0> ][4 0<0> ]"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.strRuns, Describe(ParseMarkup(MakeImageItemText(4, test.pszName)))) << test.pszName;
}

class CCheckListHost : public CWnd
{
public:
    // One entry for each WM_CHECKLIST_LINK in order of arrival: the link's id first, then the id
    // of the list that reported it.
    std::vector<std::pair<WPARAM, LPARAM>> m_links;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnLink(WPARAM wParam, LPARAM lParam)
    {
        m_links.push_back({wParam, lParam});
        return 0;
    }
};

BEGIN_MESSAGE_MAP(CCheckListHost, CWnd)
ON_MESSAGE(WM_CHECKLIST_LINK, OnLink)
END_MESSAGE_MAP()

const char* const kHostileName = "R&D &link0<9>report";

// Holds a list with six fixed rows: headers at 0 and 5, a row with an icon at 1, a link with id 3
// at 2, a link with id 0 at 3 and the hostile name at 4. The tests address rows by these numbers,
// so a row added in between shifts their expectations.
struct CheckListWindow
{
    CCheckListHost host;
    CCheckListCtrl list;
    CImageList images;

    explicit CheckListWindow(bool bVisible = false)
    {
        host.CreateEx(0, nullptr, "Check list", WS_POPUP | (bVisible ? WS_VISIBLE : 0), 30, 30, 320, 200, nullptr,
                      nullptr);
        // Owner drawing with LVS_OWNERDRAWFIXED works only in report view, so the two styles
        // belong together. 1200 is the control id that the link test expects back as the message's
        // second parameter.
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SINGLESEL,
                    CRect(0, 0, 320, 200), &host, 1200);
        // TextWidth measures with the same stock font; with another font here the expected link
        // and name positions would no longer match the drawing.
        list.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_UNDERLINEHOT);
        list.InsertColumn(0, "", LVCFMT_LEFT, 300);
        images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
        HICON hIcon = MakeSolidIcon(0xFF00A000);
        // The image list keeps its own copy of the picture, so the icon can be destroyed straight
        // after. It becomes image 0, the index that the rows made with MakeImageItemText(0, ...)
        // use.
        images.Add(hIcon);
        ::DestroyIcon(hIcon);
        list.SetImageList(&images, LVSIL_SMALL);
        // The item data tells a group header from an ordinary row; ordinary rows carry their own
        // row number.
        Add("Restore these items", CHECKLIST_GROUP_HEADER);
        Add(MakeImageItemText(0, "Documents"), 1);
        Add("Open &link0<3>details", 2);
        Add("Nothing &link0<0>here", 3);
        Add(MakeImageItemText(0, kHostileName), 4);
        Add("Last group &link0<5>x", CHECKLIST_GROUP_HEADER);
    }
    ~CheckListWindow()
    {
        // A list view without LVS_SHAREIMAGELISTS destroys its image list along with itself.
        // Detaching it before the windows go leaves images as the only owner of the handle.
        list.SetImageList((HIMAGELIST) nullptr, LVSIL_SMALL);
        host.DestroyWindow();
    }
    void Add(const char* pszText, DWORD_PTR nData)
    {
        // Inserting at the current count appends the row, so rows are numbered in the order of the
        // calls.
        const int nItem = list.InsertItem(list.GetItemCount(), pszText);
        list.SetItemData(nItem, nData);
    }

    // Fills in what the system would pass along with WM_DRAWITEM and calls DrawItem directly, so
    // that the row lands on a canvas whose pixels can be read. The row's rectangle stays in client
    // coordinates, so canvas pixels, link rectangles and mouse points share one coordinate system.
    void DrawRow(CDC* pDC, int nItem)
    {
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_LISTVIEW;
        draw.itemID = nItem;
        draw.itemAction = ODA_DRAWENTIRE;
        // Only the selection is passed on; ODS_FOCUS is never set, so a selected row is drawn as
        // in a list without the focus.
        draw.itemState = (list.GetItemState(nItem, LVIS_SELECTED) & LVIS_SELECTED) ? ODS_SELECTED : 0;
        draw.hwndItem = list.m_hWnd;
        draw.hDC = pDC->m_hDC;
        list.GetItemRect(nItem, &draw.rcItem, LVIR_BOUNDS);
        list.DrawItem(&draw);
    }
    void Render(CPaintCanvas& canvas)
    {
        // Rows are drawn from the top down, and the tests rely on that order: the first link
        // belongs to row 2 and the second to row 3.
        for (int i = 0; i < list.GetItemCount(); ++i)
            DrawRow(canvas.DC(), i);
    }
    CRect Row(int nItem) const
    {
        CRect rc;
        list.GetItemRect(nItem, &rc, LVIR_BOUNDS);
        return rc;
    }
    // The label begins to the right of the small image, which is why the tests take 16 pixels off
    // its left edge to find where a row's content starts.
    CRect Label(int nItem) const
    {
        CRect rc;
        list.GetSubItemRect(nItem, 0, LVIR_LABEL, &rc);
        return rc;
    }
    int TextWidth(const char* pszText, UINT nFormat = 0) const
    {
        CClientDC dc(list.m_hWnd);
        // A fresh device context has the system font selected, so the list's font has to be
        // selected before measuring.
        CGdiSelection font(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
        CRect rc(0, 0, 0, 0);
        // DT_CALCRECT only sizes the rectangle and draws nothing. Without DT_NOPREFIX in nFormat
        // an ampersand counts as a prefix mark and adds no width of its own, so names with "&"
        // need that flag.
        dc.DrawString(pszText, (int)strlen(pszText), &rc, DT_SINGLELINE | DT_CALCRECT | nFormat);
        return rc.Width();
    }
    // The right-most pixel of the row that is neither the background nor the check box.
    static int InkRight(const CPaintCanvas& canvas, const CRect& rcRow, int xFrom)
    {
        // Stays -1 when no pixel differs from the window colour, which then fails the caller's
        // lower bound.
        int nRight = -1;
        for (int y = rcRow.top; y < rcRow.bottom; ++y)
            for (int x = xFrom; x < rcRow.right && x < canvas.Width(); ++x)
                if (canvas.Pixel(x, y) != ::GetSysColor(COLOR_WINDOW))
                    nRight = std::max(nRight, x);
        return nRight;
    }
    // The message is sent, not posted, and the tests look at m_links without pumping, so the link
    // has to reach the host before this returns.
    void DoubleClick(CPoint point) { list.SendMsg(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y)); }
    void Click(CPoint point)
    {
        // The list follows a press until the button comes up: the release waits in the queue.
        list.PostMsg(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        list.SendMsg(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        MSG msg;
        // Empties the queue, so that a release the list did not take itself cannot spill over into
        // the next click.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
};

TEST(CheckListCtrlTest, RowsShowIconsLinksAndCheckBoxesAndGroupHeadersAsCaptions)
{
    CheckListWindow window;
    window.list.SetCheck(1, TRUE);
    window.list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    CPaintCanvas canvas(320, 200);
    window.Render(canvas);
    canvas.SavePng("checklist-rows");
    // Selected without the focus: a grey that stands out from the window colour.
    EXPECT_EQ(GetInactiveSelectionColor(), canvas.Pixel(290, window.Row(3).CenterPoint().y));

    // The icon of row 1: 16 px left of the label, 2 px in, 2 px further for the check boxes.
    const CRect rcLabel = window.Label(1);
    const int xIcon = rcLabel.left - 16 + 2 + 2;
    const CRect rcRow = window.Row(1);
    // Samples the middle of the 16-pixel icon; 0xFF00A000 is opaque green, which reads back as
    // RGB(0, 0xA0, 0).
    EXPECT_EQ(RGB(0, 0xA0, 0), canvas.Pixel(xIcon + 8, (rcRow.top + rcRow.bottom) / 2));
    // A check box in each ordinary row, none in a group header.
    EXPECT_GT(canvas.CountOther(CRect(rcRow.left + 4, rcRow.top, rcRow.left + 12, rcRow.bottom),
                                {::GetSysColor(COLOR_WINDOW)}),
              0);
    const CRect rcGroup = window.Row(0);
    EXPECT_EQ(0, canvas.CountOther(CRect(rcGroup.left + 1, rcGroup.top, rcGroup.left + 3, rcGroup.bottom - 2),
                                   {::GetSysColor(COLOR_WINDOW)}));

    // The link "details" of row 2 lies where it was drawn, after "Open ". A row without an image
    // starts its text clear of the check box, which is as high as the row but 3 pixels.
    const std::vector<CCheckListCtrl::LinkRect>& links = window.list.GetLinks();
    // Only rows 2 and 3 supply links. The tag in the header at row 5 and the one inside the
    // hostile name must not add to the count.
    ASSERT_EQ(2u, links.size());
    const CRect rcRow2 = window.Row(2);
    // The text starts at whichever is further right, the usual content position or the end of the
    // check box plus a gap. For a row at left 0 and 17 pixels high, the second value is 0 + 4 + 17
    // - 3 + 4 = 22, so the first one wins once the label starts beyond 36.
    const int xText = std::max(window.Label(2).left + 2 - 16, rcRow2.left + 4 + rcRow2.Height() - 3 + 4);
    EXPECT_EQ(2, links[0].nItem);
    EXPECT_EQ(3, links[0].nLinkId);
    EXPECT_EQ(xText + window.TextWidth("Open "), links[0].rect.left);
    EXPECT_EQ(xText + window.TextWidth("Open details"), links[0].rect.right);
    EXPECT_EQ(3, links[1].nItem);
    EXPECT_EQ(0, links[1].nLinkId);

    // Drawn again and again, a row keeps one set of links.
    for (int i = 0; i < 5; ++i)
        window.DrawRow(canvas.DC(), 2);
    EXPECT_EQ(2u, window.list.GetLinks().size());
}

TEST(CheckListCtrlTest, AHostileNameIsDrawnAsTextAndNeverBecomesALink)
{
    CheckListWindow window;
    CPaintCanvas canvas(320, 200);
    window.Render(canvas);
    canvas.SavePng("checklist-hostile-name");
    for (const CCheckListCtrl::LinkRect& link : window.list.GetLinks())
        EXPECT_NE(4, link.nItem);

    // The whole name is drawn, its ampersands shown: the text reaches as far as the name's
    // width without prefix processing.
    const int xName = window.Label(4).left + 2 - 16 + 20;
    const int nRight = CheckListWindow::InkRight(canvas, window.Row(4), xName);
    const int nWidth = window.TextWidth(kHostileName, DT_NOPREFIX);
    // Ink and measured width can differ slightly at the end, hence the margin. A name cut at its
    // tag, or one with swallowed ampersands, would end further left.
    EXPECT_GE(nRight, xName + nWidth - 10);
    EXPECT_LE(nRight, xName + nWidth + 1);

    const CRect rcRow = window.Row(4);
    // Hits the last letters of "report", the part that would be link text if the name were parsed
    // as markup.
    window.DoubleClick(CPoint(xName + nWidth - 10, (rcRow.top + rcRow.bottom) / 2));
    EXPECT_TRUE(window.host.m_links.empty());
}

TEST(CheckListCtrlTest, ClicksToggleTheBoxOrReportTheLink)
{
    CheckListWindow window;
    CPaintCanvas canvas(320, 200);
    // Link rectangles are collected while rows are drawn, so without this call there would be
    // nothing to click.
    window.Render(canvas);
    // Taken as a copy, because GetLinks returns the list's own collection, which drawing changes.
    const CCheckListCtrl::LinkRect details = window.list.GetLinks()[0];
    const CCheckListCtrl::LinkRect nothing = window.list.GetLinks()[1];
    const int yMiddle = (details.rect.top + details.rect.bottom) / 2;

    window.DoubleClick(CPoint(details.rect.left + 3, yMiddle));
    // Stops the test here if nothing arrived, since the next lines read the first element.
    ASSERT_EQ(1u, window.host.m_links.size());
    EXPECT_EQ(3u, window.host.m_links[0].first);
    EXPECT_EQ(1200, window.host.m_links[0].second);

    // A link with id 0 reports nothing; nor does a click beside a link.
    window.DoubleClick(CPoint(nothing.rect.left + 3, (nothing.rect.top + nothing.rect.bottom) / 2));
    window.DoubleClick(CPoint(details.rect.right + 30, yMiddle));
    EXPECT_EQ(1u, window.host.m_links.size());

    const CRect rcRow = window.Row(1);
    EXPECT_FALSE(window.list.GetCheck(1));
    // 8 pixels in lies within the check box, for which the drawing test looks between 4 and 12
    // pixels.
    window.DoubleClick(CPoint(rcRow.left + 8, (rcRow.top + rcRow.bottom) / 2));
    EXPECT_TRUE(window.list.GetCheck(1));
    // Each click changes the box once, though the list view toggles it on its own too.
    window.Click(CPoint(rcRow.left + 8, (rcRow.top + rcRow.bottom) / 2));
    EXPECT_FALSE(window.list.GetCheck(1));
    window.Click(CPoint(rcRow.left + 8, (rcRow.top + rcRow.bottom) / 2));
    EXPECT_TRUE(window.list.GetCheck(1));
}

TEST(CheckListCtrlTest, TheMouseAndKeysStepOverGroupHeaders)
{
    CheckListWindow window;
    const CRect rcFirst = window.Row(0);
    // 60 pixels in is well clear of the check box area, so the click concerns only the selection.
    window.Click(CPoint(rcFirst.left + 60, rcFirst.top + 3));
    EXPECT_EQ(1, window.list.GetNextItem(-1, LVNI_SELECTED));

    // The last row is a header: clicking it leaves the selection on it.
    const CRect rcLast = window.Row(5);
    window.Click(CPoint(rcLast.left + 60, rcLast.top + 3));
    EXPECT_EQ(5, window.list.GetNextItem(-1, LVNI_SELECTED));

    // Up from the header at row 0 has no row above to go to, so it ends on row 1, just as Down
    // does. Up from the header at row 5 goes to its ordinary neighbour, row 4.
    const struct
    {
        int nFrom;
        UINT nKey;
        int nSelected;
    } keys[] = {{0, VK_DOWN, 1}, {0, VK_UP, 1}, {5, VK_UP, 4}};
    for (const auto& key : keys)
    {
        // Index -1 addresses all rows, which clears what the previous case left. The focus is then
        // set together with the selection, because a list view moves from the focused row when a
        // key is pressed.
        window.list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        window.list.SetItemState(key.nFrom, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        window.list.SendMsg(WM_KEYDOWN, key.nKey, 0);
        EXPECT_TRUE(window.list.GetItemState(key.nSelected, LVIS_SELECTED)) << key.nFrom << " " << key.nKey;
    }
}

TEST(CheckListCtrlTest, TheHandShowsOnlyOverLinksWithAnId)
{
    // The window is shown here because this test works with the real cursor on the screen and
    // takes a screenshot.
    CheckListWindow window(true);
    CPaintCanvas canvas(320, 200);
    window.Render(canvas);
    CWindowDriver::SaveScreenshot(window.host.m_hWnd, "checklist-window");
    const CCheckListCtrl::LinkRect details = window.list.GetLinks()[0];
    const CCheckListCtrl::LinkRect nothing = window.list.GetLinks()[1];
    const struct
    {
        CPoint point;
        bool bHand;
    } cases[] = {
        {CPoint(details.rect.left + 2, (details.rect.top + details.rect.bottom) / 2), true},
        {CPoint(details.rect.right + 40, (details.rect.top + details.rect.bottom) / 2), false},
        {CPoint(nothing.rect.left + 2, (nothing.rect.top + nothing.rect.bottom) / 2), false},   // id 0
    };
    for (const auto& test : cases)
    {
        // ClientToScreen changes the point in place, so a copy is converted and the failure
        // message still shows the client position.
        CPoint ptScreen = test.point;
        window.list.ClientToScreen(&ptScreen);
        ::SetCursorPos(ptScreen.x, ptScreen.y);
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        // WM_SETCURSOR carries a hit-test code and a mouse message but no position, so the real
        // cursor has to be moved first. The arrow set beforehand keeps a hand from the previous
        // case from passing as the result of this one.
        window.list.SendMsg(WM_SETCURSOR, (WPARAM)window.list.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // System cursors are shared, so loading the hand again gives the same handle and comparing
        // handles is enough.
        EXPECT_EQ(test.bHand, ::GetCursor() == ::LoadCursor(nullptr, IDC_HAND)) << test.point.x;
    }
}
}
