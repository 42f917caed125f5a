#include "gui/app/BackupSetView.h"

#include "foundation/ErrorID.h"
#include "gui/app/BackupSetItems.h"
#include "gui/app/BackupSetViewIds.h"
#include "gui/app/DisplayFormat.h"
#include "gui/app/MainFrameIds.h"
#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/ContextMenu.h"
#include "gui/controls/ThemeManager.h"
#include "gui/controls/UxTheme.h"
#include "model/FolderBrowser.h"
#include "ui/CmdUI.h"
#include "ui/FileDialog.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

namespace
{

const int kTopBandHeight = 22;
const UINT kSelectionDelay = 50;
const UINT kAfterCommandReload = 1000;

const char kRemoveQuestion[] = "Removing files will exclude them from backup.\nLocal copies will remain.\n\n"
                               "Are you sure you want to remove selected files from backup set?";
const char kRefusedText[] = "The backup engine did not accept the request, so nothing was applied.\n"
                            "The backup set is shown as the engine holds it.\nReason: %s";

bool HoldsRecordInRefresh(const std::vector<CFileInfo>& items)
{
    return std::any_of(items.begin(), items.end(),
                       [](const CFileInfo& item) { return item.nState == FILE_STATE_REFRESHING; });
}

std::string ListingFailureText(ErrorID nResult)
{
    const std::string strReason = GetErrorText(nResult);
    return "The backup engine did not list this folder." +
           (strReason.empty() ? std::string() : "\nReason: " + strReason);
}

// The key without its trailing separators, followed by the list's own sub-key.
std::string ListStateKey(LPCSTR pszKey)
{
    std::string strKey = pszKey ? pszKey : "";
    while (!strKey.empty() && (strKey.back() == '\\' || strKey.back() == '/'))
        strKey.pop_back();
    return strKey + "\\List";
}

struct ColumnDefinition
{
    int nId;
    const char* pszName;
    bool bVisible;
    int nFormat;
    int nWidth;
};

// The shown columns' shares are worked out from their least widths (ColumnShares); the hidden
// ones keep these, and shown through the header's menu they make the list scroll sideways.
const ColumnDefinition kColumns[] = {
    {SET_COLUMN_NAME, "Name", true, 0, 0},
    {SET_COLUMN_STATE, "State", true, 0, 0},
    {SET_COLUMN_LOCAL_PATH, "Local Path", false, 0, 30},
    {SET_COLUMN_REMOTE_PATH, "Remote Path", false, 0, 30},
    {SET_COLUMN_MODIFIED, "Last Modified", true, 0, 0},
    {SET_COLUMN_LAST_RUN, "Last Run Time", true, 0, 0},
    {SET_COLUMN_SIZE, "Size", true, 1, 0},
    {SET_COLUMN_TYPE, "Type", false, 0, 10},
};

// A cell's text starts a few pixels inside it; past its end a little air before the next column's
// text.
const int kCellInset = 4;
const int kCellMargin = kCellInset + 6;
// A row's icon comes before the text of the first column.
const int kRowIcon = 16;
// A usual file name ("readme.txt", "Holiday 2026.jpg", "IMG_1234.JPG") has up to this many letters.
const int kUsualNameLetters = 15;

bool IsTimeColumn(int nId)
{
    return nId == SET_COLUMN_MODIFIED || nId == SET_COLUMN_LAST_RUN;
}

int MeasureWidestText(CWnd& list, const std::vector<CString>& texts)
{
    CClientDC dc(&list);
    CGdiSelection selectFont(dc.m_hDC, (HGDIOBJ)list.SendMsg(WM_GETFONT));
    int nWidest = 0;
    for (const CString& strText : texts)
        nWidest = std::max(nWidest, (int)dc.GetTextExtent(strText).cx);
    return nWidest;
}

// The least widths of the columns whose texts must show whole.
struct ColumnMinimums
{
    int nName;
    int nTime;
    int nState;
    int nSize;
};

// The width in pixels of a full date and time as the user's locale writes it (two-digit month,
// day and hour), in the list's font.
int MeasureDateTimeWidth(CWnd& list)
{
    const SYSTEMTIME st = {2026, 12, 0, 28, 22, 58, 58, 0};
    return MeasureWidestText(list, {CString(FormatSystemTime(st).c_str())});
}

int MeasureStateWidth(CWnd& list)
{
    std::vector<CString> texts;
    for (int nState = 0; nState < GetBackupStateCount(); ++nState)
        texts.push_back(GetBackupStateText(nState));
    return MeasureWidestText(list, texts);
}

// The widest size the list shows: below a unit's next one its count has up to four digits.
int MeasureSizeWidth(CWnd& list)
{
    std::vector<CString> texts;
    for (const char* pszUnit : {" B", " KB", " MB", " GB"})
        texts.push_back(CString((std::string("1023.99") + pszUnit).c_str()));
    return MeasureWidestText(list, texts);
}

// A usual name in letters of the font's average width (taken over the small letters, which names
// are mostly made of), after the row's icon.
int MeasureUsualNameWidth(CWnd& list)
{
    const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
    const int nLetters = (int)sizeof(kLetters) - 1;
    const int nAlphabet = MeasureWidestText(list, {CString(kLetters)});
    return kRowIcon + kCellInset + (nAlphabet * kUsualNameLetters + nLetters - 1) / nLetters;
}

ColumnMinimums MeasureMinimums(CWnd& list)
{
    return {MeasureUsualNameWidth(list), MeasureDateTimeWidth(list) + kCellMargin,
            MeasureStateWidth(list) + kCellMargin, MeasureSizeWidth(list) + kCellMargin};
}

// The header with its sort mark fits too: a narrow window scrolls the list rather than cut a
// column to its first letter.
int MinimumWidth(CWnd& list, const ColumnDefinition& definition, const ColumnMinimums& minimums)
{
    const int kHeaderMargin = 16;
    const int kSortMark = 16;
    const int nHeader = MeasureWidestText(list, {CString(definition.pszName)}) + kHeaderMargin + kSortMark;
    if (definition.nId == SET_COLUMN_NAME)
        return std::max(nHeader, minimums.nName);
    if (IsTimeColumn(definition.nId))
        return std::max(nHeader, minimums.nTime);
    if (definition.nId == SET_COLUMN_STATE)
        return std::max(nHeader, minimums.nState);
    if (definition.nId == SET_COLUMN_SIZE)
        return std::max(nHeader, minimums.nSize);
    return std::max(nHeader, 10);
}

// A column with nothing to show gives its room to the others down to its header's first word, so
// that the user still finds it.
int MeasureYieldWidth(CWnd& list, const ColumnDefinition& definition)
{
    const int kHeaderMargin = 16;
    const std::string strName = definition.pszName;
    return MeasureWidestText(list, {CString((strName.substr(0, strName.find(' ')) + "...").c_str())}) + kHeaderMargin;
}

// Each shown column's share is its part of the shown columns' least widths, rounded down: all of
// them reach their least widths at one list width. A wider list widens them all with nothing
// scrolled; a narrower one holds them at their least widths and scrolls sideways, and no name,
// state, date or size is cut. The shares add up to at least 98 %, so that they follow the list's
// width: when rounding leaves them below that, the names take the rest.
std::vector<int> ColumnShares(const std::vector<int>& minimums, const std::vector<bool>& shown, size_t nNamePos)
{
    long long nTotal = 0;
    for (size_t i = 0; i < minimums.size(); ++i)
        if (shown[i])
            nTotal += minimums[i];
    std::vector<int> shares(minimums.size(), 0);
    if (nTotal <= 0)
        return shares;
    int nSum = 0;
    for (size_t i = 0; i < minimums.size(); ++i)
        if (shown[i])
            nSum += shares[i] = (int)(minimums[i] * 100LL / nTotal);
    if (nSum < 98)
        shares[nNamePos] += 98 - nSum;
    return shares;
}

}   // namespace

const char* const CBackupSetView::kRootCaption = "Backup Set";

BEGIN_MESSAGE_MAP(CBackupSetView, CWnd)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_NOTIFY(NM_DBLCLK, IDC_SET_VIEW_LIST, OnListDblClk)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_SET_VIEW_LIST, OnListItemChanged)
ON_NOTIFY(LVN_GETDISPINFOA, IDC_SET_VIEW_LIST, OnListGetDispInfo)
ON_CBN_SELCHANGE(IDC_SET_VIEW_PATH, OnPathSelChange)
ON_BN_CLICKED(IDC_SET_VIEW_UP, GoUp)
ON_WM_TIMER()
ON_COMMAND(ID_FILE_BACKUP_SELECTED, OnBackupSelected)
ON_UPDATE_COMMAND_UI(ID_FILE_BACKUP_SELECTED, OnUpdateBackupSelected)
ON_COMMAND(ID_FILE_RESTORE_SELECTED, OnRestoreSelected)
ON_UPDATE_COMMAND_UI(ID_FILE_RESTORE_SELECTED, OnUpdateSelectionCommand)
ON_COMMAND(ID_FILE_RESTORE_SELECTED_TO, OnRestoreSelectedTo)
ON_UPDATE_COMMAND_UI(ID_FILE_RESTORE_SELECTED_TO, OnUpdateSelectionCommand)
ON_COMMAND(ID_FILE_REMOVE, OnRemoveFromBackupSet)
ON_UPDATE_COMMAND_UI(ID_FILE_REMOVE, OnUpdateSelectionCommand)
ON_COMMAND(ID_SET_VIEW_OPEN, OnOpen)
ON_UPDATE_COMMAND_UI(ID_SET_VIEW_OPEN, OnUpdateOpen)
ON_WM_CONTEXTMENU()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CBackupSetView::CBackupSetView() = default;

CBackupSetView::~CBackupSetView() = default;

BOOL CBackupSetView::Create(CWnd* pParent, CEngineClient* pClient)
{
    m_pClient = pClient;
    const CRect rcEmpty(0, 0, 0, 0);
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rcEmpty, pParent, IDC_SET_VIEW))
        return FALSE;

    m_wndPath.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, CRect(0, 0, 0, 200), this, IDC_SET_VIEW_PATH);
    m_wndPath.SetImageList(g_SystemImageLists[1].m_hImageList);
    m_wndPath.ModifyStyleEx(WS_EX_CLIENTEDGE, 0);

    m_btnUp.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rcEmpty, this, IDC_SET_VIEW_UP);
    m_btnUp.SetTheme(&g_UxTheme);
    m_btnUp.SetIcon(GetSmallIcon(SMALL_ICON_UP_ONE_LEVEL));
    m_btnUp.SetFlat(TRUE, TRUE);
    m_btnUp.SetBkColor(GetThemeBkColor());

    m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED |
                         LVS_OWNERDATA,
                     rcEmpty, this, IDC_SET_VIEW_LIST);
    m_wndList.SetImageList(&g_SystemImageLists[1], LVSIL_SMALL);
    const ColumnMinimums minimums = MeasureMinimums(m_wndList);
    std::vector<int> widths;
    std::vector<bool> shown;
    size_t nNamePos = 0;
    for (const ColumnDefinition& definition : kColumns)
    {
        if (definition.nId == SET_COLUMN_NAME)
            nNamePos = widths.size();
        widths.push_back(MinimumWidth(m_wndList, definition, minimums));
        shown.push_back(definition.bVisible);
    }
    const std::vector<int> shares = ColumnShares(widths, shown, nNamePos);
    for (size_t i = 0; i < std::size(kColumns); ++i)
    {
        const ColumnDefinition& definition = kColumns[i];
        CListColumn column;
        column.nId = definition.nId;
        column.strName = definition.pszName;
        column.bVisible = definition.bVisible;
        column.nFormat = definition.nFormat;
        column.nDefaultWidth = column.nWidth = definition.bVisible ? shares[i] : definition.nWidth;
        column.nMinWidth = widths[i];
        if (IsTimeColumn(definition.nId))
        {
            m_mapDateColumnWidths[definition.nId] = {MinimumWidth(m_wndList, definition, {0, 0, 0, 0}), widths[i]};
            m_mapEmptyColumnYields[definition.nId] = MeasureYieldWidth(m_wndList, definition);
        }
        m_wndList.AddColumn(column);
    }
    m_wndList.UpdateColumns();

    m_dataSource.m_pView = this;
    m_dataSource.m_pList = &m_wndList;
    m_dataSource.m_pImageLists = &m_imageLists;
    m_wndList.m_pDataSource = &m_dataSource;

    NavigateTo("");
    m_wndList.SortByColumn(SET_COLUMN_NAME);
    m_wndList.SortByColumn(SET_COLUMN_NAME);
    m_wndList.SendMsg(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    return TRUE;
}

bool CBackupSetView::Navigate(const std::string& strPath)
{
    CWaitCursor wait;
    SourceList lstPathParts;
    // A path outside every root leaves the parts empty: the combo then shows the roots alone.
    if (!strPath.empty())
        m_pClient->m_props.source.CrackPathFromRoot(strPath, lstPathParts);
    SourceList lstRoots;
    m_pClient->m_props.source.GetRoots(lstRoots);
    std::vector<CFileInfo> vecItems;
    FileInfoReply reply;
    const ErrorID nListed = m_pClient->Request(KernelCommand::GetFolderList, strPath, reply);
    if (nListed == ERR_OK)
        vecItems = std::move(reply);
    SortItems(vecItems);
    // A list left empty because the engine gave none says so, and why.
    m_wndList.SetEmptyText(nListed == ERR_OK ? CString() : CString(ListingFailureText(nListed).c_str()));

    // A record in the middle of a refresh is no outcome, and no poll may tell of the outcome: a
    // refresh shorter than the polls' interval passes unseen, and the one after a backup ends with
    // the backup's outcome again. The folder is read again until its listing has the outcome.
    if (HoldsRecordInRefresh(vecItems))
        SetReloadTimer(kAfterCommandReload);
    // A reload that finds what is shown changes nothing: the engine's state changes reload the
    // folder, mostly to the same listing, and the list and the path combo would be drawn anew.
    const bool bSameFolder = m_bListed && strPath == m_strPath;
    if (bSameFolder && vecItems == m_vecItems && lstRoots == m_lstRoots && lstPathParts == m_lstPathParts)
        return true;
    // The engine's state changes reload the folder while the user works in it, also while a
    // question about the selected rows is open: a reload keeps the rows the user chose.
    // Asking an owner-data list for its selected items walks all of them: only with a selection.
    const bool bSelection = m_wndList.GetSelectedCount() != 0;
    const std::set<std::string> kept = bSelection && bSameFolder ? SelectedPaths() : std::set<std::string>();

    m_bListed = true;
    m_strPath = strPath;
    m_bAtRoot = strPath.empty();
    m_lstPathParts = std::move(lstPathParts);
    m_vecItems = std::move(vecItems);
    if (bSelection)
        m_wndList.ClearSelection();
    m_wndList.SetItemCount((int)m_vecItems.size());
    FitDateColumnsToRows();
    SelectPaths(kept);

    int nSel = 0;
    FillPathCombo(nSel, std::move(lstRoots));
    m_wndPath.SendMsg(CB_SETCURSEL, nSel);
    m_wndPath.SetText(m_bAtRoot ? CString(kRootCaption) : CString(m_strPath));
    UpdateSelectionState();
    return true;
}

void CBackupSetView::FitDateColumnsToRows()
{
    std::vector<CListColumn*> columns;
    std::vector<int> oldMinimums;
    std::vector<int> newMinimums;
    std::vector<bool> shown;
    size_t nNamePos = 0;
    bool bYieldsChanged = false;
    for (const auto& pColumn : m_wndList.GetColumns())
    {
        if (pColumn->nId == SET_COLUMN_NAME)
            nNamePos = columns.size();
        int nMinWidth = pColumn->nMinWidth;
        const auto widths = m_mapDateColumnWidths.find(pColumn->nId);
        if (widths != m_mapDateColumnWidths.end())
        {
            const bool bDates = std::any_of(m_vecItems.begin(), m_vecItems.end(), [&](const CFileInfo& info) {
                // Shown as the list shows it: a record's time is taken as UTC, and 0 shows no date.
                const FILETIME& ft = (pColumn->nId == SET_COLUMN_MODIFIED ? info.ftFile : info.ftLastOperation).time;
                return ft.dwLowDateTime != 0 || ft.dwHighDateTime != 0;
            });
            nMinWidth = bDates ? widths->second.second : widths->second.first;
            const int nYieldWidth = bDates ? -1 : m_mapEmptyColumnYields[pColumn->nId];
            bYieldsChanged = bYieldsChanged || nYieldWidth != pColumn->nYieldWidth;
            pColumn->nYieldWidth = nYieldWidth;
        }
        columns.push_back(pColumn.get());
        oldMinimums.push_back(pColumn->nMinWidth);
        newMinimums.push_back(nMinWidth);
        shown.push_back(pColumn->bVisible);
    }
    if (newMinimums == oldMinimums)
    {
        if (bYieldsChanged)
            m_wndList.AdjustColumns();
        return;
    }
    // Shares that the view gave follow the least widths again, so that they all reach them at one
    // width; shares that the user set by dragging a divider stay as they are.
    const std::vector<int> oldShares = ColumnShares(oldMinimums, shown, nNamePos);
    bool bViewShares = true;
    for (size_t i = 0; i < columns.size(); ++i)
        bViewShares = bViewShares && (!shown[i] || columns[i]->nWidth == oldShares[i]);
    const std::vector<int> newShares = ColumnShares(newMinimums, shown, nNamePos);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        columns[i]->nMinWidth = newMinimums[i];
        if (bViewShares && shown[i])
            columns[i]->nWidth = newShares[i];
    }
    m_wndList.AdjustColumns();
}

std::set<std::string> CBackupSetView::SelectedPaths() const
{
    std::set<std::string> paths;
    for (int i : GetSelectedItems())
        paths.insert(m_vecItems[i].strLocalPath);
    return paths;
}

void CBackupSetView::SelectPaths(const std::set<std::string>& paths)
{
    if (paths.empty())
        return;
    for (size_t i = 0; i < m_vecItems.size(); ++i)
        if (paths.count(m_vecItems[i].strLocalPath) != 0)
            m_wndList.SetItemState((int)i, LVIS_SELECTED, LVIS_SELECTED);
}

bool CBackupSetView::NavigateTo(const std::string& strPath)
{
    const std::string strPrevious = m_strPath;
    if (!Navigate(strPath))
        Navigate(strPrevious);
    return true;
}

void CBackupSetView::FillPathCombo(int& nSel, SourceList lstRoots)
{
    m_wndPath.SendMsg(CB_RESETCONTENT);
    AddComboItem(kRootCaption, 0, nullptr);
    // The combo's items point into the roots and the path parts.
    m_lstRoots = std::move(lstRoots);
    nSel = 0;
    // File and registry roots are not listed; the shown folder's levels go below its root.
    for (const SourceInfo& root : m_lstRoots)
    {
        if (root.nType != SourceInfo::Folder)
            continue;
        int nLast = AddComboItem(root.strPath, 1, &root);
        if (m_lstPathParts.empty() || m_lstPathParts.front().strLocalPath != root.strLocalPath)
            continue;
        int nIndent = 2;
        for (auto it = std::next(m_lstPathParts.begin()); it != m_lstPathParts.end(); ++it)
            nLast = AddComboItem(it->strName, nIndent++, &*it);
        nSel = nLast;
    }
}

int CBackupSetView::AddComboItem(const std::string& strText, int nIndent, const SourceInfo* pInfo)
{
    // Every level shows the plain folder icon: asked of the shell once.
    if (m_nFolderIcon == -2)
        m_nFolderIcon =
            CSysImageListRef::GetSystemIconIndex(SYSICON_SMALL | SYSICON_NAME_PLAIN | SYSICON_FOLDER, strText.c_str());
    const int nFolderIcon = m_nFolderIcon;
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
    item.iItem = (INT_PTR)m_wndPath.SendMsg(CB_GETCOUNT);
    item.pszText = const_cast<char*>(strText.c_str());
    item.iImage = nFolderIcon;
    item.iSelectedImage = nFolderIcon;
    item.iIndent = nIndent;
    item.lParam = (LPARAM)pInfo;
    return m_wndPath.InsertItem(&item);
}

void CBackupSetView::Reload()
{
    OnPathSelChange();
}

void CBackupSetView::SetReloadTimer(UINT nMilliseconds)
{
    SetTimer(kReloadTimer, nMilliseconds);
}

std::vector<int> CBackupSetView::GetSelectedItems() const
{
    // The next index always lies past the last one; a list that went (its window destroyed
    // under a running command) answers 0 for ever, and the walk ends there.
    std::vector<int> items;
    for (int i = m_wndList.GetNextItem(-1, LVNI_SELECTED); i > (items.empty() ? -1 : items.back());
         i = m_wndList.GetNextItem(i, LVNI_SELECTED))
    {
        if (i >= (int)m_vecItems.size())
            break;
        items.push_back(i);
    }
    return items;
}

bool CBackupSetView::IsSelectionMissingLocally()
{
    const std::vector<int> items = GetSelectedItems();
    return !items.empty() && std::all_of(items.begin(), items.end(),
                                         [this](int i) { return m_vecItems[i].nState == FILE_STATE_MISSING_LOCALLY; });
}

bool CBackupSetView::CanBackupSelection()
{
    const std::vector<int> items = GetSelectedItems();
    return !items.empty() && std::none_of(items.begin(), items.end(), [this](int i) {
        return m_vecItems[i].nState == FILE_STATE_BACKED_UP || m_vecItems[i].nState == FILE_STATE_MISSING_LOCALLY;
    });
}

bool CBackupSetView::CanOpenSelection()
{
    const std::vector<int> items = GetSelectedItems();
    return !items.empty() && m_vecItems[items.front()].nType == SourceInfo::Folder;
}

void CBackupSetView::LoadState(LPCSTR pszKey)
{
    m_wndList.LoadState(ListStateKey(pszKey).c_str());
}

void CBackupSetView::SaveState(LPCSTR pszKey)
{
    m_wndList.SaveState(ListStateKey(pszKey).c_str());
}

void CBackupSetView::SortItems(std::vector<CFileInfo>& items) const
{
    SortFileInfos(items, m_wndList.GetSortColumn(), m_wndList.GetSortDirection());
}

void CBackupSetView::UpdateSelectionState()
{
    bool* const flags[] = {&m_bAllMissingLocally, &m_bCanBackup, &m_bCanOpen};
    const bool values[] = {IsSelectionMissingLocally(), CanBackupSelection(), CanOpenSelection()};
    for (size_t i = 0; i < std::size(values); ++i)
    {
        if (*flags[i] == values[i])
            continue;
        *flags[i] = values[i];
        NotifyMainView();
    }
}

void CBackupSetView::NotifyMainView()
{
    CWnd* pParent = GetParent();
    CWnd* pMainView = pParent ? pParent->GetParent() : nullptr;
    if (pMainView)
        pMainView->SendMsg(WM_SET_VIEW_SELECTION_CHANGED, 0, 0);
}

LRESULT CBackupSetView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && lParam == (LPARAM)&m_wndList)
    {
        if (wParam == VK_BACK)
            GoUp();
        else if (wParam == VK_RETURN)
            OpenSelected();
    }
    else if (message == WM_KEYDOWN && wParam == VK_RETURN)
    {
        OnPathEntered(m_wndPath.GetText().str());
    }
    else if (message == WM_LIST_NOTIFY_OWNER && wParam == (WPARAM)LIST_NOTIFY_SORT)
    {
        SortItems(m_vecItems);
        m_wndList.SetItemCount((int)m_vecItems.size());
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CBackupSetView::OnPathEntered(const std::string& strText)
{
    NavigateTo(strText == kRootCaption ? std::string() : strText);
}

void CBackupSetView::OnPathSelChange()
{
    const int nSel = (int)m_wndPath.SendMsg(CB_GETCURSEL);
    if (nSel != -1)
        NavigateToComboItem(nSel);
}

void CBackupSetView::NavigateToComboItem(int nItem)
{
    const LPARAM lData = (LPARAM)m_wndPath.SendMsg(CB_GETITEMDATA, nItem);
    if (lData == CB_ERR)
        return;
    // The combo is rebuilt by the navigation: the path is copied before.
    const std::string strPath = lData ? reinterpret_cast<const SourceInfo*>(lData)->strPath : std::string();
    NavigateTo(strPath);
}

void CBackupSetView::GoUp()
{
    int nItem = (int)m_wndPath.SendMsg(CB_GETCURSEL);
    if (nItem < 1)
        return;
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_INDENT | CBEIF_LPARAM;
    item.iItem = nItem;
    if (!m_wndPath.GetItem(&item))
        return;
    const int nIndent = item.iIndent;
    while (nItem > 0)
    {
        item.iItem = --nItem;
        if (!m_wndPath.GetItem(&item))
            return;
        if (item.iIndent < nIndent)
            break;
    }
    NavigateToComboItem(nItem);
}

void CBackupSetView::OpenSelected()
{
    const int nItem = m_wndList.GetSelectedItem();
    if (nItem < 0 || nItem >= (int)m_vecItems.size() || m_vecItems[nItem].nType != SourceInfo::Folder)
        return;
    NavigateTo(std::string(m_vecItems[nItem].strLocalPath));
}

void CBackupSetView::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    OpenSelected();
    *pResult = 0;
}

void CBackupSetView::OnListItemChanged(NMHDR*, LRESULT* pResult)
{
    SetTimer(kSelectionTimer, kSelectionDelay);
    *pResult = 0;
}

// The rows are drawn from the data source; other programs (and screen readers) that ask the list
// for a cell's text get the same text.
void CBackupSetView::OnListGetDispInfo(NMHDR* pNotify, LRESULT* pResult)
{
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(pNotify)->item;
    *pResult = 0;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0)
        return;
    const CListColumn* pColumn = m_wndList.GetColumnAt(item.iSubItem);
    const CString strText = pColumn ? m_dataSource.GetText(pColumn->nId, item.iItem) : CString();
    ::lstrcpynA(item.pszText, strText, item.cchTextMax);
}

void CBackupSetView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kSelectionTimer)
    {
        KillTimer(kSelectionTimer);
        UpdateSelectionState();
    }
    else if (nIDEvent == kReloadTimer)
    {
        // Before the reload, which may ask for the next one.
        KillTimer(kReloadTimer);
        Reload();
        NotifyMainView();
    }
}

void CBackupSetView::OnBackupSelected()
{
    const std::vector<int> items = GetSelectedItems();
    if (items.empty())
        return;
    CBackupFilter filter;
    for (int i : items)
    {
        if (m_vecItems[i].nState == FILE_STATE_BACKED_UP)
            return;
        filter.AddRoot(m_vecItems[i].strLocalPath, true);
    }
    bool bStarted = false;
    const ErrorID nResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::StartBackup, filter, bStarted);
    CheckChangeResult(nResult, bStarted);
    SetReloadTimer(kAfterCommandReload);
}

void CBackupSetView::OnUpdateBackupSelected(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bEngineBusy && CanBackupSelection());
}

void CBackupSetView::OnUpdateSelectionCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bEngineBusy && m_wndList.GetSelectedCount() != 0);
}

void CBackupSetView::OnRestoreSelected()
{
    Restore(std::string());
}

void CBackupSetView::OnRestoreSelectedTo()
{
    std::string strFolder;
    if (!AskRestoreFolder(strFolder) || strFolder.empty())
        return;
    Restore(strFolder);
}

bool CBackupSetView::AskRestoreFolder(std::string& strFolder)
{
    return BrowseForFolderLastPath("Restore to", m_hWnd, strFolder, nullptr) != 0;
}

void CBackupSetView::Restore(const std::string& strDestination)
{
    CRestoreTarget target;
    for (int i : GetSelectedItems())
        target.AddItem(m_vecItems[i]);
    if (!strDestination.empty())
        target.SetDestination(strDestination);
    bool bStarted = false;
    const ErrorID nResult = SendKernelRequest(m_pClient->m_channel, KernelCommand::Restore, target, bStarted);
    CheckChangeResult(nResult, bStarted);
    SetReloadTimer(kAfterCommandReload);
}

bool CBackupSetView::ConfirmRemove()
{
    return MsgBox(kRemoveQuestion, GetAppTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CBackupSetView::OnRemoveFromBackupSet()
{
    if (!ConfirmRemove())
        return;
    FileInfoList items;
    for (int i : GetSelectedItems())
        items.push_back(m_vecItems[i]);
    bool bRemoved = false;
    const ErrorID nResult =
        SendKernelRequest(m_pClient->m_channel, KernelCommand::RemoveFromBackupSet, items, bRemoved);
    CheckChangeResult(nResult, bRemoved);
    ReloadProperties();
    Reload();
    SetReloadTimer(kAfterCommandReload);
}

void CBackupSetView::CheckChangeResult(ErrorID nResult, bool bApplied)
{
    if (nResult == ERR_OK && bApplied)
        return;
    // An engine on its way out refuses everything; the program ends with it and says nothing.
    if (m_pClient->IsLeaving())
        return;
    ReportRefusal(nResult == ERR_OK ? ERR_NOT_OPEN : nResult);
    ReloadProperties();
    Reload();
}

void CBackupSetView::ReportRefusal(ErrorID nResult)
{
    char szText[1024];
    snprintf(szText, sizeof(szText), kRefusedText, GetErrorText(nResult).c_str());
    MsgBox(szText, GetAppTitle(), MB_OK | MB_ICONWARNING);
}

void CBackupSetView::ReloadProperties()
{
    CStaticProperties props;
    if (SendKernelRequest(m_pClient->m_channel, KernelCommand::GetProperties, true, props) == ERR_OK)
        m_pClient->m_props = props;
}

void CBackupSetView::OnOpen()
{
    OpenSelected();
}

void CBackupSetView::OnUpdateOpen(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanOpenSelection());
}

void CBackupSetView::OnContextMenu(CWnd*, CPoint point)
{
    TrackContextMenu(this, GetMainWnd(), &point, IDR_SET_VIEW_CONTEXT, FALSE);
}

void CBackupSetView::OnSetFocus(CWnd*)
{
    Default();
    m_wndList.SetFocus();
}

void CBackupSetView::OnSize(UINT, int, int)
{
    Default();
    if (!m_wndList.m_hWnd)
        return;
    CRect rcCombo;
    m_wndPath.GetWindowRect(&rcCombo);
    const int h = rcCombo.Height();
    CRect rc;
    GetClientRect(&rc);
    m_wndList.MoveWindow(rc.left, rc.top + h, rc.Width(), rc.bottom - (rc.top + h), TRUE);
    m_wndPath.MoveWindow(rc.left - 1, rc.top - 1, (rc.right - h) - (rc.left - 1), h + 2, TRUE);
    const int nUpTop = GetThemePainter() && GetThemePainter()->IsThemed() ? rc.top - 1 : rc.top;
    m_btnUp.MoveWindow(rc.right - h, nUpTop, h, rc.top + h - nUpTop, TRUE);
}

BOOL CBackupSetView::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(rc.left, rc.top, rc.Width(), kTopBandHeight, GetThemeBkColor());
    return TRUE;
}

BOOL CBackupSetView::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB)
    {
        if (pMsg->hwnd == m_wndList.m_hWnd)
            m_wndPath.SetFocus();
        else if (pMsg->hwnd == m_btnUp.m_hWnd)
            m_wndList.SetFocus();
        else
            m_btnUp.SetFocus();
    }
    return CWnd::PreTranslateMessage(pMsg);
}
