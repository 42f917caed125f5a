#pragma once
// The new-set wizard's first page: back up (the backup pages follow) or restore (the Where page
// with the restore texts follows).

#include "gui/wizard/WizardPage.h"

#include "ui/Gdi.h"

class CWelcomePage : public CWizardPage
{
public:
    explicit CWelcomePage(int* pMode);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT OnWizardNext() override;
    BOOL Validate() override { return TRUE; }

private:
    int* m_pMode;
    CFont m_fontBold;
};
