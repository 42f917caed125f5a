#pragma once
// CColorStatic: a static text painted in colours its owner chooses, on one line, vertically
// centred, in the stock GUI font. The owner sets m_crText and m_crBack directly.

#include "ui/StandardControls.h"

class CColorStatic : public CStatic
{
public:
    CColorStatic();
    ~CColorStatic() override;

    COLORREF m_crText = 0;
    COLORREF m_crBack;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();

    // The stock font, attached at construction and let go in the destructor (never deleted).
    CFont m_font;
};
