#pragma once
// The dialog after a crash: a white header band with the program's icon and an apology, the
// request to send the report, a link that shows the report, "Send Error Report" and "Don't
// Send". Sending hands the report to Simple MAPI, else to the mail client through "mailto:".

#include "faultview/ProgramIcon.h"

#include "ui/Dialog.h"

#include <string>

struct FailureReportValues
{
    int nCode = 0;   // kept, not used
    std::string strExePath;
    std::string strAppName;
    std::string strBuild;
    std::string strReportPath;
    std::string strReportText;
};

// The link "click here.": tells the dialog of every mouse move over it, for the hand cursor.
class CReportLinkButton : public CWnd
{
protected:
    DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT nFlags, CPoint point);
};

class CFailureReportDlg : public CDialog
{
public:
    CFailureReportDlg(const FailureReportValues& values, CWnd* pOwner);

    // The report with "\r\n" line ends, as the details show and copy it.
    const std::string& GetReportText() const { return m_strReportText; }
    std::string GetHeaderText() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnSend(); }

    DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT, CPoint) {}
    void OnLButtonUp(UINT, CPoint) {}
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDrawItem);
    void OnShowDetails();
    void OnSend();

private:
    void UpdateCursor();

    std::string m_strReportText;
    std::string m_strExePath;
    std::string m_strReportPath;
    std::string m_strAppName;
    std::string m_strBuild;
    int m_nCode;
    CReportLinkButton m_linkButton;
    CProgramIcon m_icon;
};
