#pragma once
// The "Scheduler" page: whether scheduled backups run, from when, and how often.

#include "gui/wizard/WizardPage.h"

#include "model/ScheduleInfo.h"

class CSchedulerPage : public CWizardPage
{
public:
    explicit CSchedulerPage(CScheduleConfig* pSchedule);
    BOOL Validate() override;

private:
    CScheduleConfig* m_pSchedule;
};
