/*
 * Fills a tree with registry keys one level at a time. OnInitDialog inserts the roots, and each
 * first expansion goes through OnItemExpanding to LoadChildren, which rebuilds the key's path from
 * the tree, opens it and inserts its sub-keys. The tree itself is the only record of what was
 * read: an item's text is the key name, and its item data is the length of the longest sub-key
 * name. A selection change turns the item back into a full path in m_strKey, which OnOK leaves for
 * the caller.
 */
#include "gui/wizard/RegistryBrowseDlg.h"

#include "gui/wizard/RegistryBrowseDlgIds.h"
#include "ui/DataExchange.h"
#include "ui/FileDialog.h"

namespace
{
struct RegistryRoot
{
    const char* pszName;
    HKEY hKey;
};

// The position in this table is the index that RootName and RootKey take and that GetItemPath
// counts in the tree, so the tree must show the roots in this order.
const RegistryRoot kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};
const int kRootCount = sizeof(kRoots) / sizeof(kRoots[0]);

// Closes a key on leaving the scope.
class CKeyHandle
{
public:
    CKeyHandle() = default;
    ~CKeyHandle()
    {
        if (m_hKey)
            ::RegCloseKey(m_hKey);
    }
    CKeyHandle(const CKeyHandle&) = delete;
    CKeyHandle& operator=(const CKeyHandle&) = delete;
    // Lets the object stand as the output argument of RegOpenKeyExA. Use it on an empty holder
    // only: a key already held would be overwritten without being closed.
    HKEY* operator&() { return &m_hKey; }
    operator HKEY() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};
}   // namespace

BEGIN_MESSAGE_MAP(CRegistryBrowseDlg, CDialog)
ON_NOTIFY(TVN_ITEMEXPANDINGA, IDC_REGISTRY_TREE, OnItemExpanding)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_REGISTRY_TREE, OnSelChanged)
END_MESSAGE_MAP()

CRegistryBrowseDlg::CRegistryBrowseDlg(CWnd* pParent) : CDialog(IDD_REGISTRY_BROWSE, pParent)
{
}

const char* CRegistryBrowseDlg::RootName(int nIndex)
{
    return nIndex >= 0 && nIndex < kRootCount ? kRoots[nIndex].pszName : "";
}

HKEY CRegistryBrowseDlg::RootKey(int nIndex)
{
    return nIndex >= 0 && nIndex < kRootCount ? kRoots[nIndex].hKey : nullptr;
}

LONG CRegistryBrowseDlg::ReadSubKeyNames(HKEY hKey, DWORD nMaxNameLength, std::vector<std::string>& names)
{
    // One more than the longest name, for the terminating zero that the registry's length leaves
    // out: with a longest name of 8 characters the buffer has 9, and "Software" fits.
    std::vector<char> name(nMaxNameLength + 1);
    // The loop has no bound of its own. It ends when the registry reports no more items or another
    // failure; a name that does not fit only moves it to the next index.
    for (DWORD nIndex = 0;; ++nIndex)
    {
        // Set again in every round, because the call takes the buffer size in this variable and
        // returns the name's length in it. Without the reset, a short name would shrink the room
        // for the next one.
        DWORD nLength = (DWORD)name.size();
        const LONG nResult = ::RegEnumKeyExA(hKey, nIndex, name.data(), &nLength, nullptr, nullptr, nullptr, nullptr);
        if (nResult == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (nResult == ERROR_SUCCESS)
            names.push_back(std::string(name.data(), nLength));
        else if (nResult != ERROR_MORE_DATA)   // a key added since the length was read
            return nResult;
    }
}

void CRegistryBrowseDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_REGISTRY_TREE, m_wndTree);
    DDX_Text(pDX, IDC_REGISTRY_KEY, m_strKey);
}

BOOL CRegistryBrowseDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_wndTree; the tree cannot be used before
    // it.
    CDialog::OnInitDialog();
    m_wndTree.SetImageList(&g_SystemImageLists[1], TVSIL_NORMAL);
    // Both icon indexes must be known before AddRoots, as InsertKey stores them in each item it
    // makes.
    m_nFolderImage = CSysImageListRef::GetSystemIconIndex(SYSICON_FOLDER | SYSICON_NAME_PLAIN | SYSICON_SMALL, "");
    m_nOpenFolderImage =
        CSysImageListRef::GetSystemIconIndex(SYSICON_FOLDER | SYSICON_NAME_PLAIN | SYSICON_SMALL | SYSICON_OPEN, "");
    AddRoots();
    UpdateOkButton();
    return TRUE;
}

void CRegistryBrowseDlg::AddRoots()
{
    for (int nIndex = 0; nIndex < kRootCount; ++nIndex)
        InsertKey(TVI_ROOT, TVI_LAST, RootKey(nIndex), RootName(nIndex));
}

// Adds one key as an item, asking the registry only for the number of sub-keys and their longest
// name. The handle needs KEY_QUERY_VALUE access. A key that cannot be queried gets no item and the
// result is false.
bool CRegistryBrowseDlg::InsertKey(HTREEITEM hParent, HTREEITEM hAfter, HKEY hKey, const std::string& strName)
{
    DWORD nSubKeys = 0;
    DWORD nMaxNameLength = 0;
    if (::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &nSubKeys, &nMaxNameLength, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hAfter;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.iImage = m_nFolderImage;
    insert.item.iSelectedImage = m_nOpenFolderImage;
    insert.item.pszText = const_cast<char*>(strName.c_str());
    // The expand button comes from the count alone; the children are not in the tree until
    // LoadChildren runs.
    insert.item.cChildren = nSubKeys > 0 ? 1 : 0;
    // LoadChildren reads this back as the buffer length for ReadSubKeyNames.
    insert.item.lParam = (LPARAM)nMaxNameLength;
    return m_wndTree.InsertItem(&insert) != nullptr;
}

int CRegistryBrowseDlg::GetItemPath(HTREEITEM hItem, std::string& strPath) const
{
    strPath.clear();
    HTREEITEM hRoot = hItem;
    // Climbs to the top-level item, putting each name in front. For Classes below Software below
    // HKEY_CURRENT_USER, strPath becomes "Classes", then "Software\Classes". The top item's own
    // text is left out, so a root gives an empty path.
    for (HTREEITEM hParent = m_wndTree.GetParentItem(hRoot); hParent != nullptr;
         hRoot = hParent, hParent = m_wndTree.GetParentItem(hRoot))
        strPath = std::string(m_wndTree.GetItemText(hRoot)) + (strPath.empty() ? "" : "\\") + strPath;
    // The result is the number of top-level items before hRoot.
    int nIndex = 0;
    for (HTREEITEM hOther = m_wndTree.GetRootItem(); hOther != nullptr && hOther != hRoot;
         hOther = m_wndTree.GetNextSiblingItem(hOther))
        ++nIndex;
    return nIndex;
}

void CRegistryBrowseDlg::OnItemExpanding(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    const HTREEITEM hItem = reinterpret_cast<NMTREEVIEWA*>(pNotify)->itemNew.hItem;
    // Children present mean that the key was read earlier, or that the item is being collapsed,
    // which sends the same notification.
    if (m_wndTree.GetChildItem(hItem) == nullptr)
    {
        CWaitCursor wait;
        LoadChildren(hItem);
    }
}

void CRegistryBrowseDlg::LoadChildren(HTREEITEM hItem)
{
    const DWORD nMaxNameLength = (DWORD)m_wndTree.GetItemData(hItem);
    std::string strPath;
    const HKEY hRoot = RootKey(GetItemPath(hItem, strPath));
    CKeyHandle opened;
    // A root has an empty path and is used as it is. Then nothing is opened, and the holder has no
    // predefined key to close.
    if (!strPath.empty() &&
        ::RegOpenKeyExA(hRoot, strPath.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &opened) != ERROR_SUCCESS)
        return;
    const HKEY hKey = strPath.empty() ? hRoot : (HKEY)opened;
    std::vector<std::string> names;
    ReadSubKeyNames(hKey, nMaxNameLength, names);
    int nInserted = 0;
    for (const std::string& strName : names)
    {
        // Each sub-key is opened just long enough for InsertKey to query it, and closed at the end
        // of the round. One that cannot be opened is left out of the tree.
        CKeyHandle child;
        if (::RegOpenKeyExA(hKey, strName.c_str(), 0, KEY_QUERY_VALUE, &child) == ERROR_SUCCESS &&
            InsertKey(hItem, TVI_FIRST, child, strName))
            ++nInserted;
    }
    if (nInserted > 0)
    {
        // TVI_FIRST puts the items in reverse order of reading, so the sort gives them their final
        // order. FALSE keeps it to the direct children.
        m_wndTree.SendMsg(TVM_SORTCHILDREN, FALSE, (LPARAM)hItem);
        return;
    }
    // No sub-key could be shown, so the expand button is taken away.
    TVITEMA item = {};
    item.mask = TVIF_CHILDREN;
    item.hItem = hItem;
    item.cChildren = 0;
    m_wndTree.SetItem(&item);
}

void CRegistryBrowseDlg::OnSelChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    const HTREEITEM hItem = m_wndTree.GetSelectedItem();
    // The box shows only the key that OK would take: none without a selection.
    m_strKey.clear();
    if (hItem != nullptr)
    {
        std::string strPath;
        const int nIndex = GetItemPath(hItem, strPath);
        if (nIndex >= 0 && nIndex < kRootCount)
            m_strKey = std::string(RootName(nIndex)) + (strPath.empty() ? "" : "\\" + strPath);
    }
    UpdateData(FALSE);
    UpdateOkButton();
}

void CRegistryBrowseDlg::UpdateOkButton()
{
    ::EnableWindow(GetItemHwnd(IDOK), m_wndTree.GetSelectedItem() != nullptr);
}

void CRegistryBrowseDlg::OnOK()
{
    // An empty key would become an empty root of the backup set.
    if (m_wndTree.GetSelectedItem() == nullptr)
        return;
    // Reads the box back into m_strKey, so the caller gets the text that the box holds at this
    // moment.
    if (!UpdateData(TRUE) || m_strKey.empty())
        return;
    EndDialog(IDOK);
}
