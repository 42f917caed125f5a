/*
 * Declares the page that edits a backup source in place. Commands from the buttons and menus
 * arrive through the message map, change the source or the tree, and mark the page modified. The
 * OnUpdate handlers follow the tree's selection, so the menus offer only what the selected item
 * allows.
 */
#pragma once
// The "What To Backup" page: the tree of the working source, the Add button's menu of the seven
// add commands, the tree's context menu (include, exclude, remove) and the file-mask filter.

#include "gui/controls/MenuXPHandlers.h"
#include "gui/controls/ThemeButton.h"
#include "gui/wizard/SourceCommands.h"
#include "gui/wizard/SourceTreeCtrl.h"
#include "gui/wizard/WizardPage.h"

class CWhatToBackupPage : public CWizardPage
{
public:
    explicit CWhatToBackupPage(CBackupSource* pSource);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL Validate() override;

    // Held by plain pointer and not freed here: the source must outlive the page, and the add
    // commands and the filter dialog change it directly.
    CBackupSource* m_pSource;
    CThemeButton m_btnRemove;
    CThemeButton m_btnAdd;
    CSourceTreeCtrl m_tree;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
    DECLARE_MENUXP_HANDLERS()
    void OnAdd();
    void OnRemove();
    void OnFilterSettings();
    void OnSelChanged(NMHDR* pNotify, LRESULT* pResult);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    // The add handlers differ only in the function they pass on.
    void OnAddFolder() { RunAddCommand(AddFolderToSource); }
    void OnAddFiles() { RunAddCommand(AddFilesToSource); }
    void OnAddProfile() { RunAddCommand(AddWindowsProfileToSource); }
    void OnAddRegistryKey() { RunAddCommand(AddRegistryKeyToSource); }
    void OnAddIcq() { RunAddCommand(AddIcqToSource); }
    void OnAddOutlook() { RunAddCommand(AddOutlookToSource); }
    void OnAddOutlookExpress() { RunAddCommand(AddOutlookExpressToSource); }
    void OnInclude();
    void OnExclude();
    void OnUpdateInclude(CCmdUI* pCmdUI);
    void OnUpdateExclude(CCmdUI* pCmdUI);
    void OnUpdateRemove(CCmdUI* pCmdUI);
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);

private:
    // pAdd returns true only if it changed the source; the tree is then reloaded and the page
    // marked modified.
    void RunAddCommand(bool (*pAdd)(CBackupSource&));
    bool IsSelectedRoot() const;
};
