#pragma once
// The column at the left of the main view: collapsible groups of items (links that carry a menu
// command, plain and bold texts, a percentage bar, separators) over a logo. A click on a caption
// collapses or expands its group; a click on a link posts the link's command to the main window
// once per press (a double-click does not repeat it). A panel lower than its groups scrolls; the
// logo below them shows only where they leave room for it.
//
// A link is enabled exactly when its command is, as the main window's command route says for its
// menus and toolbar: a disabled one is greyed and does not react to the mouse.

#include "gui/controls/BitmapImageList.h"
#include "ui/Gdi.h"
#include "ui/String.h"
#include "ui/Wnd.h"

#include <list>
#include <vector>

enum class TaskItemKind
{
    Link = 0,
    Text = 1,
    BoldText = 2,
    Progress = 3,
    Separator = 4,
};

struct TaskItem
{
    CString strText;     // as shown: a text item wrapped to the panel's width
    CString strSource;   // as given
    int nValue = 0;      // a link's command, a bar's percentage
    int nLines = 0;      // a text held to this many lines (0: as many as it wraps to)
    RECT rcItem = {0, 0, 0, 0};
    int nTextHeight = 0;
    bool bHot = false;
    bool bEnabled = true;   // a link: whether its command is enabled
    TaskItemKind nKind = TaskItemKind::Text;
};

struct TaskGroup
{
    std::list<TaskItem> lstItems;
    // The items shown before the group was cleared, until the next Refresh compares them: they
    // are what the panel draws and the mouse meets meanwhile, laid out as the new ones are not.
    std::list<TaskItem> lstShown;
    bool bRefilling = false;

    std::list<TaskItem>& Shown() { return bRefilling ? lstShown : lstItems; }
    const std::list<TaskItem>& Shown() const { return bRefilling ? lstShown : lstItems; }
    CString strCaption;
    RECT rcGroup = {0, 0, 0, 0};
    RECT rcHeader = {0, 0, 0, 0};
    bool bExpanded = true;
    bool bHot = false;
};

class CTaskPanel : public CWnd
{
public:
    static const int kHeaderHeight = 24;

    CTaskPanel() = default;
    virtual ~CTaskPanel() = default;

    int AddGroup(const CString& strCaption);
    void AddLink(int nGroup, int nCommand, const char* pszText);
    // With nLines, the text always takes that many lines: cut after the last with "...", or
    // filled up, so that a text that changes while shown never moves the items below it.
    void AddText(int nGroup, const CString& strText, bool bBold, int nLines = 0);
    void AddProgress(int nGroup, int nPercent);
    void AddSeparator(int nGroup);
    void ClearGroup(int nGroup);
    // Lays out and draws the groups again; when groups were refilled (ClearGroup, then the adds)
    // with the very items they held, nothing changes: the items keep their places and hot state.
    void Refresh();
    // Asks the main window's command route for each link's state and redraws the links that
    // changed. The owner calls it when the commands' states may have changed (at idle time).
    void UpdateLinkStates();
    bool SetImage(UINT nBitmapId);
    // Scrolls the panel as little as it takes to show the command's link whole (with its group's
    // lower edge when there is room).
    void ScrollIntoView(int nCommand);
    // The rectangle of the command's link, in screen coordinates.
    bool GetItemRect(int nCommand, RECT* pRect) const;

    const std::vector<TaskGroup>& GetGroups() const { return m_vecGroups; }
    const RECT& GetExtent() const { return m_rcExtent; }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnSysColorChange();

private:
    void AddItem(int nGroup, TaskItemKind nKind, const CString& strText, int nValue, int nLines = 0);
    void Layout();
    int PlaceGroups(CDC& dc, const CRect& rcArea);
    void ScrollContent(int nContentHeight, int nClientHeight);
    int ScrollTarget(int nCode) const;
    void ScrollTo(int nPosition);
    int MeasureItem(CDC& dc, TaskItem& item, const RECT& rcMeasure);
    void Render(CDC& dc);
    void DrawGroup(CDC& dc, const TaskGroup& group, bool bHeaderOnly);
    void DrawItem(CDC& dc, const TaskItem& item);
    void RedrawClipped(const TaskGroup& group, const RECT& rcClip, bool bHeaderOnly);
    void ClearHot();
    bool KeepUnchangedItems();
    // True when a link's state changed.
    bool ReadLinkStates();
    void RedrawAll();
    bool IsOverTarget(CPoint point) const;
    CString WrapText(const CString& strText, int nLines);
    void RewrapTexts(const CRect& rcClient);

    std::vector<TaskGroup> m_vecGroups;
    RECT m_rcExtent = {0, 0, 0, 0};
    CBitmap m_bmpBuffer;
    int m_nPressedGroup = -1;
    int m_nPressedId = -1;
    bool m_bRefreshed = false;
    bool m_bAdded = false;   // a group or items added without refilling a group
    SIZE m_sizeImage = {0, 0};
    bool m_bLogoShown = false;
    int m_nScroll = 0;   // pixels of the groups scrolled out above the panel
    CImageListEx m_imgLogo;
};
