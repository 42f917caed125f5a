#include "gui/wizard/ActionsPage.h"

#include "gui/wizard/ActionsPageIds.h"

CActionsPage::CActionsPage(CActionsConfig* pActions)
    : CWizardPage(IDD_ACTIONS_PAGE, PSWIZB_BACK | PSWIZB_FINISH), m_pActions(pActions)
{
}

BOOL CActionsPage::Validate()
{
    return TRUE;
}
