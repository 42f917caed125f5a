/*
 * Begin either reuses the memory DC, when target and size match, or has Create rebuild it. Both
 * paths end with a clean state saved by SaveDC, which the next Begin or Release restores.
 */
#include "gui/controls/ListRowCanvas.h"

CDC* CListRowCanvas::Begin(HDC hTarget, const CSize& size, HFONT hFont)
{
    if (m_dc.m_hDC && hTarget == m_hTarget && size == m_size)
    {
        ::RestoreDC(m_dc.m_hDC, m_nFreshState);
        // RestoreDC takes the saved state off the DC's stack, so it is saved again for the next
        // row.
        m_nFreshState = ::SaveDC(m_dc.m_hDC);
        // A new bitmap starts black.
        ::PatBlt(m_dc.m_hDC, 0, 0, size.cx, size.cy, BLACKNESS);
    }
    else if (!Create(hTarget, size))
    {
        Release();
        return nullptr;
    }
    ::SelectObject(m_dc.m_hDC, hFont);
    m_dc.SetBkMode(TRANSPARENT);
    return &m_dc;
}

bool CListRowCanvas::Create(HDC hTarget, const CSize& size)
{
    Release();
    if (!m_dc.CreateCompatibleDC(CDC::FromHandle(hTarget)) ||
        !m_bitmap.CreateCompatibleBitmap(hTarget, size.cx, size.cy))
        return false;
    m_hOldBitmap = m_dc.SelectGdiObject(m_bitmap.m_hObject);
    // Saved with the bitmap already selected, so that restoring this state keeps the bitmap in the
    // DC.
    m_nFreshState = ::SaveDC(m_dc.m_hDC);
    m_hTarget = hTarget;
    m_size = size;
    return m_nFreshState != 0;
}

void CListRowCanvas::Release()
{
    if (m_dc.m_hDC)
    {
        if (m_nFreshState)
            ::RestoreDC(m_dc.m_hDC, m_nFreshState);
        if (m_hOldBitmap)
            m_dc.SelectGdiObject(m_hOldBitmap);
        m_dc.DeleteDC();
    }
    m_bitmap.DeleteObject();
    m_hOldBitmap = nullptr;
    m_hTarget = nullptr;
    m_size = CSize();
    m_nFreshState = 0;
}
