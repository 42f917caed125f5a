/*
 * Supplies the small button icons from one image list, made on first use in the form that suits
 * the display's colour depth. Static holders own the list and destroy it at process exit, so
 * callers must not destroy what GetSmallIconList returns.
 */
#include "gui/app/SmallIconList.h"

#include "gui/app/SmallIconListIds.h"
#include "gui/controls/BitmapImageList.h"
#include "gui/controls/ThemeManager.h"
#include "ui/ResourceModule.h"

namespace
{

const COLORREF kLowColorMask = RGB(255, 0, 255);

// The high-colour list lives in a CImageListEx, which leaves its list alone when it goes.
struct CAlphaListHolder
{
    CImageListEx list;
    ~CAlphaListHolder() { list.Destroy(); }
};

struct CMaskedListHolder
{
    HIMAGELIST hList = nullptr;
    ~CMaskedListHolder()
    {
        if (hList)
            ::ImageList_Destroy(hList);
    }
};

HIMAGELIST BuildSmallIconList()
{
    // Decided once: a later change of colour depth does not rebuild the list.
    if (IsHighColorDisplay())
    {
        static CAlphaListHolder s_alpha;
        s_alpha.list.Create(IDB_SMALL_ICONS, ::GetSysColor(COLOR_BTNFACE), 16, 16, 30, 0);
        return s_alpha.list.GetSafeHandle();
    }
    static CMaskedListHolder s_masked;
    s_masked.hList = CreateLowColorSmallIconList();
    return s_masked.hList;
}

}   // namespace

HIMAGELIST GetSmallIconList()
{
    // A failed build is kept as well; null is then returned on later calls, without another try.
    static const HIMAGELIST s_hList = BuildSmallIconList();
    return s_hList;
}

HICON GetSmallIcon(int nIndex)
{
    HIMAGELIST hList = GetSmallIconList();
    return hList ? ::ImageList_GetIcon(hList, nIndex, ILD_NORMAL) : nullptr;
}

HIMAGELIST CreateLowColorSmallIconList()
{
    HBITMAP hBitmap =
        (HBITMAP)::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(IDB_SMALL_ICONS_8BIT), IMAGE_BITMAP, 0, 0, 0);
    if (!hBitmap)
        return nullptr;
    HIMAGELIST hList = ::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 32, 32);
    // ImageList_AddMasked copies the picture and returns -1 on failure, so the bitmap can be
    // deleted below either way.
    if (hList && ::ImageList_AddMasked(hList, hBitmap, kLowColorMask) < 0)
    {
        ::ImageList_Destroy(hList);
        hList = nullptr;
    }
    ::DeleteObject(hBitmap);
    return hList;
}
