#pragma once
// The one sheet through which the user describes the backup set: the new-set wizard, the restore
// wizard and the Properties sheet. The pages edit a working copy of the engine client's
// configuration; Commit copies it into the committed copy, which the caller reads after the sheet
// closed and sends to the engine (SendCommittedSet). The sheet itself sends no configuration, so
// a cancelled sheet changes nothing.

#include "gui/wizard/ActionsPage.h"
#include "gui/wizard/HowToBackupPage.h"
#include "gui/wizard/SchedulerPage.h"
#include "gui/wizard/WelcomePage.h"
#include "gui/wizard/WhatToBackupPage.h"

#include "model/StaticProperties.h"
#include "ui/PropertySheet.h"

class CEngineClient;

enum WizardMode
{
    WIZARD_BACKUP = 0,
    WIZARD_RESTORE = 1,
};

class CBackupWizard : public CPropertySheet
{
public:
    CBackupWizard(UINT nIDCaption, CEngineClient* pClient, bool bFromFirstPage, CWnd* pParent = nullptr);

    // Each gives whether a committed copy is there to be read (also after Apply and Cancel).
    bool RunNewSetWizard();
    bool RunPropertiesSheet();

    void Commit();
    bool IsCommitted() const { return m_bCommitted; }
    // The committed copy, whole.
    CStaticProperties GetCommitted() const;

    // The side picture of a secured destination (neither FTP nor a folder) or of any other.
    void SetSecure(bool bSecure);
    HBITMAP GetSideBitmap() const;
    static bool IsSecureProtocol(int nProtocol);

    // In wizard mode the light background of dialogs and labels; null elsewhere.
    HBRUSH GetWizardCtlColor(HDC hdc, UINT nCtlColor) const;

    // The index of the page that was active when a sheet was last closed with OK.
    static int GetLastPage();

    HostInfo m_host;
    CBackupConfig m_config;
    CBackupSource m_source;
    CScheduleConfig m_schedule;
    CActionsConfig m_actions;

    HostInfo m_resultHost;
    CBackupConfig m_resultConfig;
    CBackupSource m_resultSource;
    CScheduleConfig m_resultSchedule;
    CActionsConfig m_resultActions;

    CWelcomePage m_pageWelcome;
    CWhatToBackupPage m_pageWhat;
    CHowToBackupPage m_pageHow;
    CSchedulerPage m_pageScheduler;
    CActionsPage m_pageActions;

    int m_nMode;
    CEngineClient* m_pClient;
    bool m_bCommitted;
    bool m_bSecure;

protected:
    LRESULT DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void AddPages(const std::vector<CPropertyPage*>& pages);
};
