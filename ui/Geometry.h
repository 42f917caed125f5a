/*
 * Adds construction, comparison and arithmetic to the plain structures through inheritance, with
 * no data members or virtual functions added, so the memory layout stays that of the base and
 * Win32 can fill an object directly. A rectangle hands out its corners as points and its extent as
 * a size, and points move by sizes. Right and bottom lie just outside the area, which makes the
 * width simply right minus left.
 */
#pragma once
// Points, sizes and rectangles as the windows and the drawing code pass them around: each is the
// Win32 structure itself (so a CRect* is a RECT*) with the arithmetic the GUI needs.

#include <windows.h>

class CSize : public SIZE
{
public:
    CSize() { cx = cy = 0; }
    CSize(int nX, int nY) { cx = nX; cy = nY; }
    CSize(SIZE size) { cx = size.cx; cy = size.cy; }
    bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const SIZE& other) const { return !(*this == other); }
};

class CPoint : public POINT
{
public:
    CPoint() { x = y = 0; }
    CPoint(int nX, int nY) { x = nX; y = nY; }
    CPoint(POINT point) { x = point.x; y = point.y; }
    // The coordinates packed into a message's lParam (signed 16 bits each).
    explicit CPoint(LPARAM lParam)
    {
        // The cast to short keeps the sign, since positions left of or above the origin are
        // negative: a low word of 0xFFF6 becomes -10, not 65526.
        x = (short)LOWORD(lParam);
        y = (short)HIWORD(lParam);
    }
    void Offset(int nX, int nY) { x += nX; y += nY; }
    bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const POINT& other) const { return !(*this == other); }
    CPoint operator+(const SIZE& size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(const SIZE& size) const { return CPoint(x - size.cx, y - size.cy); }
};

class CRect : public RECT
{
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int nLeft, int nTop, int nRight, int nBottom)
    {
        left = nLeft; top = nTop; right = nRight; bottom = nBottom;
    }
    CRect(const RECT& rect) { ::CopyRect(this, &rect); }
    CRect(POINT topLeft, SIZE size)
    {
        left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy;
    }

    // Negative when the edges are swapped; NormalizeRect puts them in order first.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Swapped or touching edges count as empty, while IsRectNull wants four zeros: (5, 5, 5, 9) is
    // empty but not null.
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(POINT point) const { return ::PtInRect(this, point) != FALSE; }

    void SetRect(int nLeft, int nTop, int nRight, int nBottom) { ::SetRect(this, nLeft, nTop, nRight, nBottom); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void OffsetRect(int nX, int nY) { ::OffsetRect(this, nX, nY); }
    void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
    void InflateRect(int nX, int nY) { ::InflateRect(this, nX, nY); }
    void InflateRect(int nLeft, int nTop, int nRight, int nBottom)
    {
        left -= nLeft; top -= nTop; right += nRight; bottom += nBottom;
    }
    void DeflateRect(int nX, int nY) { ::InflateRect(this, -nX, -nY); }
    void DeflateRect(int nLeft, int nTop, int nRight, int nBottom)
    {
        // Nothing stops the edges from crossing: taking 6 off both sides of a width of 10 leaves
        // -2.
        left += nLeft; top += nTop; right -= nRight; bottom -= nBottom;
    }
    // False (and an empty rectangle) when the two do not overlap.
    bool IntersectRect(const RECT* pRect1, const RECT* pRect2) { return ::IntersectRect(this, pRect1, pRect2) != FALSE; }
    // An empty source is ignored, so a bounding box can be built up from an empty rectangle.
    bool UnionRect(const RECT* pRect1, const RECT* pRect2) { return ::UnionRect(this, pRect1, pRect2) != FALSE; }
    void NormalizeRect()
    {
        if (left > right) { LONG n = left; left = right; right = n; }
        if (top > bottom) { LONG n = top; top = bottom; bottom = n; }
    }

    bool operator==(const RECT& other) const { return ::EqualRect(this, &other) != FALSE; }
    bool operator!=(const RECT& other) const { return !(*this == other); }
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
};
