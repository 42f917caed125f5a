#pragma once
// The "How To Backup" page: incremental or full, compression, encryption, time-stamped versions.

#include "gui/wizard/WizardPage.h"

#include "foundation/BackupConfig.h"

class CHowToBackupPage : public CWizardPage
{
public:
    explicit CHowToBackupPage(CBackupConfig* pConfig);
    BOOL Validate() override;

private:
    CBackupConfig* m_pConfig;
};
