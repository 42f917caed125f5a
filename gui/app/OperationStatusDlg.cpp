#include "gui/app/OperationStatusDlg.h"

#include "gui/app/OperationStatusDlgIds.h"
#include "ui/WindowMessages.h"

#include <commctrl.h>

#include <algorithm>

namespace
{
const UINT_PTR POLL_TIMER = 1;
const UINT POLL_INTERVAL_MS = 500;
const COLORREF WHITE = RGB(255, 255, 255);
// The overall progress bar keeps at least this width when the dialog shrinks.
const int MIN_PROGRESS_WIDTH = 50;
const int PROGRESS_RIGHT_MARGIN = 5;
} // namespace

BEGIN_MESSAGE_MAP(COperationStatusDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
    ON_WM_SIZE()
END_MESSAGE_MAP()

COperationStatusDlg::COperationStatusDlg(CWnd* pParent) : CDialog(IDD_OPERATION_STATUS, pParent)
{
}

void COperationStatusDlg::StartPolling(CEngineClient* pClient, IStatusListener* pListener)
{
    m_pClient = pClient;
    m_poller.StartPolling(pClient, pListener);
    // The timer belongs to the window: without one there is nothing to show or to tick.
    if (m_hWnd == nullptr)
        return;
    UpdateData(FALSE);
    SetTimer(POLL_TIMER, POLL_INTERVAL_MS);
}

bool COperationStatusDlg::MarkEngineLost()
{
    const bool bCutOff = m_poller.MarkEngineLost();
    if (bCutOff && m_hWnd != nullptr)
        UpdateData(FALSE);
    return bCutOff;
}

void COperationStatusDlg::PollStatus()
{
    // A failed request changes nothing that shows, nor does the same answer again.
    if (m_poller.PollStatus() == ERR_OK && m_poller.HasLastPollChanged() && m_hWnd != nullptr)
        UpdateData(FALSE);
}

BOOL COperationStatusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_whiteBrush.CreateSolidBrush(WHITE);
    for (int nID : {IDC_OVERALL_PROGRESS, IDC_CURRENT_PROGRESS})
    {
        ::SendDlgItemMessageA(m_hWnd, nID, PBM_SETRANGE32, 0, 100);
        ::SendDlgItemMessageA(m_hWnd, nID, PBM_SETPOS, 0, 0);
    }
    return TRUE;
}

void COperationStatusDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ELAPSED_TEXT, m_poller.m_strElapsed);
    DDX_Text(pDX, IDC_FINISHED_TEXT, m_poller.m_strFinished);
    DDX_Text(pDX, IDC_LEFT_TEXT, m_poller.m_strLeft);
    DDX_Text(pDX, IDC_STARTED_TEXT, m_poller.m_strStarted);
    DDX_Text(pDX, IDC_STATUS_TEXT, m_poller.m_strStatusText);
    DDX_Text(pDX, IDC_STATE_TEXT, m_poller.m_strState);
    ::SendDlgItemMessageA(m_hWnd, IDC_OVERALL_PROGRESS, PBM_SETPOS, m_poller.m_nProgress, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_CURRENT_PROGRESS, PBM_SETPOS, m_poller.m_nItemProgress, 0);
}

void COperationStatusDlg::OnTimer(UINT_PTR)
{
    // A poll that waits for a lost engine runs dialogs of its own, whose loops bring more ticks;
    // a program on its way out asks nothing more.
    if (!m_bPolling && (m_pClient == nullptr || !m_pClient->IsLeaving()))
    {
        m_bPolling = true;
        PollStatus();
        m_bPolling = false;
    }
    Default();
}

bool COperationStatusDlg::IsQuietTick(UINT_PTR nIDEvent) const
{
    return nIDEvent == POLL_TIMER && !m_poller.HasLastPollChanged();
}

HBRUSH COperationStatusDlg::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor)
{
    const HBRUSH hBrush = (HBRUSH)Default();
    if (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC)
        return hBrush;
    pDC->SetBkColor(WHITE);
    return m_whiteBrush;
}

void COperationStatusDlg::OnSize(UINT, int cx, int)
{
    Default();
    HWND hProgress = ::GetDlgItem(m_hWnd, IDC_OVERALL_PROGRESS);
    if (hProgress == nullptr)
        return;
    RECT rect;
    ::GetWindowRect(hProgress, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    const int nRight = std::max<int>(cx - PROGRESS_RIGHT_MARGIN, rect.left + MIN_PROGRESS_WIDTH);
    ::SetWindowPos(hProgress, nullptr, 0, 0, nRight - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
}
