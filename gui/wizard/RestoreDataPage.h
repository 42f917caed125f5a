#pragma once
// The Restore Data page: the top-level items of the backup set whose configuration the engine has
// fetched, ticked for the restore, and the folder they go into. Next asks the set's password when
// it is encrypted and starts the restore. Every request's answer is looked at: a list, a
// configuration or a start the engine did not give keeps the user here with a message.

#include "gui/controls/CheckListCtrl.h"
#include "gui/controls/SysImageList.h"
#include "gui/controls/ThemeButton.h"
#include "gui/wizard/WizardPage.h"

#include "foundation/FileInfo.h"
#include "foundation/RestoreTarget.h"

#include <vector>

class CEngineOperationWatch;

class CRestoreDataPage : public CWizardPage
{
public:
    // The watch follows the restore that Next starts.
    explicit CRestoreDataPage(CEngineOperationWatch* pWatch);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL Validate() override { return TRUE; }

    // The target trimmed; false, after a message, when it is no folder and is not made one.
    bool ValidateTargetFolder();

    CString m_strTarget;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();

private:
    void FillItems();
    // The ticked items into the target; false when none is ticked.
    bool AddTickedItems(CRestoreTarget& target);

    CCheckListCtrl m_listItems;
    CThemeButton m_btnBrowse;
    std::vector<CFileInfo> m_roots;
    CSysImageListRef m_sysImages;
    CEngineOperationWatch* m_pWatch;
};
