#pragma once
// The "Actions" page: programs run before and after a backup, verification, the e-mail report.

#include "gui/wizard/WizardPage.h"

#include "foundation/ActionsConfig.h"

class CActionsPage : public CWizardPage
{
public:
    explicit CActionsPage(CActionsConfig* pActions);
    BOOL Validate() override;

private:
    CActionsConfig* m_pActions;
};
