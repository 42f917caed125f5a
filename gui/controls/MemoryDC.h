#pragma once
// Off-screen drawing of one rectangle: draw into the CMemoryDC with the target's own coordinates,
// and its destructor copies the rectangle to the target in one BitBlt (no flicker).

#include "ui/Gdi.h"

class CMemoryDC : public CDC
{
public:
    // An empty rectangle buffers the whole clip box of the target.
    CMemoryDC(HDC hTargetDC, const RECT* pRect);
    ~CMemoryDC() override;

private:
    HDC m_hTargetDC;
    // Spans from the origin to the rectangle's far corner, so drawing needs no offset.
    CBitmap m_bitmap;
    CRect m_rect;
    HGDIOBJ m_hOldBitmap;
};

// A copy of a screen rectangle (screen coordinates) as a bitmap the caller owns; null on failure.
HBITMAP CaptureScreenRect(const RECT* pRect);
// The same of a rectangle of any device context (in its coordinates).
HBITMAP CaptureDCRect(HDC hSourceDC, const RECT* pRect);
