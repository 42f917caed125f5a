#pragma once
// The FTP host page of the Where page: server, port, login and folder of an FTP destination, plain
// or over SSL/TLS (implicit or explicit). A set's FTPS kind stays its kind when the TLS component
// is missing: it is listed as not available, and the page refuses it until the user picks
// another; a password never goes out in clear without the user's choice.

#include "foundation/HostInfo.h"
#include "gui/controls/ThemeButton.h"
#include "gui/wizard/HostInfoDlgBase.h"
#include "ui/StandardControls.h"

class CFtpHostInfoDlg : public CHostInfoDlgBase
{
public:
    CFtpHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void Load() override;
    bool Apply(CString& strProblem) override;

    // The protocol of the selected row; the HostInfo's before the window exists.
    int GetSelectedProtocol() const;
    static bool IsProtocolAvailable(int nProtocol);

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnProtocolChanged();
    void OnBrowse();
    void OnEditChanged() { NotifyParent(); }

private:
    void FillProtocols(int nProtocol);
    void SelectProtocol(int nProtocol);

    int* m_pMode;
    HostInfo* m_pHost;
    CComboBox m_cbProtocol;
    CThemeButton m_btnBrowse;
    CString m_strHost;
    CString m_strUser;
    CString m_strPassword;
    CString m_strFolder;
    UINT m_nPort;
};
