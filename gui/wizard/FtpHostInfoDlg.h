#pragma once
// The FTP host page of the Where page: server, port, login and folder of an FTP destination, plain
// or over SSL/TLS (implicit or explicit). A set's FTPS kind stays its kind when the TLS component
// is missing: it is listed as not available, and the page refuses it until the user picks
// another; a password never goes out in clear without the user's choice.

#include "gui/wizard/ServerHostInfoDlg.h"
#include "ui/StandardControls.h"

class CFtpHostInfoDlg : public CServerHostInfoDlg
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

private:
    void FillProtocols(int nProtocol);
    void SelectProtocol(int nProtocol);

    CComboBox m_cbProtocol;
};
