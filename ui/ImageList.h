/*
 * Wraps one common controls image list so that images can be added, replaced and drawn without
 * passing the handle around. Both Create forms end in Attach, so even a failed creation releases
 * the list held before. The image operations forward the handle to the ImageList functions and
 * hand back their result. Image indices start at 0.
 */
#pragma once
// CImageList: owner of an image list handle (destroyed with the object unless detached). Lists
// the shell owns are attached and detached again, never destroyed.

#include "ui/Gdi.h"
#include "ui/TempObjects.h"

#include <windows.h>

#include <commctrl.h>

class CImageList
{
public:
    CImageList() : m_hImageList(nullptr) {}
    virtual ~CImageList() { DeleteImageList(); }
    // Two owners of one handle would destroy it twice, so copying is ruled out.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    static CImageList* FromHandle(HIMAGELIST hImageList) { return TempObjects::Get<CImageList>(hImageList); }

    bool Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) { return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow)); }
    // Images of bitmap nID (cx wide each), crMask the transparent colour.
    bool Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    bool Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();
    bool DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
    bool GetIconSize(int& cx, int& cy) const { return ::ImageList_GetIconSize(m_hImageList, &cx, &cy) != FALSE; }
    // The list copies the bitmaps, so the caller still owns and deletes both.
    int Add(HBITMAP hBitmap, HBITMAP hMask) { return ::ImageList_Add(m_hImageList, hBitmap, hMask); }
    int Add(HBITMAP hBitmap, COLORREF crMask) { return ::ImageList_AddMasked(m_hImageList, hBitmap, crMask); }
    // An index of -1 makes ImageList_ReplaceIcon append; the result is the new image's index, or
    // -1 on failure.
    int Add(HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
    int Replace(int nImage, HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
    bool Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage) != FALSE; }
    // Enlarging the list only reserves slots; fill each with Replace before drawing it.
    bool SetImageCount(UINT nCount) { return ::ImageList_SetImageCount(m_hImageList, nCount) != FALSE; }
    COLORREF SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
    // A new icon of image nImage; the caller destroys it.
    HICON GetIcon(int nImage, UINT nFlags = ILD_NORMAL) const { return ::ImageList_GetIcon(m_hImageList, nImage, nFlags); }
    bool Draw(CDC* pDC, int nImage, POINT point, UINT nStyle) const
    {
        // pDC must not be null.
        return ::ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, point.x, point.y, nStyle) != FALSE;
    }
    bool DrawEx(CDC* pDC, int nImage, POINT point, SIZE size, COLORREF crBack, COLORREF crFore, UINT nStyle) const
    {
        return ::ImageList_DrawEx(m_hImageList, nImage, pDC->m_hDC, point.x, point.y, size.cx, size.cy, crBack, crFore, nStyle) != FALSE;
    }

    HIMAGELIST m_hImageList;
};
