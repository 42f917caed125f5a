/*
 * Subclasses an edit field to draw a grey hint while it is empty, and gives it the shared edit
 * menu. SetEditPrompt makes one heap object per field, which deletes itself when the window is
 * gone. ShowsPrompt decides at each paint between the hint and the control's own drawing, and
 * focus changes force a repaint because they alter that decision. All prompts share one font and
 * colour.
 */
#include "gui/controls/EditPrompt.h"

#include "gui/controls/ContextMenu.h"
#include "gui/controls/EditCommands.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/WindowsVersion.h"

#include <cstring>

namespace
{
// Made by the first prompt of the run.
struct PromptLook
{
    CFont font;
    COLORREF crPrompt;
    PromptLook() : crPrompt(::GetSysColor(COLOR_GRAYTEXT))
    {
        LOGFONTA logFont = {};
        ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
        font.CreateFromLogFont(&logFont);
    }
};

PromptLook& GetPromptLook()
{
    static PromptLook look;
    return look;
}

CBrush& GetDialogBrush()
{
    static CBrush brush;
    // The brush is made at the first request and shared afterwards, so callers must not delete it.
    if (!brush.m_hObject)
        brush.CreateSolidBrush(GetThemeLightColor());
    return brush;
}
}

void SetEditPrompt(CWnd* pEdit, const char* pszPrompt)
{
    CEditPrompt* pPrompt = new CEditPrompt(pEdit, pszPrompt);
    // Only a failed attachment is deleted here; after a successful one PostNcDestroy frees the
    // object, and a delete here would free it twice.
    if (!pPrompt->SubclassWindow(pEdit->m_hWnd))
    {
        delete pPrompt;
        return;
    }
    CMenuXP::SetXPLook(pEdit, TRUE);
}

HBRUSH GetCtlColorBrush(CDC* pDC, CWnd*, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC)
        return nullptr;
    // Text is drawn on the context's own background colour, which must match the brush or a band
    // would show behind it.
    pDC->SetBkColor(GetThemeLightColor());
    return (HBRUSH)GetDialogBrush().m_hObject;
}

BEGIN_MESSAGE_MAP(CEditPrompt, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CONTEXTMENU()
ON_MENUXP_MESSAGES()
ON_EDIT_MENU_COMMANDS()
END_MESSAGE_MAP()

CEditPrompt::CEditPrompt(CWnd* pEdit, const char* pszPrompt) : m_strPrompt(pszPrompt), m_hEdit(pEdit->m_hWnd)
{
    GetPromptLook();
}

bool CEditPrompt::IsEditControl()
{
    if (!m_bIsEditKnown)
    {
        char szClass[128] = "";
        ::GetClassNameA(m_hWnd, szClass, sizeof(szClass));
        // A part of the name is enough, so "RichEdit20A" counts as well as "Edit". If the name
        // cannot be read, the buffer stays empty and the answer is no.
        m_bIsEdit = std::strstr(szClass, "Edit") != nullptr;
        m_bIsEditKnown = true;
    }
    return m_bIsEdit;
}

bool CEditPrompt::ShowsPrompt() const
{
    const HWND hFocus = ::GetFocus();
    return ::GetWindowTextLengthA(m_hWnd) == 0 && hFocus != m_hWnd && hFocus != m_hEdit && ::IsWindowEnabled(m_hWnd);
}

void CEditPrompt::DrawPrompt(CDC* pDC)
{
    // The control handles the message first, so the prompt drawn afterwards covers what it
    // painted.
    Default();
    if (!ShowsPrompt())
        return;
    PromptLook& look = GetPromptLook();
    CRect rcClient;
    GetClientRect(&rcClient);
    CGdiSelection font(pDC->m_hDC, look.font.m_hObject);
    pDC->SetTextColor(look.crPrompt);
    pDC->SetBkColor(::GetSysColor(COLOR_WINDOW));
    pDC->FillSolidRect(&rcClient, ::GetSysColor(COLOR_WINDOW));
    // The shift comes after the fill, so the background still covers the whole client area.
    if (GetOSVersionCode() < 0x8004)
        rcClient.OffsetRect(0, -2);
    pDC->DrawString(m_strPrompt, &rcClient, DT_VCENTER | DT_SINGLELINE);
}

BOOL CEditPrompt::OnEraseBkgnd(CDC* pDC)
{
    DrawPrompt(pDC);
    return TRUE;
}

void CEditPrompt::OnPaint()
{
    // This is tested before CPaintDC is made, because its BeginPaint would validate the region and
    // leave the control nothing to paint.
    if (!ShowsPrompt())
    {
        Default();
        return;
    }
    CPaintDC dc(this);
    DrawPrompt(&dc);
}

void CEditPrompt::RedrawIfEmpty()
{
    // A field with text looks the same with or without focus as far as the prompt goes, so it is
    // not redrawn.
    if (::GetWindowTextLengthA(m_hWnd) == 0)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CEditPrompt::OnSetFocus(CWnd*)
{
    Default();
    RedrawIfEmpty();
}

void CEditPrompt::OnKillFocus(CWnd*)
{
    Default();
    RedrawIfEmpty();
}

void CEditPrompt::OnContextMenu(CWnd*, CPoint point)
{
    // Other windows, such as a combo box, keep their own context-menu handling.
    if (!IsEditControl())
    {
        Default();
        return;
    }
    // The window is its own menu owner, so updates and the chosen command come back to the two
    // handlers below.
    TrackContextMenu(this, this, &point, IDR_EDIT_MENU, FALSE);
}

void CEditPrompt::OnEditCommand(UINT nCommand)
{
    RunEditCommand(m_hWnd, nCommand);
}

void CEditPrompt::OnUpdateEditCommand(CCmdUI* pCmdUI)
{
    UpdateEditCommandUI(m_hWnd, pCmdUI);
}
