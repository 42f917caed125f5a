#pragma once
// "Specify Home Folder": browses the folders of a server destination with a connection of its
// own and returns the chosen one ("/" and each name followed by "/"). Each folder is listed once,
// when it is opened or selected; what the connection logs shows in the pane below the tree. With
// a required file (the settings file, when restoring) only a folder whose listing holds it can be
// chosen.

#include "foundation/HostInfo.h"
#include "foundation/Log.h"
#include "gui/controls/SysImageList.h"
#include "ui/CommonCtrls.h"
#include "ui/Dialog.h"
#include "ui/TreeCtrl.h"

#include <memory>
#include <string>

class CTransferEngine;

class CRemoteFolderDlg : public CDialog, public ILog
{
public:
    // The tree item data: whether the folder was listed and what the listing found.
    enum FolderState
    {
        NOT_LISTED = 0,
        LISTED = 1,
        HOLDS_REQUIRED_FILE = 2,
    };

    CRemoteFolderDlg(const HostInfo& host, const char* pszRequiredFile, CWnd* pParent = nullptr);
    ~CRemoteFolderDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    void Separator(int nFlags) override;
    void Write(int nKind, int nCategory, const char* pszText) override;

    // In: the folder to select first (empty: the server's home folder). Out: the chosen one.
    CString m_strFolder;

protected:
    DECLARE_MESSAGE_MAP()
    void OnItemExpanding(NMHDR* pNotify, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNotify, LRESULT* pResult);

private:
    HTREEITEM InsertFolderItem(HTREEITEM hParent, const char* pszName);
    void InsertRoot();
    CString GetItemPath(HTREEITEM hItem) const;
    void ExpandFolder(HTREEITEM hItem);
    void UpdateOkButton();
    void SelectPath(std::string strPath);
    HTREEITEM FindChild(HTREEITEM hParent, const std::string& strName) const;

    HostInfo m_host;
    std::string m_strRequiredFile;
    std::unique_ptr<CTransferEngine> m_pEngine;
    bool m_bConnected = false;
    CTreeCtrl m_wndTree;
    CRichEditCtrl m_wndLog;
    // The shell's small icons, whose closed folder every item shows.
    CSysImageListRef m_sysImages;
    int m_nFolderImage = -1;
};
