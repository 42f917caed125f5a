#pragma once
// Image lists made from 32-bit bitmaps with straight alpha. From Windows XP on the bitmaps go into
// an unmasked 32-bit list as they are and the list blends them when drawing. Earlier systems
// cannot blend: each picture is composed over a known background colour when it is loaded, and
// that colour becomes the list's mask colour. Such a list remembers its bitmaps, so that it can be
// built again with new system colours (Rebuild).

#include "ui/Gdi.h"

#include <windows.h>

#include <commctrl.h>

#include <utility>
#include <vector>

// ILC_COLOR32 from Windows XP on; before it, ILC_MASK with ILC_COLOR32 above 16 bits per pixel
// and ILC_COLOR16 at 16 or fewer (nBitsPixel < 0: the display could not be asked, ILC_COLOR32).
UINT ImageListColorFlagsFor(DWORD dwOSVersionCode, int nBitsPixel);
UINT GetImageListColorFlags();

// Bitmap nID of the resource module, composed over crBackground before Windows XP; owned by the
// caller, null on failure.
HBITMAP LoadAlphaBitmap(UINT nID, COLORREF crBackground);
// The composing itself: 32-bit blue, green, red, alpha pixels in place; alpha ends as 0.
void ComposeOverBackground(DWORD* pPixels, size_t nCount, COLORREF crBackground);

class CBitmapImageList
{
public:
    // The list is not destroyed with the object: owners call Destroy or keep it for the whole run.
    CBitmapImageList() = default;
    CBitmapImageList(const CBitmapImageList&) = delete;
    CBitmapImageList& operator=(const CBitmapImageList&) = delete;

    bool Create(int cx, int cy, int nInitial, int nGrow);
    bool Create(int cx, int cy, int nInitial, int nGrow, UINT nFlags);
    // Index of the first image added, or -1 (nothing is then recorded).
    int AddBitmap(UINT nBitmapID, COLORREF crMask);
    // As AddBitmap with the system colour nSysColor, which is recorded so Rebuild reads it anew.
    int AddBitmapSysColor(UINT nBitmapID, int nSysColor);
    // Builds this list again from the records of source (before Windows XP only; false on XP and
    // later or without a source list, this object then holds no list).
    bool Rebuild(const CBitmapImageList& source);
    void Swap(CBitmapImageList& other);
    void Destroy();

    int GetImageCount() const;
    bool GetIconSize(int* pcx, int* pcy) const;
    bool Draw(int nImage, HDC hDC, int x, int y, UINT nStyle) const;

    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    bool IsMasked() const { return m_bMasked; }
    size_t GetRecordCount() const { return m_records.size(); }

protected:
    // (bitmap id, mask colour or system colour index) in the order the bitmaps were added.
    std::vector<std::pair<UINT, COLORREF>> m_records;
    HIMAGELIST m_hImageList = nullptr;
    bool m_bMasked = false;
};

// The list of the menus, the main frame and the task panel: made from one bitmap in one call.
class CImageListEx : public CBitmapImageList
{
public:
    using CBitmapImageList::Create;
    using CBitmapImageList::Draw;

    bool Create(UINT nBitmapID, COLORREF crMask, int cx, int cy, int nInitial, int nGrow);
    bool Draw(CDC* pDC, int nImage, int x, int y, UINT nStyle) const;
};
