#pragma once
// CControlBar: a bar along an edge of a frame window (toolbar, status bar). The frame places its
// visible bars on every size change; a bar brings its items up to date through the frame's
// command routing when the application is idle (WM_IDLEUPDATECMDUI).
//
// Bar styles (the CBRS_ bits) are the bar's own and never reach the window: Create strips them.
// The controls place themselves at the top (toolbar) or bottom (status bar) of their parent.

#include "ui/CmdUI.h"
#include "ui/Wnd.h"

// Ids of the bars and of the frame's client window.
const UINT AFX_IDW_TOOLBAR = 0xE800;
const UINT AFX_IDW_STATUS_BAR = 0xE801;
const UINT AFX_IDW_PANE_FIRST = 0xE900;
// The stretching pane of a status bar (its text is the frame's message: "Ready", menu prompts).
const UINT ID_SEPARATOR = 0;
// Texts of the frame's first status pane.
const UINT AFX_IDS_IDLEMESSAGE = 57345;   // "Ready"

const DWORD CBRS_ALIGN_TOP = 0x1000;
const DWORD CBRS_ALIGN_BOTTOM = 0x4000;
const DWORD CBRS_BORDER_TOP = 0x0200;
const DWORD CBRS_BORDER_BOTTOM = 0x0800;
const DWORD CBRS_TOOLTIPS = 0x0010;
const DWORD CBRS_FLYBY = 0x0020;
const DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
const DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
const DWORD CBRS_ALL = 0xFFFF;

class CFrameWnd;

class CControlBar : public CWnd
{
public:
    // Brings the bar's items up to date through pTarget's command routing.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) = 0;
    // Puts the bar at its edge of the parent's client area at the height it needs (the control
    // does this itself); the frame then lays out the rest around the bars.
    virtual void RepositionBar() = 0;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    CFrameWnd* GetParentFrame() const;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);

    DWORD m_dwStyle = 0;
};
