/*
 * Creates, takes over and releases the image list handle; a replacement goes through Attach, which
 * frees the old list first.
 */
#include "ui/ImageList.h"

#include "ui/ResourceModule.h"

bool CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Attach(::ImageList_LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask,
                                         IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

bool CImageList::Attach(HIMAGELIST hImageList)
{
    // Attaching the handle already held must not destroy it. A null handle from a failed load
    // still drops the old list.
    if (hImageList != m_hImageList)
        DeleteImageList();
    m_hImageList = hImageList;
    return hImageList != nullptr;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST hImageList = m_hImageList;
    m_hImageList = nullptr;
    return hImageList;
}

bool CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return false;
    bool bDestroyed = ::ImageList_Destroy(m_hImageList) != FALSE;
    m_hImageList = nullptr;
    return bDestroyed;
}
