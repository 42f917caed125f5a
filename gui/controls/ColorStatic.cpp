#include "gui/controls/ColorStatic.h"

#include "ui/WindowMessages.h"

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CColorStatic::CColorStatic() : m_crBack(::GetSysColor(COLOR_BTNFACE))
{
    m_font.Attach(::GetStockObject(DEFAULT_GUI_FONT));
}

CColorStatic::~CColorStatic()
{
    m_font.Detach();
}

BOOL CColorStatic::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CColorStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CGdiSelection font(dc, m_font);
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(m_crText);
    dc.SetBkColor(m_crBack);
    dc.FillSolidRect(&rc, m_crBack);
    // One line even for a text with line breaks: drawn as they are, they show as boxes.
    CString strText = GetText();
    strText.Replace("\r\n", " ");
    strText.Replace('\r', ' ');
    strText.Replace('\n', ' ');
    dc.DrawString(strText, &rc, DT_SINGLELINE | DT_VCENTER);
}
