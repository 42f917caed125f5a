/*
 * Builds a wizard page with Back and Next buttons whose validation always succeeds.
 */
#include "gui/wizard/SchedulerPage.h"

#include "gui/wizard/SchedulerPageIds.h"

CSchedulerPage::CSchedulerPage(CScheduleConfig* pSchedule)
    : CWizardPage(IDD_SCHEDULER_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_pSchedule(pSchedule)
{
}

BOOL CSchedulerPage::Validate()
{
    return TRUE;
}
