/*
 * Runs the wait from a window timer: OnInitDialog starts it, and each tick asks the condition on
 * the dialog's own thread, so a slow IsDone holds up the window.
 */
#include "gui/app/WaitDlg.h"

#include "gui/app/WaitDlgIds.h"
#include "ui/WindowMessages.h"

namespace
{
const UINT_PTR CONDITION_TIMER = 1;
const UINT CONDITION_INTERVAL_MS = 1000;
} // namespace

BEGIN_MESSAGE_MAP(CWaitDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CWaitDlg::CWaitDlg(IWaitCondition* pCondition, const CString& strCaption, const CString& strText,
                   const CString& strAbortQuestion, CWnd* pParent)
    : CDialog(IDD_WAIT, pParent), m_strCaption(strCaption), m_strText(strText), m_strAbortQuestion(strAbortQuestion),
      m_pCondition(pCondition)
{
}

BOOL CWaitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(CONDITION_TIMER, CONDITION_INTERVAL_MS);
    SetText(m_strCaption);
    ::SetDlgItemTextA(m_hWnd, IDC_WAIT_TEXT, m_strText);
    return TRUE;
}

void CWaitDlg::OnTimer(UINT_PTR)
{
    // Without a condition the dialog stays open until the user confirms the abort.
    if (m_pCondition != nullptr && m_pCondition->IsDone())
        EndDialog(IDOK);
    Default();
}

// The timer goes on ticking behind the question, and any answer but Yes leaves the wait running.
void CWaitDlg::OnCancel()
{
    // The caption is the application's, as every message box of the program has.
    if (MsgBox(m_strAbortQuestion, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
        EndDialog(IDCANCEL);
}
