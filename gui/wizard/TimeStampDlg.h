#pragma once
// The time-stamp dialogs: the options (a periodicity preset or a custom template, a live example
// of the folder name, the number of versions kept) and the editor of a custom template with its
// tag links.

#include "foundation/BackupConfig.h"
#include "gui/controls/ColorStatic.h"
#include "gui/controls/LinkLabel.h"
#include "ui/Dialog.h"
#include "ui/String.h"

class CTimeStampOptionsDlg : public CDialog
{
public:
    explicit CTimeStampOptionsDlg(CBackupConfig* pConfig, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Refuses a count of versions outside 1 to 100; the configuration changes only here.
    void OnOK() override;

    int m_nPeriod;
    CString m_strFormat;
    CString m_strExample;
    UINT m_nKeep;
    CColorStatic m_wndExample;

protected:
    DECLARE_MESSAGE_MAP()
    // Shows the template expanded with this moment; it reads the template alone, so that a count
    // being typed is not judged before OK.
    void UpdateExample();
    void OnTimer(UINT_PTR nIDEvent);
    void OnPeriodChanged();
    void OnEditFormat();
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

private:
    void ShowFormat();

    CBackupConfig* m_pConfig;
};

class CTimeStampFormatDlg : public CDialog
{
public:
    explicit CTimeStampFormatDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Closes only on a valid template; otherwise says what is wrong and keeps the text.
    void OnOK() override;

    CLinkLabel m_wndTags;
    CString m_strFormat;

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
    void OnLButtonDown(UINT nFlags, CPoint point);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // A tag link clicked: the tag replaces the template's selection.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
