/*
 * CMemoryDC buffers drawing on its way to a target: the constructor prepares bitmap and clipping,
 * the destructor copies the result out. The capture functions go the other way, from a DC into a
 * new bitmap.
 */
#include "gui/controls/MemoryDC.h"

CMemoryDC::CMemoryDC(HDC hTargetDC, const RECT* pRect) : m_hTargetDC(hTargetDC), m_hOldBitmap(nullptr)
{
    m_rect = pRect ? CRect(*pRect) : CRect();
    if (m_rect.IsRectEmpty())
        ::GetClipBox(hTargetDC, &m_rect);
    m_bOwned = Attach(::CreateCompatibleDC(hTargetDC));
    // The far corner sets the size: a rectangle from (100, 40) to (150, 60) needs a bitmap of 150
    // by 60.
    m_bitmap.CreateCompatibleBitmap(hTargetDC, m_rect.right, m_rect.bottom);
    m_hOldBitmap = SelectGdiObject(m_bitmap);
    // The strips above and left of the rectangle are never copied out, so drawing there is clipped
    // away.
    if (m_rect.top > 0)
        ::ExcludeClipRect(m_hDC, 0, 0, m_rect.right, m_rect.top);
    if (m_rect.left > 0)
        ::ExcludeClipRect(m_hDC, 0, m_rect.top, m_rect.left, m_rect.bottom);
}

CMemoryDC::~CMemoryDC()
{
    ::BitBlt(m_hTargetDC, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left, m_rect.top,
             SRCCOPY);
    SelectGdiObject(m_hOldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}

HBITMAP CaptureScreenRect(const RECT* pRect)
{
    HDC hScreenDC = ::GetDC(nullptr);
    if (!hScreenDC)
        return nullptr;
    HBITMAP hBitmap = CaptureDCRect(hScreenDC, pRect);
    ::ReleaseDC(nullptr, hScreenDC);
    return hBitmap;
}

HBITMAP CaptureDCRect(HDC hSourceDC, const RECT* pRect)
{
    HBITMAP hBitmap = nullptr;
    if (HDC hMemDC = ::CreateCompatibleDC(hSourceDC))
    {
        const int nWidth = pRect->right - pRect->left;
        const int nHeight = pRect->bottom - pRect->top;
        hBitmap = ::CreateCompatibleBitmap(hSourceDC, nWidth, nHeight);
        if (hBitmap)
        {
            // Selected out again below, before the caller receives it: a bitmap can be in just one
            // DC at a time.
            HGDIOBJ hOld = ::SelectObject(hMemDC, hBitmap);
            ::BitBlt(hMemDC, 0, 0, nWidth, nHeight, hSourceDC, pRect->left, pRect->top, SRCCOPY);
            ::SelectObject(hMemDC, hOld);
        }
        ::DeleteDC(hMemDC);
    }
    return hBitmap;
}
