#pragma once
// Reading and finding the items of a tree control of this process, as the wizard's tests need.

#include <commctrl.h>
#include <windows.h>

#include <string>
#include <vector>

inline std::string TreeItemText(HWND hTree, HTREEITEM hItem)
{
    char szText[260] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = szText;
    item.cchTextMax = sizeof(szText);
    ::SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item);
    return szText;
}

inline int TreeItemChildrenFlag(HWND hTree, HTREEITEM hItem)
{
    TVITEMA item = {};
    item.mask = TVIF_CHILDREN;
    item.hItem = hItem;
    ::SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item);
    return item.cChildren;
}

// A child of hParent (null: a root item) by its text, in any case.
inline HTREEITEM FindTreeChild(HWND hTree, HTREEITEM hParent, const std::string& strText)
{
    HTREEITEM hChild =
        (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, hParent ? TVGN_CHILD : TVGN_ROOT, (LPARAM)hParent);
    for (; hChild; hChild = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)hChild))
        if (::lstrcmpiA(TreeItemText(hTree, hChild).c_str(), strText.c_str()) == 0)
            return hChild;
    return nullptr;
}

inline std::vector<std::string> TreeChildTexts(HWND hTree, HTREEITEM hParent)
{
    std::vector<std::string> texts;
    HTREEITEM hChild = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)hParent);
    for (; hChild; hChild = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)hChild))
        texts.push_back(TreeItemText(hTree, hChild));
    return texts;
}

inline UINT StateOf(HWND hTree, HTREEITEM hItem)
{
    return (UINT)::SendMessageA(hTree, TVM_GETITEMSTATE, (WPARAM)hItem, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK;
}

// The client rectangle of the item's state icon, as the tree's hit test tells it.
inline bool StateIconRect(HWND hTree, HTREEITEM hItem, RECT& rcIcon)
{
    RECT rcText = {};
    *reinterpret_cast<HTREEITEM*>(&rcText) = hItem;
    if (!::SendMessageA(hTree, TVM_GETITEMRECT, TRUE, (LPARAM)&rcText))
        return false;
    rcIcon = {-1, rcText.top, -1, rcText.bottom};
    for (int x = 0; x < rcText.left; ++x)
    {
        TVHITTESTINFO hit = {};
        hit.pt = {x, (rcText.top + rcText.bottom) / 2};
        ::SendMessageA(hTree, TVM_HITTEST, 0, (LPARAM)&hit);
        if (hit.hItem != hItem || !(hit.flags & TVHT_ONITEMSTATEICON))
            continue;
        if (rcIcon.left < 0)
            rcIcon.left = x;
        rcIcon.right = x + 1;
    }
    return rcIcon.left >= 0;
}

// A click on the item's state icon as the mouse gives it (the cursor moves there).
inline bool ClickStateIcon(HWND hTree, HTREEITEM hItem)
{
    RECT rcIcon;
    if (!StateIconRect(hTree, hItem, rcIcon))
        return false;
    POINT point = {(rcIcon.left + rcIcon.right) / 2, (rcIcon.top + rcIcon.bottom) / 2};
    POINT screen = point;
    ::ClientToScreen(hTree, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::PostMessageA(hTree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    ::PostMessageA(hTree, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    return true;
}
