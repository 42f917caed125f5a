/*
 * Lets the user tick items of a backup set and name a destination, then asks the engine to restore
 * them. Each time the page is shown, OnSetActive fetches the items into m_roots and FillItems
 * rebuilds the list, whose rows point into that vector. OnWizardNext does the rest in a fixed
 * order: check the destination, collect the ticked rows, fetch the configuration, ask for a
 * password if needed, prepare the watch and send the request. A step that fails keeps the wizard
 * from moving on.
 */
#include "gui/wizard/RestoreDataPage.h"

#include "foundation/AppPaths.h"
#include "gui/app/EngineClient.h"
#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/EngineOperationWatch.h"
#include "gui/wizard/PasswordDlg.h"
#include "gui/wizard/RestoreDataPageIds.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "model/FolderBrowser.h"
#include "ui/FileDialog.h"

namespace
{
// What OnWizardNext returns once the restore has started, to name the page to go to; -1 keeps the
// wizard where it is.
const LRESULT kRestoringPage = 116;
const DWORD kFileIconSpec = SYSICON_FILE | SYSICON_NAME_GIVEN;
const DWORD kFolderIconSpec = SYSICON_FOLDER | SYSICON_NAME_PLAIN;

// Removes blanks and tabs at both ends. In "  D:\Restored " the first kept character is at 2 and
// the last at 12, so 11 characters are taken.
std::string Trimmed(const std::string& strText)
{
    const size_t nFirst = strText.find_first_not_of(" \t");
    // Text of blanks only has no first character to keep, and substr would throw on npos.
    if (nFirst == std::string::npos)
        return std::string();
    return strText.substr(nFirst, strText.find_last_not_of(" \t") - nFirst + 1);
}
} // namespace

BEGIN_MESSAGE_MAP(CRestoreDataPage, CWizardPage)
    ON_BN_CLICKED(IDC_RESTORE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CRestoreDataPage::CRestoreDataPage(CEngineOperationWatch* pWatch)
    : CWizardPage(IDD_RESTORE_DATA_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_pWatch(pWatch)
{
}

void CRestoreDataPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_RESTORE_ITEMS, m_listItems);
    DDX_Control(pDX, IDC_RESTORE_BROWSE, m_btnBrowse);
    DDX_Text(pDX, IDC_RESTORE_TARGET, m_strTarget);
}

BOOL CRestoreDataPage::OnInitDialog()
{
    // The base call attaches the list and the button through DoDataExchange, so it must come
    // before they are used.
    CWizardPage::OnInitDialog();
    m_btnBrowse.SetTheme(&g_UxTheme);
    m_btnBrowse.SetIcon(GetSmallIcon(SMALL_ICON_BROWSE_FOLDER));
    m_btnBrowse.SetFlat(TRUE, TRUE);
    CRect rect;
    m_listItems.GetClientRect(&rect);
    // The single column takes the whole width of the list.
    m_listItems.InsertColumn(0, "Items", LVCFMT_LEFT, rect.Width());
    m_listItems.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_UNDERLINEHOT);
    m_listItems.SetImageList(&g_SystemImageLists[1], LVSIL_SMALL);
    return TRUE;
}

void CRestoreDataPage::OnBrowse()
{
    UpdateData(TRUE);
    std::string strFolder;
    // Any result but 1 leaves the destination in the box as it was.
    if (BrowseForFolderLastPath("Restore Destination", m_hWnd, strFolder, nullptr) != 1)
        return;
    m_strTarget = strFolder.c_str();
    UpdateData(FALSE);
}

BOOL CRestoreDataPage::OnSetActive()
{
    // The rows hold pointers into this vector, so FillItems must run after each change to it.
    // Coming back to the page reads the items anew and ticks them all again.
    m_roots.clear();
    if (SendKernelRequest(GetSheet()->m_pClient->m_channel, KernelCommand::GetRemoteConfigRoots, true, m_roots) != ERR_OK)
    {
        // Drops whatever a failed request may have left. The page still opens, with an empty list,
        // and Next then stops at the request to select data.
        m_roots.clear();
        AppMessageBox("The items of the backup set could not be read from the backup engine.", MB_OK | MB_ICONERROR);
    }
    FillItems();
    return CWizardPage::OnSetActive();
}

void CRestoreDataPage::FillItems()
{
    m_listItems.DeleteAllItems();
    // Taken by reference because the address is kept in the row; the address of a copy would be
    // dead after the round.
    for (CFileInfo& root : m_roots)
    {
        const bool bFolder = root.nType == 0;
        const int nIcon =
            CSysImageListRef::GetSystemIconIndex(bFolder ? kFolderIconSpec : kFileIconSpec, root.strLocalPath.c_str());
        const CString strText = MakeImageItemText(nIcon, root.strName.c_str());
        const int nItem = m_listItems.InsertItem(m_listItems.GetItemCount(), strText, nIcon);
        // Stays valid only while m_roots is neither resized nor refilled. AddTickedItems turns it
        // back into a CFileInfo.
        m_listItems.SetItemData(nItem, (DWORD_PTR)&root);
        m_listItems.SetCheck(nItem, TRUE);
    }
}

// Works on m_strTarget as last read from the box, so callers do UpdateData(TRUE) first. The
// trimmed text is written back, and the user sees the path that is checked.
bool CRestoreDataPage::ValidateTargetFolder()
{
    m_strTarget = Trimmed((const char*)m_strTarget).c_str();
    UpdateData(FALSE);
    if (m_strTarget.IsEmpty())
    {
        AppMessageBox("Please specify destination folder.", MB_OK | MB_ICONERROR);
        return false;
    }
    // The engine would take a relative folder from its own working folder.
    if (!IsFullLocalPath((const char*)m_strTarget))
    {
        AppMessageBox("Please specify the full path of the folder to restore into: a drive path such as "
                      "\"D:\\Restored\" or a network path such as \"\\\\server\\share\\Restored\".",
                      MB_OK | MB_ICONERROR);
        return false;
    }
    const DWORD dwAttributes = ::GetFileAttributesA(m_strTarget);
    // The path exists: a folder is accepted at once, and a file of that name is refused. When no
    // attributes can be read, the user is asked whether to create the folder.
    if (dwAttributes != INVALID_FILE_ATTRIBUTES)
    {
        if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        AppMessageBox("Path is incorrect.", MB_OK | MB_ICONERROR);
        return false;
    }
    if (AppMessageBox("Folder doesn't exist.\nCreate?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The folder is made here, before the ticks and the password are looked at, so it stays even
    // if the restore does not start afterwards.
    const ErrorID nResult = CreateFolderPath((const char*)m_strTarget);
    if (nResult == ERR_OK)
        return true;
    AppMessageBox(("Failed to create folder.\nReason: " + GetErrorText(nResult)).c_str(), MB_OK | MB_ICONERROR);
    return false;
}

// Passes the ticked rows on in list order. The result tells an empty choice apart, which
// OnWizardNext refuses.
bool CRestoreDataPage::AddTickedItems(CRestoreTarget& target)
{
    bool bAny = false;
    for (int nItem = 0; nItem < m_listItems.GetItemCount(); ++nItem)
        if (m_listItems.GetCheck(nItem))
        {
            target.AddItem(*reinterpret_cast<const CFileInfo*>(m_listItems.GetItemData(nItem)));
            bAny = true;
        }
    return bAny;
}

LRESULT CRestoreDataPage::OnWizardNext()
{
    UpdateData(TRUE);
    if (!ValidateTargetFolder())
        return -1;
    CRestoreTarget target;
    if (!AddTickedItems(target))
    {
        AppMessageBox("Please select data to be restored.", MB_OK | MB_ICONERROR);
        return -1;
    }
    CEngineClient* pClient = GetSheet()->m_pClient;
    CStaticProperties props;
    // The configuration is needed before the start because it says whether the set is encrypted,
    // and the password has to travel in the same request as the items.
    if (SendKernelRequest(pClient->m_channel, KernelCommand::GetRemoteProperties, true, props) != ERR_OK)
    {
        AppMessageBox("The configuration of the backup set could not be read from the backup engine.\nNothing was "
                      "restored.",
                      MB_OK | MB_ICONERROR);
        return -1;
    }
    if (props.config.HasOption(BACKUP_ENCRYPT))
    {
        CPasswordRequiredDlg dlg(this);
        if (dlg.DoModal() != IDOK)
        {
            // Cancelling the password closes the whole wizard and not just this step.
            GetSheet()->EndDialog(IDCANCEL);
            return -1;
        }
        target.strPassword = (const char*)dlg.m_strPassword;
    }
    target.SetDestination((const char*)m_strTarget);
    // The watch is reset and the log position marked before the request goes out. Marked later,
    // the position could lie behind lines the engine has already written for this restore, and the
    // log view, which opens at that position, would miss them.
    m_pWatch->Reset();
    m_pWatch->MarkLogStart(GetLogFilePath().c_str());
    bool bStarted = false;
    // Two things must hold: the request got through, and the engine answered that it started.
    // bStarted begins as false, so only an answer can set it.
    if (SendKernelRequest(pClient->m_channel, KernelCommand::RestoreRemote, target, bStarted) != ERR_OK || !bStarted)
    {
        AppMessageBox("The restore could not be started: the backup engine is busy with another operation.\nPlease "
                      "try again when it has finished.",
                      MB_OK | MB_ICONERROR);
        return -1;
    }
    // Set only after a confirmed start; until then the watch does not count this restore as
    // started.
    m_pWatch->SetStarted();
    return kRestoringPage;
}
