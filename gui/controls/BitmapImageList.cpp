/*
 * Fills image lists from 32-bit bitmap resources on systems with and without alpha drawing. From
 * XP on the pixels keep their alpha; before that they are blended over a background colour, and a
 * masked list then makes that same colour transparent. Each list records the bitmaps it was made
 * from, so that Rebuild can blend them again for the current system colours.
 */
#include "gui/controls/BitmapImageList.h"

#include "gui/controls/WindowsVersion.h"
#include "ui/ResourceModule.h"

// A negative depth means unknown and gives the same flags as XP. On an older system 16 bits give a
// masked 16-bit list, 24 bits a masked 32-bit one.
UINT ImageListColorFlagsFor(DWORD dwOSVersionCode, int nBitsPixel)
{
    if (dwOSVersionCode >= kOSVersionXP || nBitsPixel < 0)
        return ILC_COLOR32;
    return nBitsPixel > 16 ? (ILC_COLOR32 | ILC_MASK) : (ILC_COLOR16 | ILC_MASK);
}

UINT GetImageListColorFlags()
{
    // Stays -1 when the display is not asked (XP or later) or no device context can be made.
    int nBitsPixel = -1;
    if (!IsWindowsXPOrLater())
    {
        if (HDC hDisplay = ::CreateDCA("DISPLAY", nullptr, nullptr, nullptr))
        {
            nBitsPixel = ::GetDeviceCaps(hDisplay, BITSPIXEL);
            ::DeleteDC(hDisplay);
        }
    }
    return ImageListColorFlagsFor(GetOSVersionCode(), nBitsPixel);
}

namespace
{
// Alpha 0 gives the background and 255 the source. Source 200 over 100 with alpha 128: 100 + 100 *
// 128 / 255 = 150, the fraction dropped.
int Compose(int nSource, int nBack, int nAlpha)
{
    return nBack + (nSource - nBack) * nAlpha / 255;
}

// The resource's header and its pixels, when it is a 32-bit bitmap without colour table that
// holds all the pixels its header promises.
const BITMAPINFOHEADER* FindBitmap32(UINT nID)
{
    HMODULE hModule = GetResourceModule();
    HRSRC hResource = ::FindResourceA(hModule, MAKEINTRESOURCEA(nID), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!hResource)
        return nullptr;
    HGLOBAL hData = ::LoadResource(hModule, hResource);
    const auto* pHeader = hData ? static_cast<const BITMAPINFOHEADER*>(::LockResource(hData)) : nullptr;
    const DWORD nSize = ::SizeofResource(hModule, hResource);
    if (!pHeader || nSize < sizeof(BITMAPINFOHEADER) || pHeader->biSize < sizeof(BITMAPINFOHEADER) ||
        pHeader->biBitCount != 32 || pHeader->biWidth <= 0 || pHeader->biHeight == 0)
        return nullptr;
    // Widened before the sign change, because -2147483648 has no positive counterpart in 32 bits.
    const unsigned long long nPixels =
        (unsigned long long)pHeader->biWidth *
        (unsigned long long)(pHeader->biHeight < 0 ? -(long long)pHeader->biHeight : pHeader->biHeight);
    // The first test keeps the unsigned subtraction from wrapping. Dividing the bytes avoids
    // multiplying the pixels: 1064 bytes with a 40-byte header leave 1024 / 4 = 256 pixels, enough
    // for 16 x 16.
    if (pHeader->biSize > nSize || (nSize - pHeader->biSize) / 4 < nPixels)
        return nullptr;
    return pHeader;
}

HBITMAP LoadComposedBitmap(UINT nID, COLORREF crBackground)
{
    const BITMAPINFOHEADER* pHeader = FindBitmap32(nID);
    if (!pHeader)
        return nullptr;
    // The sign change cannot overflow here: no resource is large enough to pass FindBitmap32 with
    // a height of -2147483648.
    const int nHeight = pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight;
    CBitmap bitmap;
    DWORD* pPixels = nullptr;
    // The section keeps the resource's row order, so the pixels are copied in one piece.
    const bool bCreated = pHeader->biHeight > 0 ? bitmap.CreateDIB32BottomUp(pHeader->biWidth, nHeight, &pPixels)
                                                : bitmap.CreateDIB32(pHeader->biWidth, nHeight, &pPixels);
    if (!bCreated)
        return nullptr;
    const size_t nCount = (size_t)pHeader->biWidth * nHeight;
    // The pixels begin after biSize bytes, which may be more than sizeof(BITMAPINFOHEADER).
    const auto* pSource = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(pHeader) + pHeader->biSize);
    memcpy(pPixels, pSource, nCount * 4);
    ComposeOverBackground(pPixels, nCount, crBackground);
    // Detached so that the bitmap outlives the local object; the caller must delete it.
    return (HBITMAP)bitmap.Detach();
}
}

// Works in place and leaves alpha 0, so a second pass would turn every pixel into the background.
// The pixels hold blue in the lowest byte, a COLORREF holds red there, hence the separate
// channels.
void ComposeOverBackground(DWORD* pPixels, size_t nCount, COLORREF crBackground)
{
    for (size_t i = 0; i < nCount; ++i)
    {
        const DWORD dw = pPixels[i];
        const int nAlpha = (int)(dw >> 24);
        const int nBlue = Compose((int)(dw & 0xFF), GetBValue(crBackground), nAlpha);
        const int nGreen = Compose((int)((dw >> 8) & 0xFF), GetGValue(crBackground), nAlpha);
        const int nRed = Compose((int)((dw >> 16) & 0xFF), GetRValue(crBackground), nAlpha);
        pPixels[i] = (DWORD)nBlue | ((DWORD)nGreen << 8) | ((DWORD)nRed << 16);
    }
}

HBITMAP LoadAlphaBitmap(UINT nID, COLORREF crBackground)
{
    // From XP on the background colour is not used. Either way the caller owns the returned
    // bitmap.
    if (IsWindowsXPOrLater())
        return (HBITMAP)::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(nID), IMAGE_BITMAP, 0, 0,
                                     LR_CREATEDIBSECTION);
    return LoadComposedBitmap(nID, crBackground);
}

// ---- CBitmapImageList ----------------------------------------------------------------------------

bool CBitmapImageList::Create(int cx, int cy, int nInitial, int nGrow)
{
    return Create(cx, cy, nInitial, nGrow, GetImageListColorFlags());
}

bool CBitmapImageList::Create(int cx, int cy, int nInitial, int nGrow, UINT nFlags)
{
    // The old list and its records go first, so a failed creation leaves this object empty.
    Destroy();
    m_hImageList = ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    m_bMasked = (nFlags & ILC_MASK) != 0;
    return m_hImageList != nullptr;
}

int CBitmapImageList::AddBitmap(UINT nBitmapID, COLORREF crMask)
{
    if (!m_hImageList)
        return -1;
    // Recorded ahead of the add and taken back if that fails, so the records name only bitmaps
    // that are in the list.
    m_records.emplace_back(nBitmapID, crMask);
    int nIndex = -1;
    if (HBITMAP hBitmap = LoadAlphaBitmap(nBitmapID, crMask))
    {
        nIndex = m_bMasked ? ::ImageList_AddMasked(m_hImageList, hBitmap, crMask)
                           : ::ImageList_Add(m_hImageList, hBitmap, nullptr);
        ::DeleteObject(hBitmap);
    }
    if (nIndex < 0)
        m_records.pop_back();
    return nIndex;
}

int CBitmapImageList::AddBitmapSysColor(UINT nBitmapID, int nSysColor)
{
    int nIndex = AddBitmap(nBitmapID, ::GetSysColor(nSysColor));
    // Replaces the colour value with the system colour's index, such as 15 for COLOR_BTNFACE,
    // because Rebuild has to look the colour up anew.
    if (nIndex >= 0)
        m_records.back().second = (COLORREF)nSysColor;
    return nIndex;
}

bool CBitmapImageList::Rebuild(const CBitmapImageList& source)
{
    // Taken before this list is destroyed: the source may be this very list.
    int cx = 0, cy = 0;
    const bool bSourceHasList = source.GetIconSize(&cx, &cy);
    const int nCount = source.GetImageCount();
    const std::vector<std::pair<UINT, COLORREF>> records = source.m_records;
    Destroy();
    // This list is already empty here and stays so: alpha images do not depend on a background,
    // and without a source list there is no size to build with.
    if (IsWindowsXPOrLater() || !bSourceHasList)
        return false;
    // Built aside, so a bitmap that fails leaves this list empty and not half filled. Adding in
    // the recorded order keeps the image indices.
    CBitmapImageList fresh;
    if (!fresh.Create(cx, cy, nCount, 0))
        return false;
    for (const auto& record : records)
    {
        if (fresh.AddBitmapSysColor(record.first, (int)record.second) < 0)
        {
            fresh.Destroy();
            return false;
        }
    }
    Swap(fresh);
    return true;
}

void CBitmapImageList::Swap(CBitmapImageList& other)
{
    // Handle, mask flag and records describe one list and must move together; each handle keeps a
    // single owner.
    std::swap(m_hImageList, other.m_hImageList);
    std::swap(m_bMasked, other.m_bMasked);
    m_records.swap(other.m_records);
}

void CBitmapImageList::Destroy()
{
    if (m_hImageList)
        ::ImageList_Destroy(m_hImageList);
    // Cleared so that a second Destroy does nothing.
    m_hImageList = nullptr;
    m_records.clear();
}

int CBitmapImageList::GetImageCount() const
{
    return m_hImageList ? ::ImageList_GetImageCount(m_hImageList) : 0;
}

bool CBitmapImageList::GetIconSize(int* pcx, int* pcy) const
{
    return m_hImageList && ::ImageList_GetIconSize(m_hImageList, pcx, pcy) != FALSE;
}

bool CBitmapImageList::Draw(int nImage, HDC hDC, int x, int y, UINT nStyle) const
{
    return m_hImageList && ::ImageList_Draw(m_hImageList, nImage, hDC, x, y, nStyle) != FALSE;
}

// ---- CImageListEx --------------------------------------------------------------------------------

bool CImageListEx::Create(UINT nBitmapID, COLORREF crMask, int cx, int cy, int nInitial, int nGrow)
{
    // When only the bitmap fails the result is false, but the empty list exists.
    return CBitmapImageList::Create(cx, cy, nInitial, nGrow) && AddBitmap(nBitmapID, crMask) >= 0;
}

bool CImageListEx::Draw(CDC* pDC, int nImage, int x, int y, UINT nStyle) const
{
    return CBitmapImageList::Draw(nImage, pDC->m_hDC, x, y, nStyle);
}
