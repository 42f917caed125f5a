#pragma once
// The right-hand area of the main window: a main pane that takes the space that is left and,
// below it, a stack of captioned panes. A click on a caption collapses or expands its pane; a
// drag of a caption's top edge resizes it (down to 15 pixels or less collapses it). Heights and
// states are kept in the registry. Commands go to the pane with the keyboard focus, else to the
// main pane.

#include "ui/Gdi.h"
#include "ui/String.h"
#include "ui/Wnd.h"

#include <list>

class CPaneStack : public CWnd
{
public:
    struct Pane
    {
        CWnd* pWnd;
        int nId;
        int nHeight;      // below the caption, as the owner, the user or the registry set it
        RECT rcCaption;   // as last laid out
        int nState;       // 0 expanded, 1 collapsed
        CString strCaption;
    };
    enum HitPart
    {
        kHitCaption = 0,
        kHitEdge = 1,
    };
    static const int kCaptionHeight = 24;

    CPaneStack() = default;
    virtual ~CPaneStack() = default;

    BOOL Create(CWnd* pMainPane, CWnd* pParent, UINT nId);
    BOOL AddPane(CWnd* pWnd, int nId, int nHeight, const CString& strCaption);
    void SetPaneCaption(int nId, const CString& strCaption);
    void LoadState(const char* pszKey);
    void SaveState(const char* pszKey);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, CmdHandlerInfo* pHandlerInfo) override;

    // The pane under the client point and the part hit; -1 for none.
    int HitTest(CPoint point, int& nPart) const;
    const std::list<Pane>& GetPanes() const { return m_lstPanes; }
    void Layout();

protected:
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

private:
    Pane* FindPane(int nId);
    void DrawCaption(CDC* pDC, const Pane& pane, bool bPressed);
    void RedrawCaption(int nId, bool bPressed = false);
    void TogglePane(int nId);
    void Drag(CPoint point);
    void TrackHot(CPoint point);
    void Repaint() { ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

    CWnd* m_pMainPane = nullptr;
    std::list<Pane> m_lstPanes;
    CFont m_fontCaption;
    int m_nPressedPane = -1;
    int m_nDragPane = -1;
    int m_nDragY = 0;
    int m_nHotPane = -1;
};
