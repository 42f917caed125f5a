#pragma once
// "Browse For Registry Key": the registry as a tree read on demand; OK returns the full path of
// the selected key ("HKEY_CURRENT_USER\Software\...") in m_strKey. OK needs a selection.

#include "gui/controls/SysImageList.h"
#include "ui/Dialog.h"
#include "ui/TreeCtrl.h"

#include <string>
#include <vector>

class CRegistryBrowseDlg : public CDialog
{
public:
    explicit CRegistryBrowseDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The five roots in the tree's order; outside 0 to 4 the name is empty and the key null.
    static const char* RootName(int nIndex);
    static HKEY RootKey(int nIndex);

    // The names of the key's sub-keys, in the registry's order. A name longer than
    // nMaxNameLength is skipped. The walk ends at the last key and at any failure that will
    // not pass (a key deleted meanwhile, access denied): the result is ERROR_SUCCESS for a
    // complete walk, else that failure.
    static LONG ReadSubKeyNames(HKEY hKey, DWORD nMaxNameLength, std::vector<std::string>& names);

    CTreeCtrl m_wndTree;
    std::string m_strKey;
    CSysImageListRef m_sysImages;
    int m_nFolderImage = 0;
    int m_nOpenFolderImage = 0;

protected:
    DECLARE_MESSAGE_MAP()
    void OnItemExpanding(NMHDR* pNotify, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNotify, LRESULT* pResult);

private:
    void AddRoots();
    bool InsertKey(HTREEITEM hParent, HTREEITEM hAfter, HKEY hKey, const std::string& strName);
    int GetItemPath(HTREEITEM hItem, std::string& strPath) const;
    void LoadChildren(HTREEITEM hItem);
    void UpdateOkButton();
};
