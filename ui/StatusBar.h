#pragma once
// CStatusBar: the common status bar control as a bar of a frame. Panes are given by command ids
// (SetIndicators); a pane's first text is the string with its id, and its update handler keeps
// it current on every idle pass (SetText). ID_SEPARATOR makes the stretching pane that shows the
// frame's messages ("Ready" and the prompts of menu items).

#include "ui/ControlBar.h"

#include <commctrl.h>

#include <vector>

// Pane styles (SetPaneInfo).
const UINT SBPS_NORMAL = 0x0000;
const UINT SBPS_NOBORDERS = SBT_NOBORDERS;
const UINT SBPS_POPOUT = SBT_POPOUT;
const UINT SBPS_OWNERDRAW = SBT_OWNERDRAW;
const UINT SBPS_DISABLED = 0x04000000;
const UINT SBPS_STRETCH = 0x08000000;

class CStatusBar : public CControlBar
{
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id; the first ID_SEPARATOR stretches. FALSE when the bar has no window.
    BOOL SetIndicators(const UINT* pIDArray, int nIDCount);

    int CommandToIndex(UINT nID) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, RECT* pRect) const { SendMsg(SB_GETRECT, nIndex, (LPARAM)pRect); }
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, const char* pszText, BOOL bUpdate = TRUE);
    int GetCount() const { return (int)m_panes.size(); }

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
    void RepositionBar() override { SendMsg(WM_SIZE); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT nType, int cx, int cy);
    // Gives the control its parts: fixed panes at their widths, the stretching one takes the rest.
    void UpdateParts();

private:
    struct Pane
    {
        UINT nID;
        UINT nStyle;
        int cxWidth;
        CString strText;
    };
    void ShowPaneText(int nIndex);
    std::vector<Pane> m_panes;
};
