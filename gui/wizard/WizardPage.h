#pragma once
// The base of every page of the backup wizard and the Properties sheet. A page checks its
// controls and copies them into the sheet's working record in Validate; the sheet asks for it on
// Next, on Finish, when a tab is left, on Apply and on OK. In the Properties sheet Apply and OK
// then commit the working copy.

#include "ui/PropertySheet.h"

class CBackupWizard;

class CWizardPage : public CPropertyPage
{
public:
    // nWizButtons: the PSWIZB_ mask the page shows in wizard mode.
    CWizardPage(UINT nIDTemplate, int nWizButtons) : CPropertyPage(nIDTemplate), m_nWizButtons(nWizButtons) {}

    // Checks the page and copies its controls into its record; TRUE lets the user leave it.
    virtual BOOL Validate() = 0;
    // Shows the sheet's current side picture, once the page's window exists.
    virtual void UpdateSideBitmap();

    CBackupWizard* GetSheet() const;

    BOOL OnApply() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardNext() override;
    // Validates, and closes the sheet whatever the page said.
    BOOL OnWizardFinish() override;

    int m_nWizButtons;

protected:
    DECLARE_MESSAGE_MAP()
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    bool IsWizardMode() const;
};
