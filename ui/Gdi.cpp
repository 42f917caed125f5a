/*
 * Implements the handle wrappers for GDI objects and device contexts. Creating functions pass a
 * fresh handle to Attach, which first gets rid of the one held before, and the base destructors
 * delete whatever is still held. A CDC also records whether it owns its handle, since DCs from
 * BeginPaint, GetDC or GetWindowDC must go back by their own calls; those classes therefore detach
 * the handle before the base destructor runs.
 */
#include "ui/Gdi.h"

#include "ui/ResourceModule.h"
#include "ui/TempObjects.h"
#include "ui/Wnd.h"

// ---- CGdiObject --------------------------------------------------------------------------------

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return TempObjects::Get<CGdiObject>(hObject);
}

// Attaching the handle already held keeps it alive. A null handle, as from a failed create call,
// still deletes the old object, leaves the wrapper empty and returns false.
bool CGdiObject::Attach(HGDIOBJ hObject)
{
    if (hObject != m_hObject)
        DeleteObject();
    m_hObject = hObject;
    return hObject != nullptr;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ hObject = m_hObject;
    m_hObject = nullptr;
    return hObject;
}

// The handle is forgotten even when the system refuses to delete it, as it does for a pen or brush
// still selected into a DC, so select the object out first.
bool CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return false;
    // Deleting a stock object is harmless for the system but pointless; it is simply dropped.
    bool bDeleted = ::DeleteObject(m_hObject) != FALSE;
    m_hObject = nullptr;
    return bDeleted;
}

bool CGdiObject::CreateStockObject(int nIndex)
{
    DeleteObject();
    m_hObject = ::GetStockObject(nIndex);
    return m_hObject != nullptr;
}

// ---- CFont and CBitmap -------------------------------------------------------------------------

bool CFont::CreatePointFont(int nPointSize, const char* pszFaceName, HDC hDC, int nWeight)
{
    HDC hScreen = hDC ? hDC : ::GetDC(nullptr);
    LOGFONTA logFont = {};
    // 720 is 72 points per inch times the ten of tenths: size 90 at 96 dpi gives 90 * 96 / 720 =
    // 12, so lfHeight is -12. The minus sign asks for character height without internal leading.
    logFont.lfHeight = -::MulDiv(nPointSize, ::GetDeviceCaps(hScreen, LOGPIXELSY), 720);
    logFont.lfWeight = nWeight;
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(logFont.lfFaceName, pszFaceName ? pszFaceName : "", LF_FACESIZE);
    // Only the screen DC fetched here is released; a DC passed in stays with the caller.
    if (!hDC)
        ::ReleaseDC(nullptr, hScreen);
    return CreateFromLogFont(&logFont);
}

bool CBitmap::LoadFromResource(UINT nID, HINSTANCE hModule)
{
    return Attach(::LoadImageA(hModule ? hModule : GetResourceModule(), MAKEINTRESOURCEA(nID),
                               IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

namespace
{
// The sign of nHeight sets the row order. At 32 bits a row is exactly nWidth DWORDs, with no
// padding. The pixels belong to the bitmap, so *ppBits is valid only until that is deleted; on
// failure it is set to null.
HBITMAP CreateDIBSection32(int nWidth, int nHeight, DWORD** ppBits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (ppBits)
        *ppBits = hBitmap ? static_cast<DWORD*>(pBits) : nullptr;
    return hBitmap;
}
}

bool CBitmap::CreateDIB32(int nWidth, int nHeight, DWORD** ppBits)
{
    return Attach(CreateDIBSection32(nWidth, -nHeight, ppBits));   // negative: row 0 is the top line
}

// With nHeight 10, the top line is row 9 of the pixels and starts at index 9 * nWidth.
bool CBitmap::CreateDIB32BottomUp(int nWidth, int nHeight, DWORD** ppBits)
{
    return Attach(CreateDIBSection32(nWidth, nHeight, ppBits));
}

CSize CBitmap::GetBitmapSize() const
{
    BITMAP info = {};
    if (!GetBitmap(&info))
        return CSize();
    return CSize(info.bmWidth, info.bmHeight);
}

// ---- CDC ---------------------------------------------------------------------------------------

CDC* CDC::FromHandle(HDC hDC)
{
    return TempObjects::Get<CDC>(hDC);
}

bool CDC::Attach(HDC hDC)
{
    if (hDC != m_hDC)
        DeleteDC();
    m_hDC = hDC;
    // A DC counts as borrowed by default; CreateCompatibleDC sets the flag after this call, so its
    // order there matters.
    m_bOwned = false;
    return hDC != nullptr;
}

HDC CDC::Detach()
{
    HDC hDC = m_hDC;
    m_hDC = nullptr;
    m_bOwned = false;
    return hDC;
}

bool CDC::DeleteDC()
{
    if (!m_hDC)
        return false;
    // Letting go of a borrowed DC counts as success.
    bool bDeleted = m_bOwned ? ::DeleteDC(m_hDC) != FALSE : true;
    m_hDC = nullptr;
    m_bOwned = false;
    return bDeleted;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old = {};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old = {};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CSize CDC::GetTextExtent(const char* pszText, int nCount) const
{
    SIZE size = {};
    ::GetTextExtentPoint32A(m_hDC, pszText, nCount, &size);
    return CSize(size);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old = {};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

void CDC::FillSolidRect(const RECT* pRect, COLORREF cr)
{
    // An opaque text output of no characters paints the rectangle in the background colour, so
    // that colour is swapped in and put back afterwards.
    COLORREF crOld = ::SetBkColor(m_hDC, cr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, pRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, crOld);
}

void CDC::Draw3dRect(const RECT* pRect, COLORREF crTopLeft, COLORREF crBottomRight)
{
    int cx = pRect->right - pRect->left, cy = pRect->bottom - pRect->top;
    // The top and left lines stop one pixel short, leaving the top right and bottom left corners
    // to crBottomRight. For a 10 x 5 rectangle at 0,0 the top covers x 0 to 8 and the right line x
    // 9, y 0 to 4.
    FillSolidRect(pRect->left, pRect->top, cx - 1, 1, crTopLeft);
    FillSolidRect(pRect->left, pRect->top, 1, cy - 1, crTopLeft);
    FillSolidRect(pRect->right - 1, pRect->top, 1, cy, crBottomRight);
    FillSolidRect(pRect->left, pRect->bottom - 1, cx, 1, crBottomRight);
}

// ---- Window DCs --------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) : CPaintDC(pWnd->GetSafeHwnd()) {}

CPaintDC::CPaintDC(HWND hWnd) : m_hWnd(hWnd)
{
    Attach(::BeginPaint(hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // EndPaint frees the DC through m_ps, so the base class must no longer hold it.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : CClientDC(pWnd ? pWnd->GetSafeHwnd() : nullptr) {}

CClientDC::CClientDC(HWND hWnd) : m_hWnd(hWnd)
{
    Attach(::GetDC(hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : CWindowDC(pWnd ? pWnd->GetSafeHwnd() : nullptr) {}

CWindowDC::CWindowDC(HWND hWnd) : m_hWnd(hWnd)
{
    Attach(::GetWindowDC(hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
