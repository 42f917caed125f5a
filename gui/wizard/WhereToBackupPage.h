#pragma once
// The Where To Backup page: the kind of destination and, in the host page of that kind, where it
// is. In restore mode it names the place that holds a backup set, and Next has the engine fetch
// that set's configuration before the restore pages follow.
//
// A set's kind never changes without the user's choice: a kind this computer cannot use stays
// selected, marked as not available, and the page refuses it.

#include "gui/wizard/FtpHostInfoDlg.h"
#include "gui/wizard/LanHostInfoDlg.h"
#include "gui/wizard/SftpHostInfoDlg.h"
#include "gui/wizard/WizardPage.h"

#include "ui/StandardControls.h"

#include <map>
#include <string>

class CWhereToBackupPage : public CWizardPage
{
public:
    CWhereToBackupPage(HostInfo* pHost, int* pMode);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL Validate() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;

    static bool IsKindAvailable(int nKind);

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestinationChanged();

private:
    void FillDestinations();
    void ShowChildOf(int nKind);
    int GetSelectedKind() const;
    CHostInfoDlgBase* GetChildOf(int nKind);
    // The folder that the host page of the row's kind shows, as the user left it.
    std::string ReadShownFolder(int nRowKind);
    // Restore mode: the engine fetches the set's configuration; the page to go to, or -1.
    LRESULT DownloadConfiguration();

    HostInfo* m_pHost;
    // The kind of the row the combo shows chosen: only a pick of another row changes the
    // destination's kind and clears what the old kind used.
    int m_nRowKind = -1;
    int m_nKind;
    // The folder typed for each row's kind: a folder means nothing to another kind, but a user who
    // looks at another kind and comes back finds the one typed before.
    std::map<int, std::string> m_typedFolders;
    CFtpHostInfoDlg m_dlgFtp;
    CLanHostInfoDlg m_dlgLan;
    CSftpHostInfoDlg m_dlgSftp;
    int* m_pMode;
    CComboBox m_cbDestination;
};
