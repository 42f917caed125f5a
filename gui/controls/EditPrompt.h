#pragma once
// The grey prompt of empty edit fields ("Please specify command path here") and their context
// menu in the XP look; and the brush that paints dialog and static backgrounds in the theme's
// light colour.

#include "gui/controls/MenuXPHandlers.h"
#include "ui/Wnd.h"

// Takes over the edit's window: the prompt shows while the edit is empty, enabled and not
// focused, and the edit gets the program's context menu.
void SetEditPrompt(CWnd* pEdit, const char* pszPrompt);

// For CTLCOLOR_DLG and CTLCOLOR_STATIC: the shared brush, with the context's background colour
// set; null for every other kind (the caller then uses its default handling).
HBRUSH GetCtlColorBrush(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

class CEditPrompt : public CWnd
{
public:
    CEditPrompt(CWnd* pEdit, const char* pszPrompt);

    bool IsEditControl();
    // The prompt shows now: the edit is empty, enabled and not focused.
    bool ShowsPrompt() const;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    void OnSetFocus(CWnd*);
    void OnKillFocus(CWnd*);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DECLARE_MENUXP_HANDLERS()
    void OnEditCommand(UINT nCommand);
    void OnUpdateEditCommand(CCmdUI* pCmdUI);
    // The object lives until the window's last message has been handled.
    void PostNcDestroy() override { delete this; }

private:
    void DrawPrompt(CDC* pDC);
    void RedrawIfEmpty();

    CString m_strPrompt;
    // The handle, not the wrapper it came in: callers pass GetDlgItem's temporaries, which are
    // deleted at the next idle pass or the end of any modal loop while the edit stays on screen.
    HWND m_hEdit;
    bool m_bIsEdit = false;
    bool m_bIsEditKnown = false;
};
