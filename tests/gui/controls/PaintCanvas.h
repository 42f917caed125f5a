#pragma once
// A 32-bit DIB section with a memory DC to draw into, pixels to read back as COLORREF values, and
// a PNG of what was drawn under the build folder (screenshots\NAME.png) for a person to look at.

#include "support/PngWriter.h"
#include "ui/Gdi.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

class CPaintCanvas
{
public:
    CPaintCanvas(int nWidth, int nHeight, COLORREF crBackground = RGB(255, 255, 255))
        : m_nWidth(nWidth), m_nHeight(nHeight)
    {
        m_bitmap.CreateDIB32(nWidth, nHeight, &m_pBits);
        m_dc.CreateCompatibleDC(nullptr);
        m_hOld = m_dc.SelectGdiObject(m_bitmap);
        Clear(crBackground);
    }
    ~CPaintCanvas() { m_dc.SelectGdiObject(m_hOld); }
    CPaintCanvas(const CPaintCanvas&) = delete;
    CPaintCanvas& operator=(const CPaintCanvas&) = delete;

    CDC* DC() { return &m_dc; }
    HDC Handle() const { return m_dc.m_hDC; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    void Clear(COLORREF cr)
    {
        CRect rect(0, 0, m_nWidth, m_nHeight);
        m_dc.FillSolidRect(&rect, cr);
    }

    COLORREF Pixel(int x, int y) const
    {
        ::GdiFlush();
        const DWORD dw = m_pBits[y * m_nWidth + x];
        return RGB((dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
    }
    DWORD RawPixel(int x, int y) const
    {
        ::GdiFlush();
        return m_pBits[y * m_nWidth + x];
    }

    // Pixels of the rectangle that have colour cr.
    int CountColor(const RECT& rect, COLORREF cr) const
    {
        int nCount = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                nCount += Pixel(x, y) == cr ? 1 : 0;
        return nCount;
    }
    // The width from the first to the last column of the rectangle that holds a pixel of colour cr;
    // 0 when none does.
    int InkWidth(const RECT& rect, COLORREF cr) const
    {
        int nFirst = rect.right, nLast = rect.left - 1;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (Pixel(x, y) == cr)
                {
                    nFirst = std::min(nFirst, x);
                    nLast = std::max(nLast, x);
                }
        return nLast >= nFirst ? nLast - nFirst + 1 : 0;
    }
    // Pixels of the rectangle whose colour is none of the given ones.
    int CountOther(const RECT& rect, std::vector<COLORREF> colors) const
    {
        int nCount = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
            {
                bool bKnown = false;
                for (COLORREF cr : colors)
                    bKnown = bKnown || Pixel(x, y) == cr;
                nCount += bKnown ? 0 : 1;
            }
        return nCount;
    }

    std::string SavePng(const std::string& strName) const
    {
        ::GdiFlush();
        ::CreateDirectoryA("screenshots", nullptr);
        std::string strPath = "screenshots\\" + strName + ".png";
        return WritePng(strPath, m_nWidth, m_nHeight, m_pBits) ? strPath : std::string();
    }

private:
    int m_nWidth;
    int m_nHeight;
    CBitmap m_bitmap;
    DWORD* m_pBits = nullptr;
    CDC m_dc;
    HGDIOBJ m_hOld = nullptr;
};
