#pragma once
// Device contexts and GDI objects. Each object owns its handle (deleted in the destructor unless
// detached); FromHandle wraps a handle the program does not own in a temporary object that the
// application deletes when its message queue runs empty (never keep such a pointer).
// Members avoid the names that windows.h turns into macros: DrawString (not DrawText), TextAt
// (not TextOut), CreateFromLogFont (not CreateFontIndirect), LoadFromResource (not LoadBitmap).

#include "ui/Geometry.h"
#include "ui/String.h"
#include "ui/TempObjects.h"

#include <windows.h>

class CWnd;

class CGdiObject
{
public:
    CGdiObject() : m_hObject(nullptr) {}
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    static CGdiObject* FromHandle(HGDIOBJ hObject);

    bool Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    // Deletes the held object (a stock object is only let go).
    bool DeleteObject();
    bool CreateStockObject(int nIndex);

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // GetObject of the handle: the LOGPEN, LOGBRUSH, LOGFONT or BITMAP it describes.
    int GetObjectInfo(int nCount, void* pInfo) const { return ::GetObjectA(m_hObject, nCount, pInfo); }

    HGDIOBJ m_hObject;
};

class CPen : public CGdiObject
{
public:
    CPen() {}
    CPen(int nStyle, int nWidth, COLORREF crColor) { CreatePen(nStyle, nWidth, crColor); }
    static CPen* FromHandle(HPEN hPen) { return TempObjects::Get<CPen>(hPen); }
    bool CreatePen(int nStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nStyle, nWidth, crColor)); }
    operator HPEN() const { return (HPEN)m_hObject; }
};

class CBrush : public CGdiObject
{
public:
    CBrush() {}
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    static CBrush* FromHandle(HBRUSH hBrush) { return TempObjects::Get<CBrush>(hBrush); }
    bool CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    bool CreatePatternBrush(HBITMAP hBitmap) { return Attach(::CreatePatternBrush(hBitmap)); }
    bool CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
};

class CFont : public CGdiObject
{
public:
    static CFont* FromHandle(HFONT hFont) { return TempObjects::Get<CFont>(hFont); }
    bool CreateFromLogFont(const LOGFONTA* pLogFont) { return Attach(::CreateFontIndirectA(pLogFont)); }
    // Height in tenths of a point for the screen (or pDC); nWeight as in LOGFONT.
    bool CreatePointFont(int nPointSize, const char* pszFaceName, HDC hDC = nullptr, int nWeight = FW_NORMAL);
    bool GetLogFont(LOGFONTA* pLogFont) const { return GetObjectInfo(sizeof(LOGFONTA), pLogFont) != 0; }
    operator HFONT() const { return (HFONT)m_hObject; }
};

class CBitmap : public CGdiObject
{
public:
    static CBitmap* FromHandle(HBITMAP hBitmap) { return TempObjects::Get<CBitmap>(hBitmap); }
    // Bitmap nID of the resource module (or hModule).
    bool LoadFromResource(UINT nID, HINSTANCE hModule = nullptr);
    bool CreateCompatibleBitmap(HDC hDC, int nWidth, int nHeight) { return Attach(::CreateCompatibleBitmap(hDC, nWidth, nHeight)); }
    bool CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* pBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitCount, pBits));
    }
    // A top-down 32-bit DIB section; *ppBits (when given) receives its pixels (0x00RRGGBB).
    bool CreateDIB32(int nWidth, int nHeight, DWORD** ppBits = nullptr);
    // A bottom-up 32-bit DIB section: rows in the order of a bitmap resource (the bottom line
    // first), so a resource's pixels can be copied in one piece.
    bool CreateDIB32BottomUp(int nWidth, int nHeight, DWORD** ppBits = nullptr);
    bool GetBitmap(BITMAP* pBitmap) const { return GetObjectInfo(sizeof(BITMAP), pBitmap) != 0; }
    CSize GetBitmapSize() const;
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
};

class CRgn : public CGdiObject
{
public:
    static CRgn* FromHandle(HRGN hRgn) { return TempObjects::Get<CRgn>(hRgn); }
    bool CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    bool CreateRectRgnIndirect(const RECT* pRect) { return Attach(::CreateRectRgnIndirect(pRect)); }
    bool CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) { return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3)); }
    bool CreatePolygonRgn(const POINT* pPoints, int nCount, int nMode) { return Attach(::CreatePolygonRgn(pPoints, nCount, nMode)); }
    int CombineRgn(HRGN hSrc1, HRGN hSrc2, int nMode) { return ::CombineRgn((HRGN)m_hObject, hSrc1, hSrc2, nMode); }
    bool PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y) != FALSE; }
    int GetRgnBox(RECT* pRect) const { return ::GetRgnBox((HRGN)m_hObject, pRect); }
    operator HRGN() const { return (HRGN)m_hObject; }
};

class CDC
{
public:
    CDC() : m_hDC(nullptr) {}
    virtual ~CDC() { DeleteDC(); }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC hDC);

    bool Attach(HDC hDC);
    HDC Detach();
    // Deletes a DC made by CreateCompatibleDC; a borrowed one is only let go.
    bool DeleteDC();
    bool CreateCompatibleDC(CDC* pDC)
    {
        m_bOwned = Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
        return m_bOwned;
    }
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // Selecting returns what was selected before, as a temporary object (or the raw handle).
    CPen* SelectObject(CPen* pPen) { return CPen::FromHandle((HPEN)SelectGdiObject(pPen->m_hObject)); }
    CBrush* SelectObject(CBrush* pBrush) { return CBrush::FromHandle((HBRUSH)SelectGdiObject(pBrush->m_hObject)); }
    CFont* SelectObject(CFont* pFont) { return CFont::FromHandle((HFONT)SelectGdiObject(pFont->m_hObject)); }
    CBitmap* SelectObject(CBitmap* pBitmap) { return CBitmap::FromHandle((HBITMAP)SelectGdiObject(pBitmap->m_hObject)); }
    int SelectObject(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? (HRGN)pRgn->m_hObject : nullptr); }
    HGDIOBJ SelectGdiObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    HGDIOBJ SelectStockObject(int nIndex) { return ::SelectObject(m_hDC, ::GetStockObject(nIndex)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }

    COLORREF SetTextColor(COLORREF cr) { return ::SetTextColor(m_hDC, cr); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF cr) { return ::SetBkColor(m_hDC, cr); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int nMode) { return ::SetBkMode(m_hDC, nMode); }
    int SetROP2(int nMode) { return ::SetROP2(m_hDC, nMode); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    bool RestoreDC(int nSaved) { return ::RestoreDC(m_hDC, nSaved) != FALSE; }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetBrushOrg(int x, int y);

    // Text.
    int DrawString(const char* pszText, int nCount, RECT* pRect, UINT nFormat) { return ::DrawTextA(m_hDC, pszText, nCount, pRect, nFormat); }
    int DrawString(const CString& strText, RECT* pRect, UINT nFormat) { return DrawString(strText, strText.GetLength(), pRect, nFormat); }
    bool TextAt(int x, int y, const char* pszText, int nCount) { return ::TextOutA(m_hDC, x, y, pszText, nCount) != FALSE; }
    bool TextAt(int x, int y, const CString& strText) { return TextAt(x, y, strText, strText.GetLength()); }
    bool ExtTextAt(int x, int y, UINT nOptions, const RECT* pRect, const char* pszText, int nCount)
    {
        return ::ExtTextOutA(m_hDC, x, y, nOptions, pRect, pszText, nCount, nullptr) != FALSE;
    }
    CSize GetTextExtent(const char* pszText, int nCount) const;
    CSize GetTextExtent(const CString& strText) const { return GetTextExtent(strText, strText.GetLength()); }
    bool GetFontMetrics(TEXTMETRICA* pMetrics) const { return ::GetTextMetricsA(m_hDC, pMetrics) != FALSE; }

    // Shapes and fills.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    bool LineTo(int x, int y) { return ::LineTo(m_hDC, x, y) != FALSE; }
    bool LineTo(POINT point) { return LineTo(point.x, point.y); }
    bool Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2) != FALSE; }
    bool Rectangle(const RECT* pRect) { return Rectangle(pRect->left, pRect->top, pRect->right, pRect->bottom); }
    bool RoundRect(const RECT* pRect, POINT corner) { return ::RoundRect(m_hDC, pRect->left, pRect->top, pRect->right, pRect->bottom, corner.x, corner.y) != FALSE; }
    bool Ellipse(const RECT* pRect) { return ::Ellipse(m_hDC, pRect->left, pRect->top, pRect->right, pRect->bottom) != FALSE; }
    bool Polygon(const POINT* pPoints, int nCount) { return ::Polygon(m_hDC, pPoints, nCount) != FALSE; }
    bool Polyline(const POINT* pPoints, int nCount) { return ::Polyline(m_hDC, pPoints, nCount) != FALSE; }
    void FillRect(const RECT* pRect, CBrush* pBrush) { ::FillRect(m_hDC, pRect, (HBRUSH)pBrush->m_hObject); }
    void FillRect(const RECT* pRect, HBRUSH hBrush) { ::FillRect(m_hDC, pRect, hBrush); }
    void FrameRect(const RECT* pRect, CBrush* pBrush) { ::FrameRect(m_hDC, pRect, (HBRUSH)pBrush->m_hObject); }
    // Fills with a colour without a brush (the background colour of the DC is kept).
    void FillSolidRect(const RECT* pRect, COLORREF cr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF cr) { CRect rect(x, y, x + cx, y + cy); FillSolidRect(&rect, cr); }
    // One-pixel frame: top and left in crTopLeft, bottom and right in crBottomRight.
    void Draw3dRect(const RECT* pRect, COLORREF crTopLeft, COLORREF crBottomRight);
    bool DrawEdge(RECT* pRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, pRect, nEdge, nFlags) != FALSE; }
    void DrawFocusRect(const RECT* pRect) { ::DrawFocusRect(m_hDC, pRect); }
    bool DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon) != FALSE; }
    bool DrawIconEx(int x, int y, HICON hIcon, int cx, int cy) { return ::DrawIconEx(m_hDC, x, y, hIcon, cx, cy, 0, nullptr, DI_NORMAL) != FALSE; }
    // DrawStateA of an icon at its own size (size 0 x 0) or the given one; nFlags adds DSS_ states
    // such as DSS_DISABLED to DST_ICON.
    bool DrawState(POINT point, SIZE size, HICON hIcon, UINT nFlags)
    {
        return ::DrawStateA(m_hDC, nullptr, nullptr, (LPARAM)hIcon, 0, point.x, point.y, size.cx, size.cy,
                            DST_ICON | nFlags) != FALSE;
    }
    bool FillRgn(CRgn* pRgn, CBrush* pBrush) { return ::FillRgn(m_hDC, *pRgn, *pBrush) != FALSE; }
    bool FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) { return ::FrameRgn(m_hDC, *pRgn, *pBrush, nWidth, nHeight) != FALSE; }
    COLORREF SetPixel(int x, int y, COLORREF cr) { return ::SetPixel(m_hDC, x, y, cr); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    bool PatBlt(int x, int y, int cx, int cy, DWORD nRop) { return ::PatBlt(m_hDC, x, y, cx, cy, nRop) != FALSE; }
    bool BitBlt(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, DWORD nRop)
    {
        return ::BitBlt(m_hDC, x, y, cx, cy, pSrc ? pSrc->m_hDC : nullptr, xSrc, ySrc, nRop) != FALSE;
    }
    bool StretchBlt(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, int cxSrc, int cySrc, DWORD nRop)
    {
        return ::StretchBlt(m_hDC, x, y, cx, cy, pSrc->m_hDC, xSrc, ySrc, cxSrc, cySrc, nRop) != FALSE;
    }

    // Clipping.
    int IntersectClipRect(const RECT* pRect) { return ::IntersectClipRect(m_hDC, pRect->left, pRect->top, pRect->right, pRect->bottom); }
    int ExcludeClipRect(const RECT* pRect) { return ::ExcludeClipRect(m_hDC, pRect->left, pRect->top, pRect->right, pRect->bottom); }
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, pRgn ? (HRGN)pRgn->m_hObject : nullptr); }
    int GetClipBox(RECT* pRect) const { return ::GetClipBox(m_hDC, pRect); }

    HDC m_hDC;

protected:
    bool m_bOwned = false;   // made by CreateCompatibleDC: DeleteDC deletes it
};

// A device context the caller owns, wrapped for one scope (nothing is deleted or released): for
// painters handed a raw HDC, without a temporary object left for the idle time.
class CBorrowedDC : public CDC
{
public:
    explicit CBorrowedDC(HDC hDC) { Attach(hDC); }
};

// BeginPaint/EndPaint of a window's WM_PAINT.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    explicit CPaintDC(HWND hWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

// GetDC/ReleaseDC of a window's client area (or of the screen for a null window).
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd);
    explicit CClientDC(HWND hWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// GetWindowDC/ReleaseDC: the whole window including its non-client area.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* pWnd);
    explicit CWindowDC(HWND hWnd);
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};

// Keeps one GDI object selected into a DC for a scope.
class CGdiSelection
{
public:
    CGdiSelection(HDC hDC, HGDIOBJ hObject) : m_hDC(hDC), m_hOld(::SelectObject(hDC, hObject)) {}
    ~CGdiSelection() { ::SelectObject(m_hDC, m_hOld); }
    CGdiSelection(const CGdiSelection&) = delete;
    CGdiSelection& operator=(const CGdiSelection&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};
