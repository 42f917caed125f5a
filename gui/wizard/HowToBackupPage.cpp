#include "gui/wizard/HowToBackupPage.h"

#include "gui/wizard/HowToBackupPageIds.h"

CHowToBackupPage::CHowToBackupPage(CBackupConfig* pConfig)
    : CWizardPage(IDD_HOW_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_pConfig(pConfig)
{
}

BOOL CHowToBackupPage::Validate()
{
    return TRUE;
}
