#pragma once
// Resource ids of the Scheduler page (SchedulerPage.rc).

#define IDD_SCHEDULER_PAGE 109
