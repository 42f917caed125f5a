/*
 * Runs the wizard page that edits the commands, verification and mail settings of a
 * CActionsConfig. The constructor copies the values into members, DoDataExchange moves them
 * between members and controls, and only Validate writes them back through m_pActions, which must
 * therefore outlive the page. The mail dialog works on m_notify, and HasMailTarget checks that
 * copy to decide whether mail may stay switched on.
 */
#include "gui/wizard/ActionsPage.h"

#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/EditPrompt.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/ActionsPageIds.h"
#include "gui/wizard/EmailNotificationDlg.h"

#include "foundation/PathUtils.h"
#include "ui/FileDialog.h"

BEGIN_MESSAGE_MAP(CActionsPage, CWizardPage)
    ON_EN_CHANGE(IDC_ACTIONS_PRE, OnChanged)
    ON_EN_CHANGE(IDC_ACTIONS_POST, OnChanged)
    ON_BN_CLICKED(IDC_ACTIONS_VERIFY, OnChanged)
    ON_BN_CLICKED(IDC_ACTIONS_ERRORS_ONLY, OnChanged)
    ON_BN_CLICKED(IDC_ACTIONS_SEND_MAIL, OnSendMailClicked)
    ON_BN_CLICKED(IDC_ACTIONS_EDIT_MAIL, OnEditNotification)
    ON_BN_CLICKED(IDC_ACTIONS_BROWSE_PRE, OnBrowsePre)
    ON_BN_CLICKED(IDC_ACTIONS_BROWSE_POST, OnBrowsePost)
END_MESSAGE_MAP()

CActionsPage::CActionsPage(CActionsConfig* pActions)
    : CWizardPage(IDD_ACTIONS_PAGE, PSWIZB_BACK | PSWIZB_FINISH),
      m_notify(pActions->notification),
      m_bSendMail(pActions->notification.bEnabled),
      m_bVerify(pActions->bVerify),
      m_strPost(pActions->strPostCommand.c_str()),
      m_strPre(pActions->strPreCommand.c_str()),
      m_bErrorsOnly(pActions->notification.bErrorsOnly),
      m_pActions(pActions)
{
}

BOOL CActionsPage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    for (int nID : {IDC_ACTIONS_PRE, IDC_ACTIONS_POST})
        SetEditPrompt(GetDlgItem(nID), "Please specify command path here");
    for (CThemeButton* pButton : {&m_btnBrowsePre, &m_btnBrowsePost})
    {
        pButton->SetTheme(&g_UxTheme);
        pButton->SetIcon(GetSmallIcon(SMALL_ICON_BROWSE_FOLDER));
        pButton->SetFlat(TRUE, TRUE);
    }
    // Filling an edit control sends EN_CHANGE, which would mark the page as modified before the
    // user has touched it, so OnChanged ignores everything until here.
    m_bReady = true;
    UpdateControls();
    return TRUE;
}

void CActionsPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_ACTIONS_BROWSE_PRE, m_btnBrowsePre);
    DDX_Control(pDX, IDC_ACTIONS_BROWSE_POST, m_btnBrowsePost);
    DDX_Check(pDX, IDC_ACTIONS_SEND_MAIL, m_bSendMail);
    DDX_Check(pDX, IDC_ACTIONS_VERIFY, m_bVerify);
    DDX_Text(pDX, IDC_ACTIONS_POST, m_strPost);
    DDX_Text(pDX, IDC_ACTIONS_PRE, m_strPre);
    DDX_Check(pDX, IDC_ACTIONS_ERRORS_ONLY, m_bErrorsOnly);
}

void CActionsPage::UpdateControls()
{
    // Only the box: the edits may be half written while the page shows its values.
    m_bSendMail = ::IsDlgButtonChecked(m_hWnd, IDC_ACTIONS_SEND_MAIL) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ACTIONS_EDIT_MAIL), m_bSendMail != 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ACTIONS_ERRORS_ONLY), m_bSendMail != 0);
}

void CActionsPage::OnChanged()
{
    if (!m_bReady)
        return;
    SetModified(TRUE);
    UpdateControls();
}

// Both are needed: a recipient without a server counts as no target.
bool CActionsPage::HasMailTarget() const
{
    return !m_notify.strTo.empty() && !m_notify.strServer.empty();
}

void CActionsPage::OnSendMailClicked()
{
    // Reads the box into m_bSendMail by way of UpdateControls, so the test below sees the new
    // state.
    OnChanged();
    if (m_bSendMail && !HasMailTarget())
        OnEditNotification();
}

void CActionsPage::OnEditNotification()
{
    CEmailNotificationDlg dialog(&m_notify, this);
    if (dialog.DoModal() == IDOK)
        OnChanged();
    // Checked after Cancel as well as after OK, so the box cannot stay ticked without a target.
    if (!HasMailTarget())
    {
        // Fetches what was typed in the edits first; otherwise UpdateData(FALSE) would overwrite
        // it with the members' older values.
        UpdateData(TRUE);
        m_bSendMail = FALSE;
        UpdateData(FALSE);
        UpdateControls();
    }
}

CString CActionsPage::BrowseForProgram(const CString& strCurrent)
{
    CFileDialog dialog(TRUE, nullptr, strCurrent, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       "Program Files (*.exe;*.bat)|*.exe;*.bat|All Files (*.*)|*.*||", this);
    dialog.m_ofn.lpstrTitle = "Run Program";
    // With C:\Tools\a.bat as the command before the backup and none after it, browsing for the
    // latter opens in the Tools folder. lpstrInitialDir only points into strFolder, which must
    // live until DoModal returns.
    const std::string strFolder = GetFolderPart(m_strPre.str());
    if (GetFolderPart(strCurrent.str()).empty() && !strFolder.empty())
        dialog.m_ofn.lpstrInitialDir = strFolder.c_str();
    if (dialog.DoModal() != IDOK)
        return CString();
    return dialog.GetPathName();
}

void CActionsPage::OnBrowsePre()
{
    BrowseInto(m_strPre);
}

void CActionsPage::OnBrowsePost()
{
    BrowseInto(m_strPost);
}

// strPath must be a member that DoDataExchange handles: the first UpdateData refreshes it from its
// edit and the last one shows the new value. After Cancel the edit stays as it was.
void CActionsPage::BrowseInto(CString& strPath)
{
    UpdateData(TRUE);
    const CString strChosen = BrowseForProgram(strPath);
    if (strChosen.IsEmpty())
        return;
    strPath = strChosen;
    SetModified(TRUE);
    UpdateData(FALSE);
}

BOOL CActionsPage::Validate()
{
    UpdateData(TRUE);
    m_notify.bEnabled = m_bSendMail != 0;
    CNotificationConfig& notification = m_pActions->notification;
    // The assignment below replaces the whole structure, so the value now in the configuration is
    // set aside and put back instead of the page's older copy.
    const std::string strReserved = notification.strReserved;
    notification = m_notify;
    notification.strReserved = strReserved;
    notification.bEnabled = m_bSendMail != 0;
    // The page keeps this box in m_bErrorsOnly and not in m_notify, so it has to be set after the
    // copy.
    notification.bErrorsOnly = m_bErrorsOnly != 0;
    m_pActions->bVerify = m_bVerify != 0;
    m_pActions->strPostCommand = m_strPost.str();
    m_pActions->strPreCommand = m_strPre.str();
    return TRUE;
}
