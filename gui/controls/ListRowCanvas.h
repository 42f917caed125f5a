#pragma once
// CListRowCanvas: the off-screen bitmap a list draws its rows into before copying each to the
// screen. The rows of one paint share it: each row gets it back in the state of a new DC (black
// pixels, default colours and objects) with the list's font selected and a transparent
// background, so what a row draws does not depend on the rows before it.

#include "ui/Gdi.h"

class CListRowCanvas
{
public:
    CListRowCanvas() = default;
    ~CListRowCanvas() { Release(); }
    CListRowCanvas(const CListRowCanvas&) = delete;
    CListRowCanvas& operator=(const CListRowCanvas&) = delete;

    // A DC drawing into a bitmap of the size, compatible with hTarget; null when none could be
    // made. The bitmap is kept while the target and the size stay the same.
    CDC* Begin(HDC hTarget, const CSize& size, HFONT hFont);
    void Release();

private:
    bool Create(HDC hTarget, const CSize& size);

    CDC m_dc;
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    HDC m_hTarget = nullptr;
    CSize m_size;
    int m_nFreshState = 0;
};
