#pragma once
// The "Actions" page: programs run before and after a backup, verification, and the e-mail
// report, whose settings the page keeps in a copy of its own until Validate.

#include "gui/wizard/WizardPage.h"

#include "gui/controls/ThemeButton.h"

#include "foundation/ActionsConfig.h"
#include "ui/String.h"

class CActionsPage : public CWizardPage
{
public:
    explicit CActionsPage(CActionsConfig* pActions);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Refuses nothing.
    BOOL Validate() override;
    void UpdateControls();

    CNotificationConfig m_notify;
    int m_bSendMail;
    int m_bVerify;
    CString m_strPost;
    CString m_strPre;
    int m_bErrorsOnly;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChanged();
    void OnSendMailClicked();
    void OnEditNotification();
    void OnBrowsePre();
    void OnBrowsePost();

private:
    bool HasMailTarget() const;
    // The program chosen in an open dialog that starts at the current path, or in the folder of
    // the program before the backup; empty when none was chosen.
    CString BrowseForProgram(const CString& strCurrent);
    // The chosen program replaces the path.
    void BrowseInto(CString& strPath);

    CActionsConfig* m_pActions;
    bool m_bReady = false;
    CThemeButton m_btnBrowsePre;
    CThemeButton m_btnBrowsePost;
};
