/*
 * Shows a backup source as a tree and lets clicks on the state icons change its marks. Attach sets
 * the image lists and Rebuild inserts the roots; a folder's children are read from the source when
 * it is first expanded. For each item the map ties the tree handle to a local path, and every
 * later question to the source starts from that path. A click changes the mark in the source
 * first, and the icons are then worked out again from the source, which must outlive its use by
 * the tree.
 */
#include "gui/wizard/SourceTreeCtrl.h"

#include "gui/wizard/WizardIds.h"
#include "ui/FileDialog.h"
#include "ui/Gdi.h"
#include "ui/ResourceModule.h"

#include <algorithm>
#include <vector>

namespace
{
const int kStateImageSize = 14;
// Pixels of this colour in the state bitmap become transparent.
const COLORREF kStateMask = RGB(255, 0, 255);
const DWORD kFileIconSpec = SYSICON_SMALL | SYSICON_NAME_GIVEN | SYSICON_FILE;
const DWORD kFolderIconSpec = SYSICON_SMALL | SYSICON_NAME_PLAIN | SYSICON_FOLDER;
const char kEmptyPrompt[] = "Add files or folder to backup";

// Folders first, then files and registry items, each group by local path; reversed, because
// every item goes in front of its siblings.
std::vector<const SourceInfo*> InsertionOrder(const SourceList& items)
{
    std::vector<const SourceInfo*> folders, others;
    for (const SourceInfo& item : items)
        (item.nType == SourceInfo::Folder ? folders : others).push_back(&item);
    // Compares right with left, which sorts in descending order. Folders A and B with files x and
    // y come out as y, x, B, A; each then goes in at the front, so the tree reads A, B, x, y. The
    // pointers refer into the list passed in, which must stay alive and unchanged while they are
    // used.
    auto byPath = [](const SourceInfo* pLeft, const SourceInfo* pRight) { return *pRight < *pLeft; };
    std::sort(folders.begin(), folders.end(), byPath);
    std::sort(others.begin(), others.end(), byPath);
    others.insert(others.end(), folders.begin(), folders.end());
    return others;
}

std::string ItemText(const SourceInfo& item)
{
    return item.nType == SourceInfo::Registry ? item.strPath : item.strName;
}
}   // namespace

BEGIN_MESSAGE_MAP(CSourceTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGA, OnItemExpanding)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnClick)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CSourceTreeCtrl::Attach(CBackupSource* pSource)
{
    m_pSource = pSource;
    SetImageList(g_SystemImageLists[1].GetSafeHandle(), TVSIL_NORMAL);
    // The state images are loaded once; a later Attach with another source uses them again.
    if (!m_imlState.GetSafeHandle() &&
        m_imlState.Create(kStateImageSize, kStateImageSize, ILC_COLOR32 | ILC_MASK, 5, 0))
    {
        HBITMAP hStates = (HBITMAP)::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(IDB_SOURCE_STATES), IMAGE_BITMAP,
                                                0, 0, LR_CREATEDIBSECTION);
        if (hStates)
        {
            ::ImageList_AddMasked(m_imlState, hStates, kStateMask);
            ::DeleteObject(hStates);
        }
    }
    SetImageList(m_imlState.GetSafeHandle(), TVSIL_STATE);
    Rebuild();
}

void CSourceTreeCtrl::Rebuild()
{
    DeleteAllItems();
    SourceList roots;
    if (m_pSource)
        m_pSource->GetRoots(roots);
    for (const SourceInfo* pRoot : InsertionOrder(roots))
        InsertItem(TVI_ROOT, *pRoot);
}

void CSourceTreeCtrl::Reload()
{
    // The map is emptied before Rebuild, because Rebuild fills it with the handles of the new
    // items.
    m_mapPaths.clear();
    Rebuild();
}

HTREEITEM CSourceTreeCtrl::InsertItem(HTREEITEM hParent, const SourceInfo& item)
{
    const bool bFolder = item.nType == SourceInfo::Folder;
    const int nImage =
        CSysImageListRef::GetSystemIconIndex(bFolder ? kFolderIconSpec : kFileIconSpec, item.strLocalPath.c_str());
    const std::string strText = ItemText(item);
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    // Puts the item in front of its siblings, which is why InsertionOrder returns the reverse of
    // the order shown.
    insert.hInsertAfter = TVI_FIRST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
    insert.item.pszText = const_cast<char*>(strText.c_str());
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nImage;
    // A folder claims to have children before anyone has looked, so that it gets an expand button.
    // OnItemExpanding then reads them, and takes the claim back if there are none.
    insert.item.cChildren = bFolder ? 1 : 0;
    insert.item.state = GetStateImage(item);
    insert.item.stateMask = TVIS_STATEIMAGEMASK;
    HTREEITEM hItem = CTreeCtrl::InsertItem(&insert);
    if (hItem)
        m_mapPaths[hItem] = item.strLocalPath;
    return hItem;
}

// An item's own mark gives included or excluded. A folder becomes partly included when something
// below it has the opposite mark: a selected folder with one excluded file, or an unselected one
// with one included file. The value is an image index shifted left by 12 bits, so 0x2000 is image
// 1 << 1, that is 2; index 0 would mean no state icon.
UINT CSourceTreeCtrl::GetStateImage(const SourceInfo& item) const
{
    const bool bFolder = item.nType == SourceInfo::Folder;
    if (m_pSource->IsItemSelected(item))
        return bFolder && m_pSource->HasSubItems(item.strLocalPath, SubItemExcluded) ? STATE_PARTLY : STATE_INCLUDED;
    return bFolder && m_pSource->HasSubItems(item.strLocalPath, SubItemIncluded) ? STATE_PARTLY : STATE_EXCLUDED;
}

void CSourceTreeCtrl::SetStateImage(HTREEITEM hItem, UINT nState)
{
    SetItemState(hItem, nState, TVIS_STATEIMAGEMASK);
}

std::string CSourceTreeCtrl::GetItemPath(HTREEITEM hItem) const
{
    auto found = m_mapPaths.find(hItem);
    return found == m_mapPaths.end() ? std::string() : found->second;
}

bool CSourceTreeCtrl::IsIncluded(HTREEITEM hItem) const
{
    SourceInfo item;
    item.pOwner = m_pSource;
    if (item.Create(GetItemPath(hItem)) != ERR_OK)
        return false;
    return m_pSource->IsItemSelected(item);
}

void CSourceTreeCtrl::SetIncluded(HTREEITEM hItem, bool bInclude)
{
    SourceInfo item;
    item.pOwner = m_pSource;
    if (item.Create(GetItemPath(hItem)) != ERR_OK)
        return;
    // The source must hold the new mark before the parent is told and the icons are worked out,
    // since both icon steps below ask the source.
    m_pSource->Include(item.strLocalPath, bInclude, true);
    ::SendMessageA(::GetParent(m_hWnd), WM_SOURCE_MARK_CHANGED, 0, 0);
    SetStateImage(hItem, GetStateImage(item));
    // One mark can also change the icons of the folders above the item and of everything below it.
    RefreshAllStates();
}

// Covers hFirst, the siblings after it and all their loaded descendants; folders never expanded
// have no items to refresh. An item whose path can no longer be resolved keeps its icon.
void CSourceTreeCtrl::RefreshStates(HTREEITEM hFirst)
{
    // TVI_ROOT is a special value and not a real item, so the walk starts at the first root
    // instead.
    HTREEITEM hItem = hFirst == TVI_ROOT ? GetRootItem() : hFirst;
    for (; hItem; hItem = GetNextSiblingItem(hItem))
    {
        if (HTREEITEM hChild = GetChildItem(hItem))
            RefreshStates(hChild);
        SourceInfo item;
        item.pOwner = m_pSource;
        if (item.Create(GetItemPath(hItem)) == ERR_OK)
            SetStateImage(hItem, GetStateImage(item));
    }
}

void CSourceTreeCtrl::RemoveSelected()
{
    HTREEITEM hSelected = GetSelectedItem();
    if (!hSelected)
        return;
    m_pSource->RemoveRoot(GetItemPath(hSelected));
    Reload();
}

void CSourceTreeCtrl::OnItemExpanding(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    HTREEITEM hItem = reinterpret_cast<NMTREEVIEWA*>(pNotify)->itemNew.hItem;
    // Children already present are kept, so the folder is read only once until the tree is
    // rebuilt. This also ends the call made when a folder collapses.
    if (GetChildItem(hItem))
        return;
    CWaitCursor wait;
    SourceList children;
    m_pSource->GetChildren(GetItemPath(hItem), children, false);
    for (const SourceInfo* pChild : InsertionOrder(children))
        InsertItem(hItem, *pChild);
    if (children.empty())
    {
        TVITEMA item = {};
        item.mask = TVIF_CHILDREN;
        item.hItem = hItem;
        item.cChildren = 0;
        SetItem(&item);
    }
}

HTREEITEM CSourceTreeCtrl::HitTestCursor(UINT* pFlags) const
{
    const DWORD nPosition = ::GetMessagePos();
    // The casts to short keep the sign: on a monitor left of the primary one, 0xFFF6 must become
    // -10 and not 65526.
    POINT point = {(short)LOWORD(nPosition), (short)HIWORD(nPosition)};
    ::ScreenToClient(m_hWnd, &point);
    return HitTest(point, pFlags);
}

// Handles double clicks too, so two quick clicks on a state icon switch the mark twice. The result
// of 1 keeps the tree from its own handling of a click that was used here; clicks elsewhere pass
// through.
void CSourceTreeCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    UINT nFlags = 0;
    HTREEITEM hItem = HitTestCursor(&nFlags);
    *pResult = 0;
    if (!hItem || !(nFlags & TVHT_ONITEMSTATEICON))
        return;
    // The choice follows the item's own mark: a partly included folder that is selected itself
    // becomes excluded, and one that is not becomes included.
    SetIncluded(hItem, !IsIncluded(hItem));
    *pResult = 1;
}

void CSourceTreeCtrl::OnRightClick(NMHDR*, LRESULT* pResult)
{
    // A right click alone does not move the selection in a tree control, so it is moved here for
    // commands that act on the selected item, such as RemoveSelected.
    if (HTREEITEM hItem = HitTestCursor(nullptr))
        SelectItem(hItem);
    *pResult = 0;
}

BOOL CSourceTreeCtrl::OnEraseBkgnd(CDC* pDC)
{
    // The normal erase comes first, since it would wipe out a prompt drawn before it.
    const BOOL bResult = (BOOL)Default();
    if (GetCount() != 0)
        return bResult;
    RECT rcText;
    ::GetClientRect(m_hWnd, &rcText);
    ::InflateRect(&rcText, -5, -5);
    // Draws with the tree's own font; a device context otherwise starts with the system font.
    CGdiSelection font(pDC->GetSafeHdc(), (HGDIOBJ)SendMsg(WM_GETFONT));
    const int nOldMode = ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
    ::DrawTextA(pDC->GetSafeHdc(), kEmptyPrompt, -1, &rcText, DT_CENTER | DT_SINGLELINE);
    ::SetBkMode(pDC->GetSafeHdc(), nOldMode);
    return bResult;
}
