#pragma once
// An owner-data list in a hidden popup, with a data source of generated texts (a few cells
// long enough to be cut), an owner that records its notifications and keys, rendering of the
// list's rows into a DIB the way a paint would, and the list shown on the display for a while.

#include "gui/controls/MyListCtrl.h"

#include "ControlsTestSupport.h"
#include "PaintCanvas.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CTestListSource : public IListDataSource
{
public:
    CMyListCtrl* m_pList = nullptr;
    std::map<std::pair<int, int>, std::string> m_long;   // (item, column id) -> text
    int m_nImage = -1;

    bool DrawImage(CDC*, int, const POINT*) override { return false; }
    bool DrawCell(CDC* pDC, int nId, int nItem, UINT, RECT* pText, const RECT*) override
    {
        return m_pList->DrawCellText(pDC, pText, GetText(nId, nItem), nId);
    }
    bool DrawBackground(CDC*, int, RECT*, UINT, bool) override { return false; }
    int GetImage(int) override { return m_nImage; }
    bool HasImage(int) override { return m_nImage != -1; }
    int GetTextWidth(CDC* pDC, int nItem, int nId) override { return pDC->GetTextExtent(GetText(nId, nItem)).cx; }
    CString GetText(int nId, int nItem) override
    {
        auto it = m_long.find({nItem, nId});
        if (it != m_long.end())
            return CString(it->second.c_str());
        return CString(("r" + std::to_string(nItem) + "c" + std::to_string(nId)).c_str());
    }
};

class CTestListOwner : public CWnd
{
public:
    std::vector<ListNotifyInfo> m_notes;
    std::vector<std::pair<WPARAM, LPARAM>> m_keys;
    std::vector<HWND> m_contextMenus;
    int m_nAnswer = 1;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnListNotify(WPARAM, LPARAM lParam)
    {
        ListNotifyInfo* pInfo = reinterpret_cast<ListNotifyInfo*>(lParam);
        m_notes.push_back(*pInfo);
        pInfo->nResult = m_nAnswer;
        return 0;
    }
    LRESULT OnKeyDownPosted(WPARAM wParam, LPARAM lParam)
    {
        m_keys.push_back({wParam, lParam});
        return 0;
    }
    LRESULT OnContextMenuPosted(WPARAM wParam, LPARAM)
    {
        m_contextMenus.push_back((HWND)wParam);
        return 0;
    }
};

inline const std::vector<CListColumn>& StandardColumns()
{
    static const std::vector<CListColumn> columns = [] {
        std::vector<CListColumn> list(3);
        const char* names[] = {"Name", "Size", "Date"};
        const int widths[] = {40, 30, 30};
        for (int i = 0; i < 3; ++i)
        {
            list[i].nId = i + 1;
            list[i].strName = names[i];
            list[i].strToolTip = (std::string("Tip of ") + names[i]).c_str();
            list[i].nWidth = list[i].nDefaultWidth = widths[i];
        }
        list[1].nFormat = 1;
        return list;
    }();
    return columns;
}

struct ListWindow
{
    CTestListOwner owner;
    CMyListCtrl list;
    CTestListSource source;

    ListWindow(int nItems, int nWidth = 400, int nHeight = 300,
               const std::vector<CListColumn>& columns = StandardColumns(), DWORD dwExtraStyle = 0)
    {
        // A window not made shows as a failure of the case, not as a crash further on.
        EXPECT_TRUE(owner.CreateEx(0, nullptr, "List", WS_POPUP, 0, 0, nWidth, nHeight, nullptr, nullptr));
        EXPECT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA |
                                    LVS_SHOWSELALWAYS | dwExtraStyle,
                                CRect(0, 0, nWidth, nHeight), &owner, 100));
        list.SetFont((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
        for (const CListColumn& column : columns)
            list.AddColumn(column);
        {
            // The header's sort arrows come from the controls' bitmaps, as in the program; only
            // for this call, so that the rest of the test loads the program's own resources.
            CControlsTestResources resources;
            list.UpdateColumns();
        }
        source.m_pList = &list;
        list.m_pDataSource = &source;
        list.SetItemCount(nItems);
    }
    ~ListWindow() { owner.DestroyWindow(); }

    static void Pump()
    {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }

    void Resize(int nWidth, int nHeight)
    {
        owner.SetWindowPos((const CWnd*)nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        list.SetWindowPos((const CWnd*)nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }

    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        const int nCount = (int)::SendMessageA(list.GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < nCount; ++i)
            widths.push_back(list.GetColumnWidth(i));
        return widths;
    }

    std::vector<std::string> HeaderNames() const
    {
        std::vector<std::string> names;
        const int nCount = (int)::SendMessageA(list.GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < nCount; ++i)
        {
            char szText[64] = "";
            HDITEMA item = {};
            item.mask = HDI_TEXT;
            item.pszText = szText;
            item.cchTextMax = sizeof(szText);
            ::SendMessageA(list.GetHeaderCtrl(), HDM_GETITEMA, i, (LPARAM)&item);
            names.push_back(szText);
        }
        return names;
    }

    std::vector<int> Order() const
    {
        const int nCount = (int)::SendMessageA(list.GetHeaderCtrl(), HDM_GETITEMCOUNT, 0, 0);
        std::vector<int> order(nCount);
        if (nCount)
            ::SendMessageA(list.GetHeaderCtrl(), HDM_GETORDERARRAY, nCount, (LPARAM)order.data());
        return order;
    }

    void DrawRow(CDC* pDC, int nItem)
    {
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = ODT_LISTVIEW;
        draw.CtlID = 100;
        draw.itemID = nItem;
        draw.itemAction = ODA_DRAWENTIRE;
        const UINT nState = list.GetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED);
        draw.itemState = ((nState & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((nState & LVIS_FOCUSED) ? ODS_FOCUS : 0);
        draw.hwndItem = list.m_hWnd;
        draw.hDC = pDC->m_hDC;
        list.GetItemRect(nItem, &draw.rcItem, LVIR_BOUNDS);
        list.DrawItem(&draw);
    }

    // The background, the header and the rows of the page, as a paint draws them.
    void Render(CPaintCanvas& canvas)
    {
        list.SendMsg(WM_ERASEBKGND, (WPARAM)canvas.Handle());
        ::SendMessageA(list.GetHeaderCtrl(), WM_PRINTCLIENT, (WPARAM)canvas.Handle(), PRF_CLIENT | PRF_ERASEBKGND);
        const int nTop = list.GetTopIndex();
        for (int i = nTop; i <= nTop + list.GetCountPerPage() && i < list.GetItemCount(); ++i)
            DrawRow(canvas.DC(), i);
    }

    // A mouse move over the middle of a cell, as the message loop hands it to the list.
    void MoveMouseOverCell(int nItem, int nColumn)
    {
        list.EnsureVisible(nItem, FALSE);
        CRect rcCell;
        list.GetSubItemRect(nItem, nColumn, LVIR_LABEL, &rcCell);
        POINT pt = {(rcCell.left + rcCell.right) / 2, (rcCell.top + rcCell.bottom) / 2};
        SendMouseMove(pt);
    }
    void SendMouseMove(POINT ptClient)
    {
        MSG msg = {};
        msg.hwnd = list.m_hWnd;
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(ptClient.x, ptClient.y);
        msg.pt = ptClient;
        list.ClientToScreen(&msg.pt);
        list.PreTranslateMessage(&msg);
    }

    LRESULT SendHeaderNotify(UINT nCode, int nItem, int cxy = 0)
    {
        HDITEMA item = {};
        item.mask = HDI_WIDTH;
        item.cxy = cxy;
        NMHEADERA header = {};
        header.hdr.hwndFrom = list.GetHeaderCtrl();
        header.hdr.idFrom = 0;
        header.hdr.code = nCode;
        header.iItem = nItem;
        header.pitem = &item;
        m_nLastCxy = -1;
        const LRESULT result = list.SendMsg(WM_NOTIFY, 0, (LPARAM)&header);
        m_nLastCxy = item.cxy;
        return result;
    }
    int m_nLastCxy = -1;
};

// The header's sort arrows (resources/draw_images.py).
const COLORREF kSortArrowGrey = RGB(128, 128, 128);

// The list as the display shows it, painted by itself (header images and scroll bars too), while
// this object lives; saved as a picture.
class ShownList
{
public:
    ShownList(ListWindow& window, const std::string& strShot) : m_window(window)
    {
        m_window.owner.ShowWindow(SW_SHOWNOACTIVATE);
        CWindowDriver::SaveScreenshot(m_window.list.m_hWnd, strShot);
        ::GetWindowRect(m_window.list.m_hWnd, &m_rcWindow);
        m_bCaptured = CWindowDriver::Capture(m_window.list.m_hWnd, m_nWidth, m_nHeight, m_pixels);
        EXPECT_TRUE(m_bCaptured);
    }
    ~ShownList() { m_window.owner.ShowWindow(SW_HIDE); }
    ShownList(const ShownList&) = delete;
    ShownList& operator=(const ShownList&) = delete;

    // Pixels of colour cr in a rectangle of the header's client area.
    int CountNear(const RECT& rcHeader, COLORREF cr) const
    {
        CRect rc(rcHeader);
        ::MapWindowPoints(m_window.list.GetHeaderCtrl(), nullptr, (POINT*)&rc, 2);
        rc.OffsetRect(-m_rcWindow.left, -m_rcWindow.top);
        return Count(rc, [cr](COLORREF crPixel) { return crPixel == cr; });
    }
    // A strip as wide as a scroll bar at the right of the window, left of the client area, that
    // shows more than the window colour.
    bool HasVerticalScrollBar() const
    {
        CRect rcClient;
        ::GetClientRect(m_window.list.m_hWnd, &rcClient);
        ::MapWindowPoints(m_window.list.m_hWnd, nullptr, (POINT*)&rcClient, 2);
        const int cxBar = ::GetSystemMetrics(SM_CXVSCROLL);
        if (m_rcWindow.right - rcClient.right < cxBar)
            return false;
        const CRect rcBar(rcClient.right - m_rcWindow.left, rcClient.top - m_rcWindow.top,
                          rcClient.right - m_rcWindow.left + cxBar, rcClient.bottom - m_rcWindow.top);
        const COLORREF crWindow = ::GetSysColor(COLOR_WINDOW);
        return Count(rcBar, [crWindow](COLORREF cr) { return cr != crWindow; }) > rcBar.Height();
    }

private:
    template <class Test>
    int Count(const CRect& rc, Test test) const
    {
        int nCount = 0;
        for (int y = std::max(0, (int)rc.top); m_bCaptured && y < rc.bottom && y < m_nHeight; ++y)
            for (int x = std::max(0, (int)rc.left); x < rc.right && x < m_nWidth; ++x)
            {
                const DWORD dw = m_pixels[y * m_nWidth + x];
                nCount += test(RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF)) ? 1 : 0;
            }
        return nCount;
    }

    ListWindow& m_window;
    CRect m_rcWindow;
    bool m_bCaptured = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<DWORD> m_pixels;
};
