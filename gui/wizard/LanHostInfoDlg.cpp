/*
 * Edits a folder destination and its account in member copies of the host record, and writes the
 * record only when Apply accepts them. The folder passes through the edit control, while user and
 * password have no control here and change only through the credentials dialog. ToUncPath runs
 * when the edit loses focus, after browsing and at the start of Apply, replacing a mapped drive by
 * its network path. Changes made by code are shown silently through ShowMembers, so the code that
 * makes a real change must call NotifyParent itself.
 */
#include "gui/wizard/LanHostInfoDlg.h"

#include "foundation/AppPaths.h"
#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/EditPrompt.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/CredentialsDlg.h"
#include "gui/wizard/FilePickers.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "model/FolderBrowser.h"

#include <winnetwk.h>

namespace
{
// Has the same number as WM_HOST_INFO_CHANGED without a clash: that one is posted to the parent,
// this one is handled in this dialog's WindowProc.
const UINT WM_CREDENTIALS_LINK = WM_USER + 1;
} // namespace

BEGIN_MESSAGE_MAP(CLanHostInfoDlg, CHostInfoDlgBase)
    ON_BN_CLICKED(IDC_LAN_BROWSE, OnBrowse)
    ON_EN_CHANGE(IDC_LAN_FOLDER, OnEditChanged)
    ON_EN_KILLFOCUS(IDC_LAN_FOLDER, OnFolderKillFocus)
END_MESSAGE_MAP()

CLanHostInfoDlg::CLanHostInfoDlg(int* pMode, HostInfo* pHost, CWnd* pParent)
    : CHostInfoDlgBase(IDD_LAN_HOST_INFO, pParent), m_strFolder(pHost->strFolder), m_strUser(pHost->strUser),
      m_strPassword(pHost->strPassword), m_pMode(pMode), m_pHost(pHost)
{
}

void CLanHostInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_LAN_BROWSE, m_btnBrowse);
    DDX_Control(pDX, IDC_LAN_CREDENTIALS_LINK, m_wndLink);
    DDX_Text(pDX, IDC_LAN_FOLDER, m_strFolder);
}

BOOL CLanHostInfoDlg::OnInitDialog()
{
    // Must come first: the exchange it runs attaches the link and the button to their windows,
    // which the calls below work on.
    CHostInfoDlgBase::OnInitDialog();
    m_wndLink.Init(WM_CREDENTIALS_LINK);
    m_btnBrowse.SetTheme(&g_UxTheme);
    m_btnBrowse.SetIcon(GetSmallIcon(SMALL_ICON_BROWSE_FOLDER));
    m_btnBrowse.SetFlat(TRUE, TRUE);
    SetEditPrompt(GetDlgItem(IDC_LAN_FOLDER), "Please specify backup target folder");
    return TRUE;
}

void CLanHostInfoDlg::Load()
{
    m_strFolder = m_pHost->strFolder.c_str();
    m_strUser = m_pHost->strUser.c_str();
    m_strPassword = m_pHost->strPassword.c_str();
    ShowMembers();
}

// With Z: mapped to \\server\share, "Z:\Backup" becomes "\\server\share\Backup". When Windows
// gives no network name, as for a local drive, the folder stays as typed.
void CLanHostInfoDlg::ToUncPath()
{
    UpdateData(TRUE);
    char buffer[1024];
    DWORD dwSize = sizeof(buffer);
    if (::WNetGetUniversalNameA(m_strFolder, REMOTE_NAME_INFO_LEVEL, buffer, &dwSize) != NO_ERROR)
        return;
    const REMOTE_NAME_INFOA* pInfo = reinterpret_cast<const REMOTE_NAME_INFOA*>(buffer);
    if (pInfo->lpUniversalName == nullptr)
        return;
    // The name points into the local buffer, so it is copied into the member before the buffer
    // goes.
    m_strFolder = pInfo->lpUniversalName;
    ShowMembers();
}

std::string CLanHostInfoDlg::NormalizeFolder(const std::string& strFolder)
{
    std::string strResult = strFolder;
    while (!strResult.empty() && (strResult.back() == '\\' || strResult.back() == ' ' || strResult.back() == '\t'))
        strResult.pop_back();
    return strResult.empty() ? strResult : strResult + "\\";
}

bool CLanHostInfoDlg::Apply(CString& strProblem)
{
    // Also fetches the edit's current text into m_strFolder; the edit may still have the focus, so
    // its kill-focus handler may not have run.
    ToUncPath();
    // The checks work on a copy, so a refused folder leaves the record untouched.
    HostInfo host = *m_pHost;
    host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    host.strFolder = NormalizeFolder((const char*)m_strFolder);
    host.strUser = (const char*)m_strUser;
    host.strPassword = (const char*)m_strPassword;
    // An empty folder is not refused here: it is stored as empty and Apply succeeds.
    if (!host.strFolder.empty() && !host.IsUsable())
    {
        strProblem = "Please specify the full path of the folder: a drive path such as \"D:\\Backup\" or a network "
                     "path such as \"\\\\server\\share\\Backup\".";
        return false;
    }
    *m_pHost = host;
    return true;
}

void CLanHostInfoDlg::OnBrowse()
{
    UpdateData(TRUE);
    // Mode 1 is restore. There the browser starts with no folder and gets the filter; otherwise it
    // starts at the current folder without one.
    const bool bRestore = *m_pMode == 1;
    // In restore mode only a folder that holds a set's settings file can be chosen.
    FolderHasDatabaseFile holdsSettings;
    std::string strChosen;
    if (GetShellFolderBrowser().Browse(m_hWnd, bRestore ? "Backup Location" : "Backup Destination",
                                       bRestore ? std::string() : std::string((const char*)m_strFolder),
                                       bRestore ? &holdsSettings : nullptr, strChosen) &&
        !strChosen.empty())
    {
        m_strFolder = strChosen.c_str();
        ShowMembers();
        // ShowMembers suppresses the edit's change notice, so the choice is reported here.
        NotifyParent();
    }
    // Runs after a cancelled browse too, and then converts the folder that was typed.
    ToUncPath();
}

void CLanHostInfoDlg::EditCredentials()
{
    CCredentialsDlg dialog;
    dialog.m_strUser = m_strUser;
    dialog.m_strPassword = m_strPassword;
    if (dialog.DoModal() != IDOK)
        return;
    // OK with nothing changed does not mark the Where page modified.
    if (dialog.m_strUser == m_strUser && dialog.m_strPassword == m_strPassword)
        return;
    m_strUser = dialog.m_strUser;
    m_strPassword = dialog.m_strPassword;
    NotifyParent();
}

LRESULT CLanHostInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREDENTIALS_LINK:
        if (!m_wndLink.IsClickMessage(message, wParam))
            break;
        EditCredentials();
        return 1;
    case WM_SETCURSOR:
        // This message can arrive before the link is attached to its window, hence the IsWindow
        // test. TRUE ends the handling, so the default does not set the cursor back.
        if (::IsWindow(m_wndLink.m_hWnd) && m_wndLink.OnSetCursor())
            return TRUE;
        break;
    case WM_LBUTTONDOWN:
        if (::IsWindow(m_wndLink.m_hWnd) && m_wndLink.OnClick())
            return 0;
        break;
    }
    return CHostInfoDlgBase::WindowProc(message, wParam, lParam);
}
