#pragma once
// The demo dialog of the window tests: every kind of data exchange, a validation of its own on
// OK, and a check box whose handler enables another control.

#include "UiDemoIds.h"

#include "ui/Dialog.h"

class CDemoSettingsDlg : public CDialog
{
public:
    explicit CDemoSettingsDlg(CWnd* pParent = nullptr) : CDialog(IDD_DEMO_SETTINGS, pParent) {}

    CString m_strName;
    UINT m_nPort = 21;
    bool m_bVerify = false;
    int m_nMode = 0;
    int m_nPeriod = 1;
    COleDateTime m_dtStart = COleDateTime(2026, 12, 24, 0, 0, 0);

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_PORT, m_nPort);
        DDX_Check(pDX, IDC_VERIFY, m_bVerify);
        DDX_Radio(pDX, IDC_MODE_INCREMENTAL, m_nMode);
        DDX_CBIndex(pDX, IDC_PERIOD, m_nPeriod);
        DDX_DateTimeCtrl(pDX, IDC_START, m_dtStart);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        UpdatePeriod();
        return TRUE;
    }

    void OnOK() override
    {
        if (!UpdateData(TRUE))
            return;
        if (m_strName.IsEmpty())
        {
            MsgBox("Please enter a name.", nullptr, MB_OK | MB_ICONERROR);
            GotoDlgCtrl(GetDlgItem(IDC_NAME));
            return;
        }
        EndDialog(IDOK);
    }

    DECLARE_MESSAGE_MAP()
    void OnVerifyClicked() { UpdatePeriod(); }
    void UpdatePeriod() { GetDlgItem(IDC_PERIOD)->EnableWindow(IsDlgButtonChecked(IDC_VERIFY) == BST_CHECKED); }
};
