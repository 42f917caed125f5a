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
