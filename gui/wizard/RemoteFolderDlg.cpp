// The transfer headers reach Winsock, which must come before the Windows headers.
#include <winsock2.h>

#include "gui/wizard/RemoteFolderDlg.h"

#include "gui/wizard/RemoteFolderDlgIds.h"
#include "transfer/FTPListing.h"
#include "transfer/TransferEngine.h"
#include "ui/CommonControls.h"
#include "ui/FileDialog.h"

#include <algorithm>

namespace
{
// A rich edit ends a paragraph at a carriage return; "\r\r\n" (the plain edit's soft break)
// shows no break there, and every reply ran into one line.
const char* const LOG_LINE_END = "\r\n";

bool IsSlash(char ch) { return ch == '/' || ch == '\\'; }

// Cuts the separators at both ends and keeps those inside: "/home/user/" gives "home/user". The
// second loop stops at nFirst, so a path of nothing but slashes gives an empty string.
std::string TrimSlashes(const std::string& strPath)
{
    size_t nFirst = 0, nEnd = strPath.size();
    while (nFirst < nEnd && IsSlash(strPath[nFirst]))
        ++nFirst;
    while (nEnd > nFirst && IsSlash(strPath[nEnd - 1]))
        --nEnd;
    return strPath.substr(nFirst, nEnd - nFirst);
}

// The first name of the path, taken off it with the separators that follow it.
std::string TakeFirstName(std::string& strPath)
{
    // npos is the largest size_t, so the minimum is the nearer separator, or npos when there is
    // neither; then the whole path is the name.
    const size_t nEnd = std::min(strPath.find('/'), strPath.find('\\'));
    const std::string strName = strPath.substr(0, nEnd);
    size_t nNext = nEnd == std::string::npos ? strPath.size() : nEnd;
    while (nNext < strPath.size() && IsSlash(strPath[nNext]))
        ++nNext;
    // A run of separators goes with the name: "home//user/x" returns "home" and leaves "user/x",
    // so no empty name comes up between them.
    strPath.erase(0, nNext);
    return strName;
}

// Looks at the listing's files, not its folders, and ignores case, so "SET.DAT" matches "set.dat".
bool HasFileNamed(const CFTPListing& listing, const std::string& strName)
{
    return std::any_of(listing.lstFiles.begin(), listing.lstFiles.end(), [&](const CFTPListing::FileInfo& file) {
        return ::lstrcmpiA(file.strName.c_str(), strName.c_str()) == 0;
    });
}

// NMTREEVIEWA and NMTREEVIEWW have the same layout: the item handle is read from either.
HTREEITEM NotifiedItem(NMHDR* pNotify) { return reinterpret_cast<NMTREEVIEWA*>(pNotify)->itemNew.hItem; }
} // namespace

// The tree sends the ANSI or the Unicode form of a notification depending on the format agreed
// with its parent. Both forms lead to the same handlers.
BEGIN_MESSAGE_MAP(CRemoteFolderDlg, CDialog)
    ON_NOTIFY(TVN_ITEMEXPANDINGA, IDC_REMOTE_FOLDER_TREE, OnItemExpanding)
    ON_NOTIFY(TVN_ITEMEXPANDINGW, IDC_REMOTE_FOLDER_TREE, OnItemExpanding)
    ON_NOTIFY(TVN_SELCHANGEDA, IDC_REMOTE_FOLDER_TREE, OnSelChanged)
    ON_NOTIFY(TVN_SELCHANGEDW, IDC_REMOTE_FOLDER_TREE, OnSelChanged)
END_MESSAGE_MAP()

CRemoteFolderDlg::CRemoteFolderDlg(const HostInfo& host, const char* pszRequiredFile, CWnd* pParent)
    : CDialog(IDD_REMOTE_FOLDER, pParent), m_host(host), m_pEngine(new CTransferEngine)
{
    if (pszRequiredFile != nullptr)
        m_strRequiredFile = pszRequiredFile;
    // The log pane's class comes with the rich edit library.
    EnsureCommonControls();
}

// Defined here because unique_ptr needs the complete CTransferEngine to delete it, and the header
// only declares that class.
CRemoteFolderDlg::~CRemoteFolderDlg() = default;

BOOL CRemoteFolderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both controls are attached before the engine connects, so that Write has a pane for what is
    // logged during the connection.
    m_wndTree.SubclassDlgItem(IDC_REMOTE_FOLDER_TREE, this);
    m_wndLog.SubclassDlgItem(IDC_REMOTE_FOLDER_LOG, this);
    m_wndTree.SetImageList(&g_SystemImageLists[1], TVSIL_NORMAL);
    // Must come before InsertRoot, since InsertFolderItem copies the index into each item.
    m_nFolderImage = CSysImageListRef::GetSystemIconIndex(SYSICON_FOLDER | SYSICON_NAME_PLAIN | SYSICON_SMALL, "");
    CWaitCursor wait;
    m_bConnected = m_pEngine->Create(this, m_host) == ERR_OK;
    if (!m_bConnected)
    {
        MsgBox("Failed to establish connection", nullptr, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Needs the connection: inserting the root expands it, and that already asks the server for a
    // listing.
    InsertRoot();
    ::SetFocus(m_wndTree.m_hWnd);
    SelectPath((const char*)m_strFolder);
    // FALSE tells the dialog manager to leave the focus on the tree, where it was just set.
    return FALSE;
}

void CRemoteFolderDlg::Separator(int nFlags)
{
    if (nFlags & LOG_SEPARATOR_LINE)
        Log(1, std::string(52, '=').c_str());
    if ((nFlags & LOG_SEPARATOR_END) && ::IsWindow(m_wndLog.m_hWnd))
    {
        m_wndLog.SetSel(-1, -1);
        m_wndLog.ReplaceSel(LOG_LINE_END);
    }
}

// Adds one line to the log pane. Without a dialog or pane window the text is dropped.
void CRemoteFolderDlg::Write(int, int, const char* pszText)
{
    if (!::IsWindow(m_hWnd) || !::IsWindow(m_wndLog.m_hWnd))
        return;
    std::string strLine = pszText ? pszText : "";
    // Line ends that come with the text are removed first, so that each entry ends in exactly one:
    // "ready\r\n" is cut to "ready" and gets LOG_LINE_END back. A null text gives a blank line.
    while (!strLine.empty() && (strLine.back() == '\r' || strLine.back() == '\n'))
        strLine.pop_back();
    strLine += LOG_LINE_END;
    m_wndLog.SetSel(-1, -1);
    m_wndLog.ReplaceSel(strLine.c_str());
    m_wndLog.SetSel(-1, -1);
}

HTREEITEM CRemoteFolderDlg::InsertFolderItem(HTREEITEM hParent, const char* pszName)
{
    TVINSERTSTRUCTA insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.iImage = m_nFolderImage;
    insert.item.iSelectedImage = m_nFolderImage;
    insert.item.pszText = const_cast<char*>(pszName);
    // Each folder gets an expand button before its contents are known. The tree then asks through
    // OnItemExpanding, and ExpandFolder takes the button away if nothing is inside.
    insert.item.cChildren = 1;
    insert.item.lParam = NOT_LISTED;
    return m_wndTree.InsertItem(&insert);
}

void CRemoteFolderDlg::InsertRoot()
{
    // The first expansion sends the notification that makes ExpandFolder list the root, so its
    // folders are in the tree when this returns.
    m_wndTree.Expand(InsertFolderItem(TVI_ROOT, "/"), TVE_EXPAND);
}

CString CRemoteFolderDlg::GetItemPath(HTREEITEM hItem) const
{
    std::string strPath;
    // Stops at the root item, whose text "/" is not taken; the leading slash is added at the end.
    // For user below home the string grows from "user/" to "home/user/" and the result is
    // "/home/user/". The root itself gives "/".
    for (HTREEITEM hParent = m_wndTree.GetParentItem(hItem); hParent != nullptr;
         hItem = hParent, hParent = m_wndTree.GetParentItem(hItem))
        strPath = std::string(m_wndTree.GetItemText(hItem)) + "/" + strPath;
    return CString(("/" + strPath).c_str());
}

// Lists a folder the first time it is expanded or selected, adds its sub-folders and records in
// the item data whether the required file is there.
void CRemoteFolderDlg::ExpandFolder(HTREEITEM hItem)
{
    // Expanding and selecting both come here, so this test is what keeps a folder from being
    // listed again and its children from being inserted twice.
    if (m_wndTree.GetItemData(hItem) != NOT_LISTED)
        return;
    CWaitCursor wait;
    CFTPListing listing;
    // A failed listing shows no sub-folders; the engine has logged why in the pane.
    m_pEngine->GetList((const char*)GetItemPath(hItem), listing);
    // InsertFolderItem appends, so the order of the listing becomes the order in the tree.
    listing.Sort(true);
    for (const CFTPListing::FileInfo& folder : listing.lstFolders)
        if (folder.strName != "." && folder.strName != "..")
            InsertFolderItem(hItem, folder.strName.c_str());
    if (m_wndTree.GetChildItem(hItem) == nullptr)
    {
        TVITEMA item = {};
        item.mask = TVIF_CHILDREN;
        item.hItem = hItem;
        item.cChildren = 0;
        m_wndTree.SetItem(&item);
    }
    const bool bHolds = !m_strRequiredFile.empty() && HasFileNamed(listing, m_strRequiredFile);
    // The state leaves NOT_LISTED whatever GetList returned, so a folder whose listing failed is
    // not asked for again in this dialog.
    m_wndTree.SetItemData(hItem, bHolds ? HOLDS_REQUIRED_FILE : LISTED);
}

void CRemoteFolderDlg::OnItemExpanding(NMHDR* pNotify, LRESULT* pResult)
{
    ExpandFolder(NotifiedItem(pNotify));
    *pResult = 0;
}

void CRemoteFolderDlg::OnSelChanged(NMHDR* pNotify, LRESULT* pResult)
{
    // The folder is listed before the button is updated, because UpdateOkButton relies on the
    // state that the listing sets. The handle is null when the selection is removed.
    if (HTREEITEM hItem = NotifiedItem(pNotify))
        ExpandFolder(hItem);
    UpdateOkButton();
    *pResult = 0;
}

void CRemoteFolderDlg::UpdateOkButton()
{
    const HTREEITEM hSelected = m_wndTree.GetSelectedItem();
    const bool bAcceptable = hSelected != nullptr &&
                             (m_strRequiredFile.empty() || m_wndTree.GetItemData(hSelected) == HOLDS_REQUIRED_FILE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), bAcceptable);
}

// Compares without case and returns the first match in tree order, or null.
HTREEITEM CRemoteFolderDlg::FindChild(HTREEITEM hParent, const std::string& strName) const
{
    for (HTREEITEM hChild = m_wndTree.GetChildItem(hParent); hChild; hChild = m_wndTree.GetNextSiblingItem(hChild))
        if (m_wndTree.GetItemText(hChild).CompareNoCase(strName.c_str()) == 0)
            return hChild;
    return nullptr;
}

// A name that is not found is looked for once more, with the next name of the path, among the
// same folders: a path that starts with a folder the login cannot see still finds its way.
void CRemoteFolderDlg::SelectPath(std::string strPath)
{
    if (strPath.empty())
        m_pEngine->GetHomeFolder(strPath);
    strPath = TrimSlashes(strPath);
    HTREEITEM hCurrent = m_wndTree.GetRootItem();
    for (;;)
    {
        // The first expansion lists the folder before it returns, so the child test below sees its
        // real contents.
        m_wndTree.Expand(hCurrent, TVE_EXPAND);
        if (strPath.empty() || m_wndTree.GetChildItem(hCurrent) == nullptr)
            break;
        // Each round takes a name off the path, found or not, so the loop must end. With
        // "data/home/user" and a root that shows only home, "data" matches nothing and the root
        // stays current; "home" is then found there, and "user" is looked for inside it.
        if (HTREEITEM hChild = FindChild(hCurrent, TakeFirstName(strPath)))
            hCurrent = hChild;
    }
    m_wndTree.SelectItem(hCurrent);
    m_wndTree.EnsureVisible(hCurrent);
    // Called here as well, so that the button is right even if selecting the item changed nothing.
    UpdateOkButton();
}

void CRemoteFolderDlg::OnOK()
{
    const HTREEITEM hSelected = m_wndTree.GetSelectedItem();
    if (hSelected == nullptr)
    {
        MsgBox("Please select a folder", nullptr, MB_OK | MB_ICONERROR);
        return;
    }
    // The path ends in a slash. It can be handed in again as the starting folder, since SelectPath
    // trims the slashes.
    m_strFolder = GetItemPath(hSelected);
    EndDialog(IDOK);
}
