/*
 * Opens the wizard with two choices in bold, stores the chosen one in the caller's mode variable
 * and lets Next branch on it.
 */
#include "gui/wizard/WelcomePage.h"

#include "gui/wizard/WelcomePageIds.h"

namespace
{
const LRESULT kWhatPage = 106;
// The Where page, with the restore texts.
const LRESULT kWherePage = 107;
}   // namespace

CWelcomePage::CWelcomePage(int* pMode) : CWizardPage(IDD_WELCOME_PAGE, PSWIZB_NEXT), m_pMode(pMode)
{
    LOGFONTA font = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    // WM_SETFONT hands over only the handle, so the bold font is a member that lives as long as
    // the page's controls use it.
    font.lfWeight = FW_BOLD;
    m_fontBold.CreateFromLogFont(&font);
}

BOOL CWelcomePage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    for (int nID : {IDC_WELCOME_BACKUP, IDC_WELCOME_RESTORE, IDC_WELCOME_TITLE})
        SendItemMsg(nID, WM_SETFONT, (WPARAM)(HFONT)m_fontBold, TRUE);
    return TRUE;
}

void CWelcomePage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_WELCOME_BACKUP, *m_pMode);
}

LRESULT CWelcomePage::OnWizardNext()
{
    if (!UpdateData(TRUE))
        return -1;
    return *m_pMode == 0 ? kWhatPage : kWherePage;
}
