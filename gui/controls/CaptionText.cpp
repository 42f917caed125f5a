#include "gui/controls/CaptionText.h"

#include "ui/Gdi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const char kEllipsis[] = "...";

// How far the text reaches when drawn in the DC's font. Wine draws a bold made from a regular
// font (the dialog font's) wider than its measured extent says, so the drawing is looked at: the
// text is drawn black on white in a bitmap of its own and its last inked column found.
int DrawnWidth(HDC hdc, const std::string& strText)
{
    SIZE size = {0, 0};
    if (strText.empty() || !::GetTextExtentPoint32A(hdc, strText.c_str(), (int)strText.size(), &size))
        return 0;
    const int nWidth = (int)size.cx * 2 + 16;
    const int nHeight = (int)size.cy + 2;
    CDC dc;
    CBitmap bitmap;
    DWORD* pBits = nullptr;
    if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateDIB32(nWidth, nHeight, &pBits) || pBits == nullptr)
        return (int)size.cx;
    CGdiSelection selectBitmap(dc, bitmap.m_hObject);
    CGdiSelection selectFont(dc, ::GetCurrentObject(hdc, OBJ_FONT));
    const RECT rcAll = {0, 0, nWidth, nHeight};
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rcAll, "", 0, nullptr);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutA(dc, 0, 0, strText.c_str(), (int)strText.size());
    ::GdiFlush();
    int nReach = 0;
    for (int y = 0; y < nHeight; ++y)
        for (int x = nWidth - 1; x >= nReach; --x)
            if ((pBits[(size_t)y * nWidth + x] & 0xFFFFFF) != 0xFFFFFF)
            {
                nReach = x + 1;
                break;
            }
    return std::max(nReach, (int)size.cx);
}
}   // namespace

CString FitTextWithEllipsis(HDC hdc, const CString& strText, int nWidth)
{
    const std::string strWhole = strText.GetString();
    if (strWhole.empty() || DrawnWidth(hdc, strWhole) <= nWidth)
        return strText;
    // The ends of the characters, so that no double-byte character is split.
    std::vector<size_t> ends;
    for (const char* p = strWhole.c_str(); *p != '\0'; p = ::CharNextA(p))
        ends.push_back((size_t)(::CharNextA(p) - strWhole.c_str()));
    // The most characters that fit with the ellipsis after them.
    size_t nLow = 0, nHigh = ends.size();
    while (nLow < nHigh)
    {
        const size_t nMiddle = (nLow + nHigh + 1) / 2;
        if (DrawnWidth(hdc, strWhole.substr(0, ends[nMiddle - 1]) + kEllipsis) <= nWidth)
            nLow = nMiddle;
        else
            nHigh = nMiddle - 1;
    }
    return CString((strWhole.substr(0, nLow == 0 ? 0 : ends[nLow - 1]) + kEllipsis).c_str());
}
