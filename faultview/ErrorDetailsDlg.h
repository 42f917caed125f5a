#pragma once
// The details of a failure report: the whole report in a read-only edit, and a button that puts
// it on the clipboard.

#include "ui/Dialog.h"

#include <string>

class CErrorDetailsDlg : public CDialog
{
public:
    // The text (with "\r\n" line ends) belongs to the caller and outlives the dialog.
    CErrorDetailsDlg(const std::string* pReportText, CWnd* pOwner);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(IDOK); }

    DECLARE_MESSAGE_MAP()
    void OnCopyToClipboard();

private:
    const std::string* m_pReportText;
};
