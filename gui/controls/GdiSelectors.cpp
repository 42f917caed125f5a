/*
 * Selectors keep the handle that SelectObject displaced and select it back before deleting their
 * own object, because GDI does not delete an object that is still selected somewhere. The device
 * context is only borrowed and must outlive the selector. CFontSelector can change its font and
 * text colour repeatedly; both of its font paths meet in SelectHandle, whose flag tells Unselect
 * whether the font is to be deleted.
 */
#include "gui/controls/GdiSelectors.h"

// ---- CPenSelector ------------------------------------------------------------------------------

CPenSelector::CPenSelector(HDC hDC, COLORREF crColor) : m_hDC(hDC)
{
    CreatePen(PS_SOLID, 1, crColor);
    m_hOldPen = ::SelectObject(m_hDC, m_hObject);
}

CPenSelector::~CPenSelector()
{
    ::SelectObject(m_hDC, m_hOldPen);
    DeleteObject();
}

// The displaced pen goes back before the coloured one is deleted. m_hOldPen is not reassigned, so
// the destructor still restores the pen found at construction, however many colours were used.
void CPenSelector::SetColor(COLORREF crColor)
{
    ::SelectObject(m_hDC, m_hOldPen);
    DeleteObject();
    CreatePen(PS_SOLID, 1, crColor);
    ::SelectObject(m_hDC, m_hObject);
}

// ---- CBrushSelector ----------------------------------------------------------------------------

CBrushSelector::CBrushSelector(HDC hDC, COLORREF crColor) : m_hDC(hDC)
{
    if (crColor == kNullBrushColor)
        CreateStockObject(NULL_BRUSH);
    else
        CreateSolidBrush(crColor);
    m_hOldBrush = ::SelectObject(m_hDC, m_hObject);
}

CBrushSelector::~CBrushSelector()
{
    ::SelectObject(m_hDC, m_hOldBrush);
    DeleteObject();
}

// ---- CFontSelector -----------------------------------------------------------------------------

CFontSelector::CFontSelector(HDC hDC, COLORREF crText) : m_hDC(hDC)
{
    // The size the structure had before Vista: the larger one is refused by older systems.
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = 340;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        SelectFont(::CreateFontIndirectA(&metrics.lfMenuFont));
    if (crText != kKeepTextColor)
        SetTextColor(crText);
}

CFontSelector::CFontSelector(HDC hDC, int nStockFont, COLORREF crText) : m_hDC(hDC)
{
    SelectStockFont(nStockFont);
    if (crText != kKeepTextColor)
        SetTextColor(crText);
}

CFontSelector::~CFontSelector()
{
    Unselect();
    if (m_crOldText != CLR_INVALID)
        ::SetTextColor(m_hDC, m_crOldText);
}

void CFontSelector::SelectStockFont(int nStockFont)
{
    SelectHandle((HFONT)::GetStockObject(nStockFont), false);
}

void CFontSelector::SelectFont(HFONT hFont)
{
    SelectHandle(hFont, true);
}

void CFontSelector::SetTextColor(COLORREF crText)
{
    // Only the first change stores the previous colour: after red and then blue, the destructor
    // still returns to the colour from before red.
    COLORREF crPrevious = ::SetTextColor(m_hDC, crText);
    if (m_crOldText == CLR_INVALID)
        m_crOldText = crPrevious;
}

void CFontSelector::SelectHandle(HFONT hFont, bool bOwned)
{
    // Dropping the former font first makes the selection below displace the context's original
    // font again, not one of the selector's own.
    Unselect();
    m_hFont = hFont;
    m_bOwned = bOwned;
    m_hOldFont = ::SelectObject(m_hDC, hFont);
}

void CFontSelector::Unselect()
{
    if (m_hOldFont)
        ::SelectObject(m_hDC, m_hOldFont);
    if (m_bOwned && m_hFont)
        ::DeleteObject(m_hFont);
    m_hOldFont = nullptr;
    m_hFont = nullptr;
    m_bOwned = false;
}

// ---- CBoldFontSelector -------------------------------------------------------------------------

CBoldFontSelector::CBoldFontSelector(HDC hDC, BOOL bBold) : m_hDC(hDC)
{
    LOGFONTA logFont = {};
    if (!::GetObjectA(::GetCurrentObject(hDC, OBJ_FONT), sizeof(logFont), &logFont))
        return;
    // Only exactly 700 counts as bold: a font of weight 600 is remade at 700 when bold is asked
    // for, but stays at 600 when normal is.
    const bool bIsBold = logFont.lfWeight == FW_BOLD;
    if (bIsBold == (bBold != FALSE))
        return;
    logFont.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    if (CreateFromLogFont(&logFont))
        m_hOldFont = ::SelectObject(m_hDC, m_hObject);
}

CBoldFontSelector::~CBoldFontSelector()
{
    // Null when the constructor returned early or could not make the font; the context then still
    // holds its own font.
    if (m_hOldFont)
        ::SelectObject(m_hDC, m_hOldFont);
    DeleteObject();
}
