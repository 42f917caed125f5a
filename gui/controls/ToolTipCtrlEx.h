#pragma once
// CToolTipCtrlEx: a list of tools, each a window (or nothing on the screen) with the text, icon
// and buttons of its balloon. The balloon of a tool's window shows when the mouse rests on it,
// and any tool's balloon shows on its owner's request (ShowTool), pointing at a screen rectangle;
// input hides it again. The owner passes every message of its thread to RelayEvent.

#include "gui/controls/ToolTipWndEx.h"

#include <list>
#include <memory>

struct CToolTipExTool
{
    CToolTipExTool() = default;
    CToolTipExTool(const CToolTipExTool&) = delete;
    CToolTipExTool& operator=(const CToolTipExTool&) = delete;
    ~CToolTipExTool()
    {
        if (hIcon != nullptr)
            ::DestroyIcon(hIcon);
    }

    UINT nID = 0;
    HWND hWnd = nullptr;   // null: a tool without a window, shown only on request
    int nFlags = 0;        // the balloon's parts (CToolTipWndEx::PART_...)
    CString strText;
    HICON hIcon = nullptr;   // owned
    CString strCloseCaption;
    CString strCheckCaption;   // kept, not shown: the check box carries the balloon's own caption
};

// Where the user's "Do not show this again" choice belongs; the owner sets it, the control
// neither reads nor writes it.
struct CShowAgainLocation
{
    HKEY hRoot = nullptr;
    CString strKeyPath;
    CString strValuePattern;
};

class CToolTipCtrlEx : public CToolTipWndEx
{
public:
    static const UINT_PTR SHOW_TIMER = 1;
    static const UINT HOVER_DELAY_MS = 500;
    static const UINT REQUEST_DELAY_MS = 100;
    // What GetToolPolicy allows.
    enum
    {
        POLICY_HOVER = 1,
        POLICY_REQUEST = 2
    };

    // The record takes ownership of hIcon. A tool without a window never gets the check box.
    void AddTool(UINT nID, CWnd* pWnd, const CString& strText, HICON hIcon, BOOL bCloseButton, BOOL bCheckBox,
                 const CString& strCloseCaption, const CString& strCheckCaption);
    void RemoveAllTools();
    void RelayEvent(const MSG* pMsg);
    // Shows the balloon of tool nID pointing at a screen rectangle.
    void ShowTool(UINT nID, const RECT* prcItem);
    void OnHide() override;
    virtual int GetToolPolicy(UINT nID);
    // The tool's balloon was closed; bNotChecked: its check box was left clear.
    virtual void OnToolClosed(UINT, BOOL) {}

    // The point a request's balloon points at for the item rectangle: on the side of the item
    // with clearly more room in the parent.
    static POINT ComputeAnchor(const RECT& rcItem, const RECT& rcParent);

    std::list<std::unique_ptr<CToolTipExTool>> m_lstTools;
    POINT m_ptAnchor = {0, 0};
    bool m_bHoverTimer = false;
    bool m_bRequested = false;
    CToolTipExTool* m_pCurrentTool = nullptr;
    CShowAgainLocation m_regShowAgain;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR nIDEvent);

private:
    void ShowToolNow(CToolTipExTool* pTool, UINT nDelay);
    void StopHoverTimer();
    void OnMouseMoveEvent();
    CToolTipExTool* FindTool(UINT nID) const;
    CToolTipExTool* FindToolUnderCursor(const POINT& pt) const;
    CRect GetOwnerRect() const;
};
