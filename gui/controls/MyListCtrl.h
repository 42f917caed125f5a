#pragma once
// CMyListCtrl: the owner-data, owner-drawn report list of the backup-set explorer. Cells, images
// and row backgrounds come from the owner's IListDataSource; columns have widths in percent of
// the client width, a minimum width and a visibility the user changes from the header's menu;
// header clicks ask the owner to sort; cells whose text was cut and header items show tooltips;
// the layout and sort are kept in the registry.
//
// The owner creates it with LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA, adds its columns,
// calls UpdateColumns, sets m_pDataSource and gives the row count with SetItemCount.

#include "gui/controls/AdjustListCtrl.h"
#include "gui/controls/ListColumn.h"
#include "gui/controls/ListRowCanvas.h"
#include "gui/controls/MenuXPHandlers.h"
#include "ui/CommonCtrls.h"
#include "ui/ImageList.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CMyListCtrl : public CAdjustListCtrl
{
public:
    // Header-menu commands besides the column ids.
    enum HeaderCommand
    {
        CMD_REMOVE_COLUMN = -2,
        CMD_RESET_COLUMNS = -3,
        CMD_SHOW_ALL = -5,
        CMD_ADJUST_WIDTH = -6,
    };

    CMyListCtrl();
    ~CMyListCtrl() override;

    void AddColumn(const CListColumn& column);
    void UpdateColumns();
    void FitColumns(bool bForce);
    // The widths a fit gives the shown columns by position (-1: left alone); empty when the
    // fit leaves them all alone.
    std::vector<int> FittedWidths(bool bForce) const;
    void YieldRoom(std::vector<int>& widths, int nClientWidth) const;
    void AutoSizeColumn(int nPos);
    void AutoSizeAllColumns();
    void ResetColumns();
    void SortByColumn(int nId);
    void RequestSort();
    virtual int NotifyOwner(int nCode, int nArg1, int nArg2);

    void SetItemCount(int nItems);
    // What a list without rows says in their place (why it is empty); empty for nothing.
    void SetEmptyText(const CString& strText);
    int GetSelectedItem() const;
    void ClearSelection();
    void SelectAll();
    // For the data source's DrawCell: true when the text is wider than the rectangle.
    bool DrawCellText(CDC* pDC, RECT* prcText, const CString& strText, int nColumnId);

    void SaveState(const char* pszKey);
    void LoadState(const char* pszKey);

    // The header's context menu for a header position (-1: the point is on no item), and what a
    // command chosen from it does.
    bool BuildHeaderMenu(CMenu& menu, CMenu& customize, int nPos);
    void RunHeaderCommand(int nCommand, int nPos);

    const std::list<std::unique_ptr<CListColumn>>& GetColumns() const { return m_lstColumns; }
    // The record shown at a list column index, or null.
    CListColumn* GetColumnAt(int nPos) const;
    int GetSortColumn() const { return m_nSortColumn; }
    int GetSortDirection() const { return m_nSortDirection; }
    bool IsCellTruncated(int nItem, int nColumn) const;
    // The text the tooltip holds for the cells or the header.
    CString GetToolText(bool bHeader) const;

    void AdjustColumns() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DrawItem(LPDRAWITEMSTRUCT pDraw) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    IListDataSource* m_pDataSource = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnTimer(UINT_PTR) {}
    DECLARE_MENUXP_HANDLERS()

private:
    BOOL OnHeaderNotify(NMHEADERA* pHeader, LRESULT* pResult);
    void OnHeaderEndTrack(const NMHEADERA* pHeader);
    bool OnHeaderItemChanging(NMHEADERA* pHeader, LRESULT* pResult);
    int GetMinWidth(int nPos) const;
    int GetColumnId(int nPos) const;
    int FindHeaderItem(POINT ptScreen) const;
    void CreateHeaderImages();
    void InsertListColumn(const CListColumn& column);
    void ApplyWidths(const std::vector<int>& widths);
    void DrawEmptyText(CDC* pDC, CRect rcArea);
    void UpdateNarrow();
    // Stops or resumes the list's drawing (and its layout after each change).
    void SetDrawing(bool bDraw);
    // A cell's column and places in its row's own coordinates.
    struct CellPlace
    {
        int nPos;
        int nId;
        CRect rcCell;
        CRect rcText;
    };
    // The cells' places, the same for every row of a paint.
    struct RowLayout
    {
        bool bValid = false;
        int nLeft = 0;
        CSize size;
        int nRowLeft = 0;
        int x0 = 0;
        std::vector<CellPlace> cells;
    };
    // What the rows of one paint share besides their layout.
    struct RowPaint
    {
        bool bValid = false;
        HFONT hFont = nullptr;
        bool bFocus = false;
    };
    const RowLayout& GetRowLayout(int nItem, const CRect& rcBounds, int nRowLeft);
    void DrawRow(CDC* pDC, int nItem, UINT nState, const CRect& rcBounds);
    void DrawRowCells(CDC* pDC, int nItem, UINT nState, const RowLayout& layout);
    // Ends what the rows of a paint (or of one row drawn outside a paint) shared.
    void EndRows();
    void CreateToolTip();
    void UpdateHeaderToolTip(POINT ptScreen);
    void UpdateCellToolTip(POINT ptClient);
    void SetToolText(UINT_PTR nTool, const CString& strText);
    CListColumn* FindColumn(int nId) const;
    void ApplyOrder(const std::vector<int>& order);

    static uint64_t CellKey(int nItem, int nColumn) { return (uint64_t)(uint32_t)nItem << 32 | (uint32_t)nColumn; }

    std::list<std::unique_ptr<CListColumn>> m_lstColumns;
    std::list<std::unique_ptr<CListColumn>> m_lstDefaultColumns;
    std::map<int, CListColumn*> m_mapPosition;
    int m_nSortColumn = -1;
    int m_nSortDirection = 1;
    int m_nFirstColumnMinWidth = 50;
    CImageList m_imgHeader;
    bool m_bFitting = false;
    bool m_bTracking = false;
    bool m_bClamped = false;
    bool m_bNarrow = false;
    CToolTipCtrl m_wndToolTip;
    int m_nHotItem = -1;
    int m_nHotSubItem = -1;
    // Cells whose text was cut when last drawn: row and list column in one key wide enough for
    // any row.
    std::set<uint64_t> m_setTruncated;
    DRAWTEXTPARAMS m_dtp;
    bool m_bPainting = false;
    RowPaint m_rowPaint;
    RowLayout m_rowLayout;
    CListRowCanvas m_rowCanvas;
    COLORREF m_crSortTint;
    CString m_strEmptyText;
    CWnd* m_pOwner = nullptr;
};
