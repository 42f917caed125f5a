#pragma once
// The "Scheduler" page: whether scheduled backups run, from when (the user's local time; the
// schedule keeps UTC), and how often: once, daily, on week days, or at a custom interval.

#include "gui/wizard/WizardPage.h"

#include "model/ScheduleInfo.h"
#include "ui/ListCtrl.h"
#include "ui/OleDateTime.h"

class CSchedulerPage : public CWizardPage
{
public:
    explicit CSchedulerPage(CScheduleConfig* pSchedule);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Refuses a weekly schedule without a day and a custom interval that is not a positive number
    // of seconds the schedule can hold.
    BOOL Validate() override;
    void UpdateControls();

    CListCtrl m_listDays;
    int m_bEnabled;
    COleDateTime m_dtDate;
    COleDateTime m_dtTime;
    int m_nKind;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChanged();
    void OnDateTimeChange(NMHDR* pNotify, LRESULT* pResult);
    void OnDaysChanged(NMHDR* pNotify, LRESULT* pResult);

private:
    void FillDays();
    void ShowInterval();
    // The interval of the three edits in seconds; false when it is none a schedule can run by.
    bool ReadInterval(int& nHours, int& nMinutes, int& nSeconds);

    CScheduleConfig* m_pSchedule;
    bool m_bReady = false;
};

// The refusal of a custom interval that is empty, not a number, negative or too long.
extern const char kInvalidIntervalMessage[];
