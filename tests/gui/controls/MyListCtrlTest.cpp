// The owner-data list: columns fitted to the client width, minimum widths and divider drags,
// sorting through the owner, the header's menu, cut cells and their tooltips at any row, the
// layout in the registry (also damaged), keys, and the drawing of rows and background.

#include "gui/controls/MyListCtrl.h"
#include "gui/controls/ThemeManager.h"

#include "ListTestSupport.h"
#include "model/RegistryValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Drives a list control inside a test owner window and compares its widths, messages, stored
// layout and pixels with worked-out values. The message map brings the list's requests, forwarded
// keys and context menus to the owner, and the tests read them back from m_notes, m_keys and
// m_contextMenus. Most tests build their own ListWindow, act on it through messages or direct
// calls, and then check. Results that travel as posted messages are there only after the queue was
// pumped, so Pump() comes before such checks. The registry tests share one scratch key and clear
// it around each use.
BEGIN_MESSAGE_MAP(CTestListOwner, CWnd)
ON_MESSAGE(WM_LIST_NOTIFY_OWNER, OnListNotify)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownPosted)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuPosted)
END_MESSAGE_MAP()

namespace
{
// Ids count from 1 while header positions count from 0, so {10, 45, 45} gives ids 1 to 3 named C1
// to C3. The widths are percentages of the client width, not pixels.
std::vector<CListColumn> ColumnsWithWidths(const std::vector<int>& widths)
{
    std::vector<CListColumn> columns;
    for (size_t i = 0; i < widths.size(); ++i)
    {
        CListColumn column;
        column.nId = (int)i + 1;
        column.strName = ("C" + std::to_string(i + 1)).c_str();
        column.nWidth = column.nDefaultWidth = widths[i];
        columns.push_back(column);
    }
    return columns;
}

// Percentages go in, pixel widths come out: first for a 400 pixel wide window, then for the same
// window after it has grown.
struct FitCase
{
    std::vector<int> percents;
    std::vector<int> at400;
    std::vector<int> at600;   // after growing the window to 600 pixels
};

// Adding and updating columns must work with a null window handle: the columns are only stored
// then, as there is no header to put them in.
TEST(MyListCtrlTest, ColumnsOfAListWhoseWindowWasNotMadeAreKeptForLater)
{
    CMyListCtrl list;
    for (const CListColumn& column : StandardColumns())
        list.AddColumn(column);
    list.UpdateColumns();
    EXPECT_EQ(nullptr, list.m_hWnd);
    EXPECT_EQ(3u, list.GetColumns().size());
}

TEST(MyListCtrlTest, ColumnsFollowTheWidthOnlyWhileTheirPercentagesAddUpTo98To102)
{
    // 33 % of 400 is 132 and of 600 is 198, so a sum of 99 follows the window. A sum of 97 gets
    // its pixels once and keeps them. For 101 %: 34 * (1 - 0.01 / 3) is 33.89 %, cut to 135 of 400
    // pixels; the last column has 131 less 4, which is 127. In the minimum case 10 % would be 40
    // pixels and becomes 50, while the other two keep their 180, so the sum exceeds the client
    // width.
    const FitCase cases[] = {
        {{33, 33, 33}, {132, 132, 132}, {198, 198, 198}},
        {{34, 34, 34}, {136, 136, 136}, {204, 204, 204}},
        {{32, 32, 33}, {128, 128, 132}, {128, 128, 132}},   // 97 %: kept
        {{35, 34, 34}, {140, 136, 136}, {140, 136, 136}},   // 103 %: kept
        // 101 %: every column scaled by 1 - 0.01 / 3, the last one 1 % of the width narrower.
        {{34, 34, 33}, {135, 135, 127}, {203, 203, 191}},
        // Below the minimum: the first column never gets less than 50 pixels.
        {{10, 45, 45}, {50, 180, 180}, {60, 270, 270}},
    };
    for (const FitCase& test : cases)
    {
        ListWindow window(0, 400, 300, ColumnsWithWidths(test.percents));
        EXPECT_EQ(test.at400, window.Widths()) << test.percents[0] << "/" << test.percents[2];
        // The same window is resized rather than a new one made, since only that tells kept widths
        // from fitted ones.
        window.Resize(600, 300);
        EXPECT_EQ(test.at600, window.Widths()) << test.percents[0] << "/" << test.percents[2];
    }
}

// Runs the fits waiting in the queue and returns how many there were. Each one is dispatched, so
// the widths are up to date afterwards.
int TakePostedFits(HWND hList)
{
    int nFits = 0;
    MSG msg;
    // The message range holds just the fit, so paints and other messages stay queued. A fit posted
    // while another is dispatched would be counted too.
    while (::PeekMessageA(&msg, hList, WM_LIST_ADJUST_COLUMNS, WM_LIST_ADJUST_COLUMNS, PM_REMOVE))
    {
        ++nFits;
        ::DispatchMessageA(&msg);
    }
    return nFits;
}

// A window being made and shown sizes its lists several times before it goes idle: every fit
// but the last would be work thrown away, and a fit that changes no width must not make the
// list draw itself again.
TEST(MyListCtrlTest, SizeChangesInARowShareOneFitAndAFitThatKeepsTheWidthsDrawsNothing)
{
    ListWindow window(3);
    window.owner.ShowWindow(SW_SHOWNA);
    // Showing the window may post fits of its own; they are used up here so that the count below
    // starts at zero.
    window.Pump();
    // Nothing is pumped between the three sizes, so a fit posted for each would be counted as
    // three.
    for (int nWidth : {500, 600, 800})
        window.list.SetWindowPos((const CWnd*)nullptr, 0, 0, nWidth, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(1, TakePostedFits(window.list.m_hWnd));
    // 40, 30 and 30 % of 800 pixels, the last of the three widths.
    EXPECT_EQ((std::vector<int>{320, 240, 240}), window.Widths()) << "the fit is the last size's";

    window.list.SetWindowPos((const CWnd*)nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Whatever marks a fit as pending has to be cleared when the fit runs, or this later size
    // change would get none.
    EXPECT_EQ(1, TakePostedFits(window.list.m_hWnd)) << "a size change after the fit gets a fit of its own";
    EXPECT_EQ((std::vector<int>{200, 150, 150}), window.Widths());

    // A paint that comes before the posted fit makes the fit first.
    window.list.SetWindowPos((const CWnd*)nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::UpdateWindow(window.list.m_hWnd);
    // UpdateWindow sends the paint straight to the window, past the queue. The widths are read
    // before any pumping, so only the paint can have made this fit.
    EXPECT_EQ((std::vector<int>{160, 120, 120}), window.Widths());

    // The fit still queued and any paints are used up, then the update region is emptied. An area
    // to redraw found below can therefore only come from the fit posted next.
    window.Pump();
    ::ValidateRect(window.list.m_hWnd, nullptr);
    window.list.PostMsg(WM_LIST_ADJUST_COLUMNS);
    EXPECT_EQ(1, TakePostedFits(window.list.m_hWnd));
    RECT rcUpdate = {};
    EXPECT_FALSE(::GetUpdateRect(window.list.m_hWnd, &rcUpdate, FALSE)) << "nothing to draw anew";
    EXPECT_EQ((std::vector<int>{160, 120, 120}), window.Widths());
}

TEST(MyListCtrlTest, ADividerDraggedBelowTheMinimumStopsThereAndTheDraggedWidthBecomesAPercentage)
{
    ListWindow window(3);
    // The drag starts at 160 pixels, 40 % of 400. A header notification answered with 0 lets the
    // change pass and one answered with 1 refuses it; m_nLastCxy is the width as the list left it
    // in the notification.
    window.SendHeaderNotify(HDN_BEGINTRACKA, 0);
    EXPECT_EQ(0, window.SendHeaderNotify(HDN_ITEMCHANGINGA, 0, 120));
    EXPECT_EQ(120, window.m_nLastCxy);
    // The first request at the minimum passes as the minimum, the next ones are refused.
    EXPECT_EQ(0, window.SendHeaderNotify(HDN_ITEMCHANGINGA, 0, 20));
    EXPECT_EQ(50, window.m_nLastCxy);
    // The wide form of the notification has to be handled like the ANSI one, so the two are mixed
    // within one drag.
    EXPECT_EQ(1, window.SendHeaderNotify(HDN_ITEMCHANGINGW, 0, 10));
    // A refused request does not end the drag: going back above 50 pixels is accepted again.
    EXPECT_EQ(0, window.SendHeaderNotify(HDN_ITEMCHANGINGA, 0, 70));
    EXPECT_EQ(70, window.m_nLastCxy);

    // 90 of 400 pixels is 22.5 %, rounded up.
    window.SendHeaderNotify(HDN_ENDTRACKA, 0, 90);
    // 90 * 100 / 400 is 22.5, stored as 23. The column is then laid out from that percentage,
    // which makes it 92 pixels wide and not the 90 it was dragged to.
    EXPECT_EQ(23, window.list.GetColumnAt(0)->nWidth);
    EXPECT_EQ(92, window.Widths()[0]);
}

// With a client width of 0 there is nothing to take a percentage of. The end of a drag,
// auto-sizing and a double click on a divider must each leave the stored values alone, or the
// columns would come back wrong once the window has a size again.
TEST(MyListCtrlTest, ACollapsedLayoutLeavesThePercentagesAlone)
{
    ListWindow window(3);
    // The key is the row and the column id, so this long text is in row 1 of the first column, the
    // one whose divider is double-clicked below.
    window.source.m_long[{1, 1}] = std::string(60, 'w');
    window.Resize(0, 0);
    window.SendHeaderNotify(HDN_BEGINTRACKA, 0);
    window.SendHeaderNotify(HDN_ENDTRACKA, 0, 90);
    window.list.AutoSizeColumn(1);
    window.SendHeaderNotify(HDN_DIVIDERDBLCLICKA, 0);
    EXPECT_EQ(40, window.list.GetColumnAt(0)->nWidth);
    EXPECT_EQ(30, window.list.GetColumnAt(1)->nWidth);

    window.Resize(400, 300);
    EXPECT_EQ((std::vector<int>{160, 120, 120}), window.Widths());
}

TEST(MyListCtrlTest, AutoSizingMeasuresEveryRowAndTheHeaderText)
{
    ListWindow window(500);
    // The long text is in the last of 500 rows, far outside the visible part, so measuring only
    // the rows on display would miss it. Column id 2 is position 1 in the call below.
    window.source.m_long[{499, 2}] = std::string(50, 'm');
    window.list.AutoSizeColumn(1);
    CClientDC dc(&window.list);
    // The expected extent holds only if it is measured in the font the list measures with.
    CGdiSelection font(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    // The column gets 6 pixels more than its widest text.
    const int nExpected = dc.GetTextExtent(std::string(50, 'm').c_str(), 50).cx + 6;
    CRect rcClient;
    window.list.GetClientRect(&rcClient);
    EXPECT_EQ(nExpected, window.Widths()[1]);
    // Adding the client width less one before dividing rounds up: 90 of 400 pixels gives (9000 +
    // 399) / 400 = 23. Unlike after a drag, the pixel width stays as measured and is not
    // recomputed from the percentage.
    EXPECT_EQ((nExpected * 100 + rcClient.Width() - 1) / rcClient.Width(), window.list.GetColumnAt(1)->nWidth);

    // Without a data source nothing changes.
    window.list.m_pDataSource = nullptr;
    // The column keeps its 30 % of 400 pixels.
    window.list.AutoSizeColumn(2);
    EXPECT_EQ(120, window.Widths()[2]);
}

TEST(MyListCtrlTest, HeaderClicksAskTheOwnerToSortAndTheHeaderShowsTheArrow)
{
    ListWindow window(5);
    window.SendHeaderNotify(HDN_ITEMCLICKA, 1);
    window.SendHeaderNotify(HDN_ITEMCLICKW, 1);      // the same column again: reversed
    window.SendHeaderNotify(HDN_ITEMDBLCLICKA, 2);   // another column: the direction stays
    ASSERT_EQ(3u, window.owner.m_notes.size());
    // Pairs of column id and direction, 1 for up and -1 for down. Header item 1 is column id 2,
    // hence the 2 in the first pair. The double click counts as a click as well, so the third pair
    // comes from it.
    const int expected[][3] = {{2, 1}, {2, -1}, {3, -1}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(LIST_NOTIFY_SORT, window.owner.m_notes[i].nCode);
        EXPECT_EQ(expected[i][0], window.owner.m_notes[i].nArg1);
        EXPECT_EQ(expected[i][1], window.owner.m_notes[i].nArg2);
        EXPECT_EQ(&window.list, window.owner.m_notes[i].pList);
    }

    // Sort column 3 going down: image 1 on it, the empty image 2 elsewhere.
    for (int nId = 1; nId <= 3; ++nId)
    {
        // The header asks its parent for the image when it draws an item. The request names the
        // column by its id in lParam, not by its position, so it stays right when columns are
        // hidden or moved.
        NMHDDISPINFOA info = {};
        info.hdr.hwndFrom = window.list.GetHeaderCtrl();
        info.hdr.code = HDN_GETDISPINFOA;
        info.mask = HDI_IMAGE;
        info.lParam = nId;
        window.list.SendMsg(WM_NOTIFY, 0, (LPARAM)&info);
        EXPECT_EQ(nId == 3 ? 1 : 2, info.iImage) << nId;
    }
}

TEST(MyListCtrlTest, AnEmptyListDoesNotSortAndARefusedSortKeepsTheSelection)
{
    // With no rows the owner is not even asked.
    ListWindow empty(0);
    empty.SendHeaderNotify(HDN_ITEMCLICKA, 0);
    EXPECT_TRUE(empty.owner.m_notes.empty());

    ListWindow window(5);
    window.list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // An answer of 0 means the owner did not sort. The rows are where they were, so the selected
    // index still names the same row.
    window.owner.m_nAnswer = 0;
    window.list.SortByColumn(1);
    EXPECT_EQ(2, window.list.GetSelectedItem());
    window.owner.m_nAnswer = 1;
    // After an accepted sort index 2 may be another row, so the selection is dropped instead of
    // passing to whatever row landed there.
    window.list.SortByColumn(1);
    EXPECT_EQ(-1, window.list.GetSelectedItem());
}

// One menu command and the header it must leave. nPos is the header position that was clicked, -1
// where no column was.
struct HeaderMenuCase
{
    const char* pszName;
    int nCommand;
    int nPos;
    std::vector<std::string> shown;
};

TEST(MyListCtrlTest, TheHeaderMenuHidesShowsAndResetsColumns)
{
    ListWindow window(3);
    CMenu menu;
    CMenu customize;
    ASSERT_TRUE(window.list.BuildHeaderMenu(menu, customize, 1));
    EXPECT_EQ("Remove Column", std::string(menu.GetItemText(0, MF_BYPOSITION)));
    EXPECT_EQ("Adjust Width", std::string(menu.GetItemText(1, MF_BYPOSITION)));
    EXPECT_EQ("Customize", std::string(menu.GetItemText(3, MF_BYPOSITION)));
    const char* custom[] = {"Name", "Size", "Date", "", "Show All", "Reset to Defaults"};
    // Three columns, a separator and two commands.
    ASSERT_EQ(6, customize.GetMenuItemCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(custom[i], std::string(customize.GetItemText(i, MF_BYPOSITION)));
    // A column's entry has the column's id as its command, so 2 finds Size; the check mark stands
    // for a shown column.
    EXPECT_TRUE(customize.GetMenuState(2, MF_BYCOMMAND) & MF_CHECKED);

    CMenu offItems;
    CMenu offCustomize;
    // A position of -1 means the click hit no column. There is nothing to remove then, and the
    // menu begins with the entry that otherwise comes second.
    window.list.BuildHeaderMenu(offItems, offCustomize, -1);
    EXPECT_EQ("Adjust Width", std::string(offItems.GetItemText(0, MF_BYPOSITION)));

    // The steps build on each other, so their order matters: Size can be toggled on only because
    // the first step removed it. A column that returns takes its old place, as Size does after
    // Name. Command 0 is what a menu yields when it is closed without a choice.
    const HeaderMenuCase steps[] = {
        {"remove the column clicked", CMyListCtrl::CMD_REMOVE_COLUMN, 1, {"Name", "Date"}},
        {"toggle Date off", 3, -1, {"Name"}},
        {"a command of no column", 77, -1, {"Name"}},
        {"a dismissed menu", 0, -1, {"Name"}},
        {"toggle Size on", 2, -1, {"Name", "Size"}},
        {"show all", CMyListCtrl::CMD_SHOW_ALL, -1, {"Name", "Size", "Date"}},
        {"toggle Name off", 1, -1, {"Size", "Date"}},
        {"reset", CMyListCtrl::CMD_RESET_COLUMNS, -1, {"Name", "Size", "Date"}},
    };
    for (const HeaderMenuCase& step : steps)
    {
        window.list.RunHeaderCommand(step.nCommand, step.nPos);
        EXPECT_EQ(step.shown, window.HeaderNames()) << step.pszName;
    }
}

TEST(MyListCtrlTest, ContextMenusOfTheRowsGoToTheOwner)
{
    ListWindow window(3);
    // The owner receives the message through its queue, so it must be pumped before the check.
    window.list.SendMsg(WM_CONTEXTMENU, (WPARAM)window.list.m_hWnd, MAKELPARAM(10, 40));
    ListWindow::Pump();
    EXPECT_EQ(std::vector<HWND>{window.list.m_hWnd}, window.owner.m_contextMenus);
}

// The cut cells of rows far apart, drawn in turn; a tooltip offers a cell's text only where it
// was cut, also beyond row 65,536.
TEST(MyListCtrlTest, CutCellsAndTheirTooltipsBelongToTheirOwnRowAtAnyRow)
{
    ListWindow window(70000);
    const std::string strLong(60, 'x');
    window.source.m_long[{1, 2}] = strLong + "1";
    ASSERT_LT(strLong.size(), 70u);
    window.source.m_long[{69999, 2}] = strLong + "69999";
    CPaintCanvas canvas(400, 300);
    // 65537 is 1 + 65536 and 4463 is 69999 - 65536, so each pair has the same low 16 bits. Were
    // cut cells remembered by a 16-bit row, drawing the uncut row after the cut one would
    // overwrite its mark.
    for (int nItem : {1, 65537, 69999, 4463})
        window.DrawRow(canvas.DC(), nItem);

    struct
    {
        int nItem;
        bool bCut;
        std::string strTip;
    } rows[] = {{1, true, strLong + "1"}, {65537, false, ""}, {69999, true, strLong + "69999"}, {4463, false, ""}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.bCut, window.list.IsCellTruncated(row.nItem, 1)) << row.nItem;
        // The first column of the same rows has short text, which shows that the mark belongs to a
        // cell and not to a whole row.
        EXPECT_FALSE(window.list.IsCellTruncated(row.nItem, 0)) << row.nItem;
        // The first move makes the tooltip and the second gets its text, hence the repeated call.
        window.MoveMouseOverCell(row.nItem, 1);
        window.MoveMouseOverCell(row.nItem, 1);
        EXPECT_EQ(row.strTip, std::string(window.list.GetToolText(false))) << row.nItem;
    }
    window.list.EnsureVisible(69999, FALSE);
    window.Render(canvas);
    canvas.SavePng("list-70000-rows-end-rows");
    // The vertical bar, which a print of the rows leaves out, at its end.
    SCROLLINFO info = {sizeof(SCROLLINFO), SIF_ALL};
    ASSERT_TRUE(::GetScrollInfo(window.list.m_hWnd, SB_VERT, &info));
    // The range ends at the last row index. At the very end the position plus the page is one more
    // than that, which is 70,000 here.
    EXPECT_EQ(69999, info.nMax);
    EXPECT_EQ(info.nMax + 1, info.nPos + (int)info.nPage);
    ShownList shown(window, "list-70000-rows-end");
    EXPECT_TRUE(shown.HasVerticalScrollBar());
}

TEST(MyListCtrlTest, HeaderItemsShowTheirColumnsTooltip)
{
    ListWindow window(3);
    CRect rcItem;
    ::SendMessageA(window.list.GetHeaderCtrl(), HDM_GETITEMRECT, 2, (LPARAM)&rcItem);
    // Three pixels below the top edge and halfway across is inside the header item, clear of the
    // dividers at its sides.
    const CPoint ptMiddle((rcItem.left + rcItem.right) / 2, rcItem.top + 3);
    window.SendMouseMove(ptMiddle);   // makes the tooltip
    window.SendMouseMove(ptMiddle);
    EXPECT_EQ("Tip of Date", std::string(window.list.GetToolText(true)));
}

// Registry values of the layout under a scratch key of the program's own.
const char* const kListKey = "Settings\\ListTest";
// The same key as kListKey, written in full from HKEY_CURRENT_USER: the list takes the short form,
// the registry helpers need the whole path. Both must be changed together.
const char* const kListKeyPath = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\ListTest";

// Deletes the key on the way in as well as out, so values left by a run that broke off cannot
// reach the next test. The tests declare it before their window, so it is destroyed after the
// window.
struct ScratchKey
{
    ScratchKey() { RegDeleteKeyTree(HKEY_CURRENT_USER, kListKeyPath); }
    ~ScratchKey() { RegDeleteKeyTree(HKEY_CURRENT_USER, kListKeyPath); }
    void Write(const char* pszName, DWORD dwValue) { RegWriteDword(HKEY_CURRENT_USER, kListKeyPath, pszName, dwValue); }
};

TEST(MyListCtrlTest, TheLayoutAndSortComeBackFromTheRegistry)
{
    ScratchKey key;
    {
        ListWindow window(4);
        window.list.RunHeaderCommand(2, -1);   // Size hidden
        const int order[] = {1, 0};
        ::SendMessageA(window.list.GetHeaderCtrl(), HDM_SETORDERARRAY, 2, (LPARAM)order);
        // With Size hidden, header item 1 is Date, column id 3. The second click turns the
        // direction to down.
        window.SendHeaderNotify(HDN_ITEMCLICKA, 1);
        window.SendHeaderNotify(HDN_ITEMCLICKA, 1);
        window.list.SaveState(kListKey);
    }
    DWORD dwValue = 0;
    // Order values are numbered by position among the shown columns. Two columns give 0_order and
    // 1_order, and a third value would make the stored order not fit the header.
    EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, kListKeyPath, "2_order", dwValue));
    // The first window is gone by now, so what this one shows can only come from the registry.
    ListWindow window(4);
    window.list.LoadState(kListKey);
    EXPECT_EQ((std::vector<std::string>{"Name", "Date"}), window.HeaderNames());
    EXPECT_EQ((std::vector<int>{1, 0}), window.Order());
    EXPECT_EQ(3, window.list.GetSortColumn());
    EXPECT_EQ(-1, window.list.GetSortDirection());
    // Loading asks the owner to sort exactly once, since the rows must match the arrow that the
    // header shows.
    ASSERT_EQ(1u, window.owner.m_notes.size());
    EXPECT_EQ(3, window.owner.m_notes[0].nArg1);
}

TEST(MyListCtrlTest, StoredWidthsOfTheShownColumnsAreApplied)
{
    ScratchKey key;
    // Sizes and visibility are stored under the column id, from 1, unlike the order values, which
    // count from 0. Sizes are percentages: 50, 20 and 30 of 400 pixels give 200, 80 and 120.
    key.Write("1_size", 50);
    key.Write("2_size", 20);
    key.Write("3_size", 30);
    key.Write("2_visible", 1);
    ListWindow window(4);
    window.list.LoadState(kListKey);
    EXPECT_EQ((std::vector<std::string>{"Name", "Size", "Date"}), window.HeaderNames());
    EXPECT_EQ((std::vector<int>{200, 80, 120}), window.Widths());
    window.Resize(600, 300);
    EXPECT_EQ((std::vector<int>{300, 120, 180}), window.Widths());
}

TEST(MyListCtrlTest, AFirstStartKeepsTheDefaultsAndForgetsTheSort)
{
    ScratchKey key;
    ListWindow window(4);
    window.list.SortByColumn(2);
    // Drops the request made by the sort above, so that the last check speaks of loading alone.
    window.owner.m_notes.clear();
    window.list.LoadState(kListKey);
    EXPECT_EQ((std::vector<std::string>{"Name", "Size", "Date"}), window.HeaderNames());
    // A key without a stored sort resets the sort column to -1 instead of keeping the one set
    // before.
    EXPECT_EQ(-1, window.list.GetSortColumn());
    EXPECT_TRUE(window.owner.m_notes.empty());
}

// The damage is written to a fresh key before the list loads it; order and nSortColumn are what
// the list must have afterwards.
struct DamageCase
{
    const char* pszName;
    std::function<void(ScratchKey&)> damage;
    std::vector<int> order;
    int nSortColumn;
};

// Values a stale layout or a hand edit leaves: none of them may break the header.
TEST(MyListCtrlTest, DamagedLayoutValuesLeaveASaneHeader)
{
    // An order that is not a full set of distinct positions is dropped as a whole and the default
    // 0, 1, 2 stays. The valid order is there to prove that the values are read at all. 0xFFFFFFF0
    // is -16 as a signed number, so the width case covers values too large and values below zero.
    // The visibility stored as a string is not taken for 0, and Size stays shown.
    const DamageCase cases[] = {
        {"a column twice",
         [](ScratchKey& k) { k.Write("0_order", 0), k.Write("1_order", 0), k.Write("2_order", 1); },
         {0, 1, 2},
         -1},
        {"a position out of range",
         [](ScratchKey& k) { k.Write("0_order", 7), k.Write("1_order", 1), k.Write("2_order", 0); },
         {0, 1, 2},
         -1},
        {"fewer positions than columns",
         [](ScratchKey& k) { k.Write("0_order", 1), k.Write("1_order", 0); },
         {0, 1, 2},
         -1},
        {"a valid order",
         [](ScratchKey& k) { k.Write("0_order", 2), k.Write("1_order", 0), k.Write("2_order", 1); },
         {2, 0, 1},
         -1},
        {"a huge width",
         [](ScratchKey& k) { k.Write("1_size", 0x7FFFFFFF), k.Write("2_size", 0xFFFFFFF0); },
         {0, 1, 2},
         -1},
        {"a sort column that does not exist",
         [](ScratchKey& k) { k.Write("sort", 99), k.Write("direct", 1); },
         {0, 1, 2},
         -1},
        {"a visibility written as text",
         [](ScratchKey&) { RegWriteString(HKEY_CURRENT_USER, kListKeyPath, "2_visible", "0"); },
         {0, 1, 2},
         -1},
    };
    for (const DamageCase& test : cases)
    {
        ScratchKey key;
        test.damage(key);
        ListWindow window(4);
        window.list.LoadState(kListKey);
        EXPECT_EQ(test.order, window.Order()) << test.pszName;
        EXPECT_EQ((std::vector<std::string>{"Name", "Size", "Date"}), window.HeaderNames()) << test.pszName;
        EXPECT_EQ(test.nSortColumn, window.list.GetSortColumn()) << test.pszName;
        // Both the pixels in the header and the percentages kept in the columns are bounded. A
        // huge percentage left in a column would come back at the next fit.
        for (int nWidth : window.Widths())
            EXPECT_TRUE(nWidth >= 0 && nWidth <= 0xFFFF) << test.pszName << " " << nWidth;
        for (const auto& pColumn : window.list.GetColumns())
            EXPECT_LE(pColumn->nWidth, 1000) << test.pszName;
    }
}

TEST(MyListCtrlTest, CtrlASelectsEveryRowAndKeysGoOnToTheOwnerButTab)
{
    ListWindow window(10);
    // Ctrl+A arrives as the control character 1.
    window.list.SendMsg(WM_CHAR, 1, 0);
    EXPECT_EQ(10u, window.list.GetSelectedCount());
    // A list view by default uses typed letters to search for an item, which could move the
    // selection; here all ten rows stay selected.
    window.list.SendMsg(WM_CHAR, 'r', 0);
    EXPECT_EQ(10u, window.list.GetSelectedCount());

    window.list.SendMsg(WM_KEYDOWN, VK_DOWN, 0);
    window.list.SendMsg(WM_KEYDOWN, VK_TAB, 0);
    window.list.SendMsg(WM_KEYDOWN, VK_DELETE, 0);
    ListWindow::Pump();
    // Three keys went in and two came out: Tab is held back. The owner gets the list's pointer in
    // lParam in place of the usual key data, which tells it where the key came from.
    ASSERT_EQ(2u, window.owner.m_keys.size());
    EXPECT_EQ((WPARAM)VK_DOWN, window.owner.m_keys[0].first);
    EXPECT_EQ((LPARAM)&window.list, window.owner.m_keys[0].second);
    EXPECT_EQ((WPARAM)VK_DELETE, window.owner.m_keys[1].first);

    window.list.ClearSelection();
    EXPECT_EQ(0u, window.list.GetSelectedCount());
}

// Rows and the background: the sort column tinted down to the bottom, a selection without focus
// in the button face colour, nothing but the window colour elsewhere.
TEST(MyListCtrlTest, RowsAndBackgroundShowTheSortColumnAndTheSelection)
{
    const COLORREF crWindow = ::GetSysColor(COLOR_WINDOW);
    // Each channel is 10 darker and stops at 0: 255 becomes 245, and 5 becomes 0 instead of
    // wrapping round to a bright value.
    const COLORREF crTint = RGB(std::max(0, GetRValue(crWindow) - 10), std::max(0, GetGValue(crWindow) - 10),
                                std::max(0, GetBValue(crWindow) - 10));
    ListWindow window(3);
    window.list.SortByColumn(3);
    window.list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The canvas starts in a colour the list does not use, so any spot left unpainted fails the
    // comparisons below.
    CPaintCanvas canvas(400, 300, RGB(1, 2, 3));
    window.Render(canvas);
    canvas.SavePng("list-3-rows-sorted-selected-rows");

    CRect rcRow0;
    CRect rcRow1;
    window.list.GetItemRect(0, &rcRow0, LVIR_BOUNDS);
    window.list.GetItemRect(1, &rcRow1, LVIR_BOUNDS);
    // 390 lies within Date, which runs from 280 to 399, and 150 is near the right end of Name,
    // which runs from 0 to 159.
    const int xDate = 320 + 70;   // right of the Date column's text
    const int xName = 150;
    EXPECT_EQ(crTint, canvas.Pixel(xDate, rcRow0.top + 1));
    EXPECT_EQ(crWindow, canvas.Pixel(xName, rcRow0.top + 1));
    // This pixel is in the sort column and in the selected row at once: the selection colour has
    // to win over the tint.
    const COLORREF crSelected = canvas.Pixel(xDate, rcRow1.top + 1);
    EXPECT_EQ(GetInactiveSelectionColor(), crSelected);
    // At least one channel must differ by 20, twice the step of the tint, so a selected row is not
    // mistaken for the sort column.
    EXPECT_LE(20, std::max({std::abs(GetRValue(crSelected) - GetRValue(crWindow)),
                            std::abs(GetGValue(crSelected) - GetGValue(crWindow)),
                            std::abs(GetBValue(crSelected) - GetBValue(crWindow))}))
        << "the selection stands out from the window colour";
    // Height 280 is below the three rows, where only the background is drawn.
    EXPECT_EQ(crTint, canvas.Pixel(xDate, 280));
    EXPECT_EQ(crWindow, canvas.Pixel(xName, 280));
    // The row's text is drawn in the first column.
    EXPECT_GT(canvas.CountOther(CRect(0, rcRow0.top, 160, rcRow0.bottom), {crWindow}), 0);
}

// The header draws its sort arrow when it paints itself on the display (a print of the header
// into a bitmap leaves its images out).
TEST(MyListCtrlTest, TheSortColumnsHeaderShowsItsArrowOnTheDisplay)
{
    ListWindow window(3);
    const HWND hHeader = window.list.GetHeaderCtrl();
    for (int nDirection : {1, -1})
    {
        // Sorting by the same column again reverses it, so the two passes on one window give up
        // and then down.
        window.list.SortByColumn(3);
        ASSERT_EQ(nDirection, window.list.GetSortDirection());
        ShownList shown(window, nDirection > 0 ? "list-3-rows-sorted-up" : "list-3-rows-sorted-down");
        for (int i = 0; i < 3; ++i)
        {
            CRect rcItem;
            ::SendMessageA(hHeader, HDM_GETITEMRECT, i, (LPARAM)&rcItem);
            // Comparing the two conditions checks both ways: the sort column must have at least 3
            // pixels of the arrow's grey, and the other items must have fewer.
            EXPECT_EQ(i == 2, shown.CountNear(rcItem, kSortArrowGrey) >= 3) << "header item " << i;
        }
    }
}

TEST(MyListCtrlTest, EmptyAndOneRowListsDraw)
{
    for (int nItems : {0, 1})
    {
        ListWindow window(nItems);
        CPaintCanvas canvas(400, 300, RGB(1, 2, 3));
        window.Render(canvas);
        canvas.SavePng("list-" + std::to_string(nItems) + "-rows");
        // This spot is below the last row in both cases. With no rows at all, the background still
        // has to cover the canvas colour.
        EXPECT_EQ(::GetSysColor(COLOR_WINDOW), canvas.Pixel(200, 290));
        EXPECT_EQ(nItems ? 1 : 0, window.list.GetItemCount());
    }
}

// A file named "R&D.txt" shows its "&": the cell's ink spans the whole name, not "RD.txt".
TEST(MyListCtrlTest, AnAmpersandInACellIsShownAsItIs)
{
    ListWindow window(1);
    CPaintCanvas canvas(300, 20);
    CGdiSelection font(canvas.Handle(), (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    CRect rcText(0, 0, 300, 20);
    window.list.DrawCellText(canvas.DC(), &rcText, "R&D.txt", 1);
    // Ends as the rightmost column with ink. If nothing was drawn it stays -1 and the first check
    // below fails.
    int xLast = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            if (canvas.Pixel(x, y) != RGB(255, 255, 255))
                xLast = std::max(xLast, x);
    // GetTextExtent counts the ampersand as an ordinary character. Drawn as a mnemonic it would
    // vanish and underline the D, and the ink would end within the narrower extent.
    const int nWithAmpersand = canvas.DC()->GetTextExtent("R&D.txt").cx;
    const int nWithout = canvas.DC()->GetTextExtent("RD.txt").cx;
    EXPECT_GT(xLast, nWithout) << "the ampersand was taken for a mnemonic";
    EXPECT_LE(xLast, nWithAmpersand);
}

// Every cell width, from none to more than the text needs, draws: a path, a state and a date.
TEST(MyListCtrlTest, CellsOfAnyWidthDrawTheirTextCutOrWhole)
{
    ListWindow window(1);
    CPaintCanvas canvas(200, 20);
    CGdiSelection font(canvas.Handle(), (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    for (const char* pszText : {"C:\\Data\\Some Folder\\report.txt", "Missing in Backup", "12/28/2026 10:58:58 PM"})
    {
        // Measured in the font selected above, the one the text is drawn with; otherwise the limit
        // between cut and whole would be off by some pixels.
        const int nExtent = canvas.DC()->GetTextExtent(pszText).cx;
        for (int nWidth = 0; nWidth <= 200; ++nWidth)
        {
            // DrawCellText gets the rectangle by address, so each width starts with a new one.
            CRect rcText(0, 0, nWidth, 20);
            // The result tells whether the text was cut. A text of 150 pixels is cut at widths 0
            // to 149 and whole from 150 on, so an exact fit counts as whole.
            EXPECT_EQ(nExtent > nWidth, window.list.DrawCellText(canvas.DC(), &rcText, pszText, 1))
                << pszText << " in " << nWidth;
        }
    }
}
}
