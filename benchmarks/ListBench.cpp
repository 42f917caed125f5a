// Times the owner-data list of the backup-set explorer at 100,000 rows against the same list
// control with no owner drawing (the platform's floor): filling, scrolling a page, sorting by each
// column and a resize with percentage columns, each with the paint that follows. Prints one
// "name=... list_ms=... floor_ms=... ratio=..." line per step (the best of three runs).
// Run by scripts/bench/list.sh inside a display.
#include "gui/controls/MyListCtrl.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Sets two virtual lists of equal size in one host window and times the same steps on both, with
// the other one hidden. The custom list asks CBenchSource to draw its cells, while the plain
// control asks for its texts through CBenchHost::OnNotify. Both get them from a Rows object of
// their own, so sorting one leaves the other untouched. Everything runs on one thread, and BestMs
// empties the message queue before it starts the clock, so each timed step has to force its own
// paint.
const int kRows = 100000;
const int kColumns = 4;
const char* const kNames[kColumns] = {"Name", "Size", "Modified", "State"};
// Shares of the client width, adding up to 100; a width of 800 gives 320, 160, 200 and 120 pixels.
const int kPercents[kColumns] = {40, 20, 25, 15};

// Returns seconds; BestMs turns the differences into milliseconds.
double Now()
{
    LARGE_INTEGER counter, frequency;
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

// Handles what is queued and returns once the queue is empty, without waiting for more.
void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The rows' texts, and the order the owner shows them in.
struct Rows
{
    // Maps a position in the list to a row number and holds each row exactly once. Sorting
    // rearranges these numbers alone, as the texts are computed on demand.
    std::vector<int> order;
    // Shared by all calls of Text, so a returned pointer holds good only until the next call and
    // callers copy it at once. The longest text, the document name, takes 44 characters.
    char szBuffer[64];

    Rows() : order(kRows)
    {
        for (int i = 0; i < kRows; ++i)
            order[i] = i;
    }
    // Computes a cell's sort value from the row number, so no table of values is stored. The LL
    // factors force 64-bit arithmetic: 99999 * 104729 is over ten billion and would overflow an
    // int.
    static long long Key(int nRow, int nColumn)
    {
        switch (nColumn)
        {
        // 7919 shares no factor with 100000, so every row gets a different number in scattered
        // order: row 1 gives 7919, row 13 gives 2947.
        case 0: return (nRow * 7919LL) % kRows;
        case 1: return (nRow * 104729LL) % 1000003;
        // The product and remainder are taken before the subtraction. For these rows the product
        // stays below the divisor, so the value simply falls by 37 per row: row 100 gives
        // 1699996300.
        case 2: return 1700000000LL - nRow * 37LL % 9999991;
        // Just five different values, 20,000 rows each, which makes this the column with many
        // equal keys.
        default: return nRow % 5;
        }
    }
    const char* Text(int nItem, int nColumn)
    {
        const int nRow = order[nItem];
        static const char* const states[] = {"Backed up", "Changed", "New", "Excluded", "Failed"};
        switch (nColumn)
        {
        case 0:
            snprintf(szBuffer, sizeof(szBuffer), "Document %06lld of the quarterly report.docx", Key(nRow, 0));
            break;
        case 1: snprintf(szBuffer, sizeof(szBuffer), "%lld KB", Key(nRow, 1)); break;
        // Month, day and minute are separate remainders of one key, so the text does not follow
        // the sort order. Row 0 gives 2026-09-21 12:20. Days stop at 28, which exists in every
        // month.
        case 2:
            snprintf(szBuffer, sizeof(szBuffer), "2026-%02lld-%02lld 12:%02lld", Key(nRow, 2) % 12 + 1,
                     Key(nRow, 2) % 28 + 1, Key(nRow, 2) % 60);
            break;
        default: snprintf(szBuffer, sizeof(szBuffer), "%s", states[Key(nRow, 3)]); break;
        }
        return szBuffer;
    }
    // A positive direction sorts descending, anything else ascending, by Key and not by the
    // displayed text. Rows with equal keys keep the order they had before. Both comparisons are
    // strict, as the sort requires.
    void Sort(int nColumn, int nDirection)
    {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return nDirection > 0 ? Key(a, nColumn) > Key(b, nColumn) : Key(a, nColumn) < Key(b, nColumn);
        });
    }
};

// Supplies the custom list with its cell texts. Column ids start at 1 here while Rows counts from
// 0, hence nId - 1 throughout.
class CBenchSource : public IListDataSource
{
public:
    // Neither pointer is owned, and both must be set before the list asks for a cell.
    CMyListCtrl* m_pList = nullptr;
    Rows* m_pRows = nullptr;
    bool DrawImage(CDC*, int, const POINT*) override { return false; }
    bool DrawCell(CDC* pDC, int nId, int nItem, UINT, RECT* pText, const RECT*) override
    {
        // The CString takes a copy, so the text no longer depends on the shared buffer in Rows.
        return m_pList->DrawCellText(pDC, pText, CString(m_pRows->Text(nItem, nId - 1)), nId);
    }
    bool DrawBackground(CDC*, int, RECT*, UINT, bool) override { return false; }
    int GetImage(int) override { return -1; }
    bool HasImage(int) override { return false; }
    int GetTextWidth(CDC* pDC, int nItem, int nId) override
    {
        return pDC->GetTextExtent(CString(m_pRows->Text(nItem, nId - 1))).cx;
    }
    CString GetText(int nId, int nItem) override { return CString(m_pRows->Text(nItem, nId - 1)); }
};

// Parent of both lists, and the place where their requests arrive: sorting for the custom list,
// texts for the plain one.
class CBenchHost : public CWnd
{
public:
    Rows m_listRows;
    Rows m_floorRows;
    HWND m_hFloor = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnListNotify(WPARAM, LPARAM lParam)
    {
        ListNotifyInfo* pInfo = reinterpret_cast<ListNotifyInfo*>(lParam);
        // nArg1 is the column id counted from 1 and nArg2 the direction passed on to Rows::Sort.
        m_listRows.Sort(pInfo->nArg1 - 1, pInfo->nArg2);
        return 0;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // The cast is harmless for other notifications, since they all begin with the same header;
        // item is read only after the code has matched.
        NMLVDISPINFOA* pInfo = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        if (pInfo->hdr.hwndFrom == m_hFloor && pInfo->hdr.code == LVN_GETDISPINFOA && (pInfo->item.mask & LVIF_TEXT))
        {
            // Copies into the control's own buffer, cutting the text to cchTextMax including the
            // terminating zero.
            lstrcpynA(pInfo->item.pszText, m_floorRows.Text(pInfo->item.iItem, pInfo->item.iSubItem),
                      pInfo->item.cchTextMax);
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
};

BEGIN_MESSAGE_MAP(CBenchHost, CWnd)
ON_MESSAGE(WM_LIST_NOTIFY_OWNER, OnListNotify)
END_MESSAGE_MAP()

double BestMs(const std::function<void()>& prepare, const std::function<void()>& run)
{
    // Starts far above any real time, so the first run always replaces it.
    double dBest = 1e9;
    for (int i = 0; i < 3; ++i)
    {
        // Preparation and the messages it leaves behind stay outside the timed part.
        prepare();
        Pump();
        const double t0 = Now();
        run();
        dBest = std::min(dBest, (Now() - t0) * 1000.0);
    }
    return dBest;
}

void Report(const char* pszName, double dList, double dFloor)
{
    // A ratio of 2.00 means the custom list took twice as long; a floor of zero prints 0.00 to
    // avoid the division.
    printf("name=%s list_ms=%.2f floor_ms=%.2f ratio=%.2f\n", pszName, dList, dFloor,
           dFloor > 0 ? dList / dFloor : 0.0);
    fflush(stdout);
}

// Repaints the whole window before returning. The invalidation is needed because the control
// cannot know that the order in Rows has changed, and UpdateWindow does nothing when no area is
// marked.
void Paint(HWND hWnd)
{
    ::InvalidateRect(hWnd, nullptr, TRUE);
    ::UpdateWindow(hWnd);
}

// Converts the percentages to pixels, rounding down: a client width of 783 gives 313, 156, 195 and
// 117, leaving 2 pixels over.
void FitFloorColumns(HWND hFloor)
{
    RECT rc;
    ::GetClientRect(hFloor, &rc);
    for (int i = 0; i < kColumns; ++i)
        ::SendMessageA(hFloor, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(rc.right * kPercents[i] / 100, 0));
}
}

int main()
{
    CBenchHost host;
    host.CreateEx(0, nullptr, "List benchmark", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr, nullptr);
    CMyListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                CRect(0, 0, 800, 600), &host, 1);
    list.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    CBenchSource source;
    source.m_pList = &list;
    source.m_pRows = &host.m_listRows;
    for (int i = 0; i < kColumns; ++i)
    {
        CListColumn column;
        column.nId = i + 1;
        column.strName = kNames[i];
        // Percentages, not pixels, unlike the plain control's cx below.
        column.nWidth = column.nDefaultWidth = kPercents[i];
        column.nFormat = i == 1 ? 1 : 0;
        list.AddColumn(column);
    }
    list.UpdateColumns();
    list.m_pDataSource = &source;

    HWND hFloor =
        ::CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                          0, 0, 800, 600, host.m_hWnd, (HMENU)2, nullptr, nullptr);
    // OnNotify recognises the plain control by this handle, so it must be set before that list is
    // filled.
    host.m_hFloor = hFloor;
    ::SendMessageA(hFloor, WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), 0);
    for (int i = 0; i < kColumns; ++i)
    {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<char*>(kNames[i]);
        column.fmt = i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // A provisional width that FitFloorColumns replaces right after the loop.
        column.cx = 100;
        ::SendMessageA(hFloor, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    }
    FitFloorColumns(hFloor);
    // One list shows at a time, each over the other's place.
    auto show = [&](bool bList) {
        list.ShowWindow(bList ? SW_SHOW : SW_HIDE);
        ::ShowWindow(hFloor, bList ? SW_HIDE : SW_SHOW);
        // Settles the change of visibility before anything is timed.
        Pump();
    };

    show(true);
    // Emptying the list before each run makes all three fill it from nothing.
    const double dFillList = BestMs([&] { list.SetItemCount(0); },
                                    [&] {
        list.SetItemCount(kRows);
        ::UpdateWindow(list.m_hWnd);
    });
    show(false);
    const double dFillFloor = BestMs([&] { ::SendMessageA(hFloor, LVM_SETITEMCOUNT, 0, 0); },
                                     [&] {
        ::SendMessageA(hFloor, LVM_SETITEMCOUNT, kRows, LVSICF_NOSCROLL);
        ::UpdateWindow(hFloor);
    });
    Report("fill_100000", dFillList, dFillFloor);

    auto scrollPage = [](HWND hWnd) {
        ::SendMessageA(hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
        ::UpdateWindow(hWnd);
    };
    show(true);
    // Nothing scrolls back between runs, so each one moves a page further down.
    const double dScrollList = BestMs([] {}, [&] { scrollPage(list.m_hWnd); });
    show(false);
    const double dScrollFloor = BestMs([] {}, [&] { scrollPage(hFloor); });
    Report("scroll_page", dScrollList, dScrollFloor);

    for (int i = 0; i < kColumns; ++i)
    {
        show(true);
        const double dSortList = BestMs([] {},
                                        [&] {
            list.SortByColumn(i + 1);
            ::UpdateWindow(list.m_hWnd);
        });
        show(false);
        int nDirection = 1;
        const double dSortFloor = BestMs([] {},
                                         [&] {
            // The direction flips before each sort, so the three runs go ascending, descending,
            // ascending. Sorting here keeps the cost of ordering the rows in the floor's time too.
            host.m_floorRows.Sort(i, nDirection = -nDirection);
            Paint(hFloor);
        });
        Report((std::string("sort_") + kNames[i]).c_str(), dSortList, dSortFloor);
    }

    int nWidth = 800;
    show(true);
    const double dResizeList = BestMs([] {},
                                      [&] {
        nWidth = nWidth == 800 ? 700 : 800;
        list.SetWindowPos((const CWnd*)nullptr, 0, 0, nWidth, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Pumping inside the timed part counts whatever messages the resize leaves in the queue.
        Pump();
        ::UpdateWindow(list.m_hWnd);
    });
    show(false);
    const double dResizeFloor = BestMs([] {},
                                       [&] {
        nWidth = nWidth == 800 ? 700 : 800;
        ::SetWindowPos(hFloor, nullptr, 0, 0, nWidth, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The plain control knows no percentage widths, so they are recomputed here as part of the
        // timed step.
        FitFloorColumns(hFloor);
        ::UpdateWindow(hFloor);
    });
    Report("resize_percent_columns", dResizeList, dResizeFloor);
    // Takes both child lists down with it while the objects they call back into still exist.
    host.DestroyWindow();
    return 0;
}
