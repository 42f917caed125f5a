/*
 * Tries to reopen the engine's channel from two triggers, a one-second timer and the OK button,
 * and ends the modal loop with IDOK only when an open succeeds.
 */
#include "gui/app/ConnectionClosedDlg.h"

#include "gui/app/ConnectionClosedDlgIds.h"
#include "ui/WindowMessages.h"

namespace
{
const UINT_PTR RECONNECT_TIMER = 1;
const UINT RECONNECT_INTERVAL_MS = 1000;
} // namespace

BEGIN_MESSAGE_MAP(CConnectionClosedDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CConnectionClosedDlg::CConnectionClosedDlg(CSharedMemChannel& channel, CWnd* pParent)
    : CDialog(IDD_CONNECTION_CLOSED, pParent), m_channel(channel)
{
}

BOOL CConnectionClosedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(RECONNECT_TIMER, RECONNECT_INTERVAL_MS);
    return TRUE;
}

void CConnectionClosedDlg::OnTimer(UINT_PTR)
{
    if (Reopen())
        EndDialog(IDOK);
    Default();
}

void CConnectionClosedDlg::OnOK()
{
    // A failed attempt leaves the dialog up, so the button can be pressed again.
    if (Reopen())
        CDialog::OnOK();
}

bool CConnectionClosedDlg::Reopen()
{
    return m_channel.Open(true) == ERR_OK;
}
