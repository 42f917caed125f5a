/*
 * Edits the template and the keep count of time-stamped backups, with a second dialog for writing
 * the template itself. In the options dialog the format control is the source of the example,
 * which a timer renews each second. A preset or an accepted custom format passes through
 * ShowFormat, which brings format, period and example into line. In the format dialog a clicked
 * tag comes back as a message whose text goes into the edit. The configuration changes only in the
 * options dialog's OnOK, after its checks.
 */
#include "gui/wizard/TimeStampDlg.h"

#include "gui/wizard/TimeStampDlgIds.h"
#include "gui/wizard/TimeStampFormat.h"
#include "gui/wizard/WizardColors.h"

#include "foundation/TimeStamp.h"
#include "gui/controls/ThemeManager.h"

#include <commctrl.h>

namespace
{
const UINT_PTR kExampleTimer = 1;
const UINT kExampleInterval = 1000;
// Both limits serve the spin control and the check on reading, so the arrows cannot reach a number
// that OK refuses.
const UINT kMinKeep = 1;
const UINT kMaxKeep = 100;
}   // namespace

BEGIN_MESSAGE_MAP(CTimeStampOptionsDlg, CDialog)
ON_BN_CLICKED(IDC_TIME_STAMP_EDIT, OnEditFormat)
ON_CBN_SELENDOK(IDC_TIME_STAMP_PERIOD, OnPeriodChanged)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTimeStampOptionsDlg::CTimeStampOptionsDlg(CBackupConfig* pConfig, CWnd* pParent)
    : CDialog(IDD_TIME_STAMP_OPTIONS, pParent), m_nPeriod(ValidateTimeStampFormat(pConfig->timeStamp.strTemplate)),
      m_strFormat(pConfig->timeStamp.strTemplate.c_str()), m_nKeep((UINT)pConfig->timeStamp.nKeep), m_pConfig(pConfig)
{
}

BOOL CTimeStampOptionsDlg::OnInitDialog()
{
    // The base call attaches m_wndExample, which UpdateExample redraws below.
    CDialog::OnInitDialog();
    m_wndExample.m_crText = RGB(0, 0, 255);
    m_wndExample.m_crBack = GetThemeLightColor();
    SetTimer(kExampleTimer, kExampleInterval);
    UpdateExample();
    SendItemMsg(IDC_TIME_STAMP_KEEP_SPIN, UDM_SETRANGE32, kMinKeep, kMaxKeep);
    return TRUE;
}

void CTimeStampOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TIME_STAMP_EXAMPLE, m_wndExample);
    // The period number doubles as the combo index, so the list must keep the order of the
    // presets.
    DDX_CBIndex(pDX, IDC_TIME_STAMP_PERIOD, m_nPeriod);
    DDX_Text(pDX, IDC_TIME_STAMP_FORMAT, m_strFormat);
    DDX_Text(pDX, IDC_TIME_STAMP_KEEP, m_nKeep);
    // The clean-up keeps this many version folders and deletes the older ones.
    DDV_MinMaxUInt(pDX, m_nKeep, kMinKeep, kMaxKeep);
}

void CTimeStampOptionsDlg::UpdateExample()
{
    // Reads this one control and not UpdateData(TRUE), which would also check the keep count and
    // could complain every second while the user is typing it.
    m_strFormat = GetItemText(IDC_TIME_STAMP_FORMAT);
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    std::string strExample;
    FormatTimeStamp(CTimeStamp(now), m_strFormat.GetString(), m_strFormat.GetString() + m_strFormat.GetLength(),
                    strExample);
    m_strExample = strExample;
    SetItemText(IDC_TIME_STAMP_EXAMPLE, m_strExample);
    // Erases and repaints at once, so that nothing of the previous example remains under the new
    // text.
    if (m_wndExample.m_hWnd)
        ::RedrawWindow(m_wndExample.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CTimeStampOptionsDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kExampleTimer)
        UpdateExample();
    Default();
}

// Writes only the format and the period, so a keep count being typed is left alone. The format
// must be set before UpdateExample, which reads it back from the control.
void CTimeStampOptionsDlg::ShowFormat()
{
    SetItemText(IDC_TIME_STAMP_FORMAT, m_strFormat);
    SendItemMsg(IDC_TIME_STAMP_PERIOD, CB_SETCURSEL, (WPARAM)m_nPeriod);
    UpdateExample();
}

void CTimeStampOptionsDlg::OnPeriodChanged()
{
    m_nPeriod = (int)SendItemMsg(IDC_TIME_STAMP_PERIOD, CB_GETCURSEL);
    // Choosing a period replaces the present template, including one written by hand.
    m_strFormat = GetTimeStampPreset(m_nPeriod);
    ShowFormat();
}

void CTimeStampOptionsDlg::OnEditFormat()
{
    CTimeStampFormatDlg dialog;
    dialog.m_strFormat = GetItemText(IDC_TIME_STAMP_FORMAT);
    if (dialog.DoModal() != IDOK)
        return;
    m_strFormat = dialog.m_strFormat;
    // Finds the period that fits the new template, so that the combo agrees with it.
    m_nPeriod = ValidateTimeStampFormat(m_strFormat.str());
    ShowFormat();
}

void CTimeStampOptionsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The template shown may have come with a loaded configuration rather than from the format
    // dialog: one that would name a folder outside the set's folder is not taken.
    int nBadTag = 0;
    // Only an invalid template reported with tag -1 is stopped here; one that is invalid for
    // another reason goes on to be stored.
    if (ValidateTimeStampFormat(m_strFormat.str(), &nBadTag) == TSP_INVALID && nBadTag == -1)
    {
        MsgBox(DescribeInvalidTimeStampFormat(nBadTag).c_str(), nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    // Every check is done by now, so a refusal above leaves the configuration as it was. OK also
    // switches time stamping on.
    m_pConfig->nOptions |= BACKUP_TIME_STAMPED;
    m_pConfig->timeStamp.strTemplate = m_strFormat.str();
    m_pConfig->timeStamp.nKeep = (int32_t)m_nKeep;
    EndDialog(IDOK);
}

HBRUSH CTimeStampOptionsDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The wizard's brush comes first; a null one leaves the control to the standard colours.
    if (HBRUSH hBrush = GetWizardCtlColor(pDC->GetSafeHdc(), nCtlColor))
        return hBrush;
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BEGIN_MESSAGE_MAP(CTimeStampFormatDlg, CDialog)
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTimeStampFormatDlg::CTimeStampFormatDlg(CWnd* pParent) : CDialog(IDD_TIME_STAMP_FORMAT, pParent)
{
}

BOOL CTimeStampFormatDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Gives the tag control the message it is to send; WindowProc below picks it out. The control
    // must be attached first, which the base call does.
    m_wndTags.Init(WM_TIME_STAMP_TAG);
    return TRUE;
}

void CTimeStampFormatDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TIME_STAMP_TAGS, m_wndTags);
    DDX_Text(pDX, IDC_TIME_STAMP_FORMAT, m_strFormat);
}

BOOL CTimeStampFormatDlg::OnSetCursor(CWnd*, UINT, UINT)
{
    // The dialog passes cursor and click events on to the tag control, and falls back to the
    // default when the control does not take them.
    if (m_wndTags.OnSetCursor())
        return TRUE;
    return (BOOL)Default();
}

void CTimeStampFormatDlg::OnLButtonDown(UINT, CPoint)
{
    if (!m_wndTags.OnClick())
        Default();
}

HBRUSH CTimeStampFormatDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (HBRUSH hBrush = GetWizardCtlColor(pDC->GetSafeHdc(), nCtlColor))
        return hBrush;
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

LRESULT CTimeStampFormatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_wndTags.IsClickMessage(message, wParam))
    {
        // The lParam carries the tag's text, which replaces the selection or goes in at the caret;
        // FALSE means that the edit cannot undo it. A click without text is used up but inserts
        // nothing.
        if (lParam)
            SendItemMsg(IDC_TIME_STAMP_FORMAT, EM_REPLACESEL, FALSE, lParam);
        return 1;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CTimeStampFormatDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    int nBadTag = 0;
    // Any invalid template is refused here, and the dialog stays open after the message so that
    // the text can be corrected.
    if (ValidateTimeStampFormat(m_strFormat.str(), &nBadTag) != TSP_INVALID)
    {
        EndDialog(IDOK);
        return;
    }
    MsgBox(DescribeInvalidTimeStampFormat(nBadTag).c_str(), nullptr, MB_OK | MB_ICONERROR);
}
