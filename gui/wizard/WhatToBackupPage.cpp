/*
 * Lets the user put together what a set backs up and which file masks filter it. The add commands
 * pass through RunAddCommand, which lets a function change the shared CBackupSource and then
 * reloads the tree from it, while include, exclude and remove act on the tree's selected item.
 * Changes reach the page's modified flag either directly or through WM_SOURCE_MARK_CHANGED in
 * WindowProc. Only top-level items can be removed, a rule that IsSelectedRoot applies to the
 * button, the menu entry and the command alike.
 */
#include "gui/wizard/WhatToBackupPage.h"

#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "gui/controls/ContextMenu.h"
#include "gui/controls/UxTheme.h"
#include "gui/wizard/FilterSettingsDlg.h"
#include "gui/wizard/SourceMenusIds.h"
#include "gui/wizard/WhatToBackupPageIds.h"
#include "ui/CmdUI.h"
#include "ui/FileDialog.h"

namespace
{
// The icon right of the text, so "Add..." reads like the menu it opens.
const UINT kAddRemoveIconAlign = CHoverButton::kIconRight | 0x20;
}   // namespace

BEGIN_MESSAGE_MAP(CWhatToBackupPage, CWizardPage)
ON_MENUXP_MESSAGES()
ON_WM_CONTEXTMENU()
ON_BN_CLICKED(IDC_WHAT_ADD, OnAdd)
ON_BN_CLICKED(IDC_WHAT_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_WHAT_FILTER, OnFilterSettings)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_WHAT_TREE, OnSelChanged)
ON_COMMAND(ID_SOURCE_REMOVE, OnRemove)
ON_COMMAND(ID_SOURCE_INCLUDE, OnInclude)
ON_COMMAND(ID_SOURCE_EXCLUDE, OnExclude)
ON_COMMAND(ID_ADD_FOLDER, OnAddFolder)
ON_COMMAND(ID_ADD_FILES, OnAddFiles)
ON_COMMAND(ID_ADD_PROFILE, OnAddProfile)
ON_COMMAND(ID_ADD_REGISTRY_KEY, OnAddRegistryKey)
ON_COMMAND(ID_ADD_ICQ, OnAddIcq)
ON_COMMAND(ID_ADD_OUTLOOK, OnAddOutlook)
ON_COMMAND(ID_ADD_OUTLOOK_EXPRESS, OnAddOutlookExpress)
ON_UPDATE_COMMAND_UI(ID_SOURCE_INCLUDE, OnUpdateInclude)
ON_UPDATE_COMMAND_UI(ID_SOURCE_EXCLUDE, OnUpdateExclude)
ON_UPDATE_COMMAND_UI(ID_SOURCE_REMOVE, OnUpdateRemove)
ON_UPDATE_COMMAND_UI(ID_ADD_FOLDER, OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_ADD_FILES, OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_ADD_PROFILE, OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_ADD_REGISTRY_KEY, OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

CWhatToBackupPage::CWhatToBackupPage(CBackupSource* pSource)
    : CWizardPage(IDD_WHAT_PAGE, PSWIZB_BACK | PSWIZB_NEXT), m_pSource(pSource)
{
}

BOOL CWhatToBackupPage::OnInitDialog()
{
    // The base call comes first: the tree and the buttons used below are bound to their windows
    // only by DoDataExchange.
    CWizardPage::OnInitDialog();
    CMenuXP::SetXPLook(this, TRUE);
    m_tree.Attach(m_pSource);
    const std::pair<CThemeButton*, int> buttons[] = {{&m_btnAdd, SMALL_ICON_ADD}, {&m_btnRemove, SMALL_ICON_REMOVE}};
    for (const auto& button : buttons)
    {
        button.first->SetTheme(&g_UxTheme);
        button.first->SetIcon(GetSmallIcon(button.second));
        button.first->m_nIconAlign = kAddRemoveIconAlign;
    }
    return TRUE;
}

void CWhatToBackupPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_WHAT_REMOVE, m_btnRemove);
    DDX_Control(pDX, IDC_WHAT_ADD, m_btnAdd);
    DDX_Control(pDX, IDC_WHAT_TREE, m_tree);
}

BOOL CWhatToBackupPage::Validate()
{
    // An empty tree is refused only in wizard mode; outside it the page accepts a set with no
    // sources.
    if (IsWizardMode() && m_tree.GetCount() == 0)
    {
        AppMessageBox("Please specify at least one backup target.", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

LRESULT CWhatToBackupPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message only sets the modified flag here and still goes on to the base class.
    if (message == WM_SOURCE_MARK_CHANGED)
        SetModified(TRUE);
    return CWizardPage::WindowProc(message, wParam, lParam);
}

void CWhatToBackupPage::OnAdd()
{
    RECT rcButton;
    ::GetWindowRect(m_btnAdd.GetSafeHwnd(), &rcButton);
    // The bottom left corner of the button, in screen coordinates, makes the menu drop down from
    // it.
    POINT point = {rcButton.left, rcButton.bottom};
    TrackContextMenu(this, this, &point, IDR_ADD_TO_BACKUP, FALSE);
}

void CWhatToBackupPage::OnRemove()
{
    // The Remove button and the context menu both end here, so the rule is checked again whatever
    // state they show. A selected child item, or no selection, leaves the source untouched.
    if (!IsSelectedRoot())
        return;
    m_tree.RemoveSelected();
    SetModified(TRUE);
    m_btnRemove.EnableWindow(FALSE);
}

void CWhatToBackupPage::OnFilterSettings()
{
    // The dialog works on the source's own filter. After OK the states of the whole tree are
    // refreshed, because the filter applies to every item and not just to the selected one.
    CFilterSettingsDlg dialog(&m_pSource->m_filter, this);
    if (dialog.DoModal() != IDOK)
        return;
    SetModified(TRUE);
    m_tree.RefreshAllStates();
}

void CWhatToBackupPage::OnSelChanged(NMHDR*, LRESULT* pResult)
{
    m_btnRemove.EnableWindow(IsSelectedRoot());
    *pResult = 0;
}

void CWhatToBackupPage::OnContextMenu(CWnd*, CPoint point)
{
    // The menu key and Shift+F10 give no point: the menu opens under the item it acts on.
    RECT rcItem;
    const HTREEITEM hSelected = m_tree.GetSafeHwnd() ? m_tree.GetSelectedItem() : nullptr;
    // Both coordinates at -1 mark a menu opened from the keyboard. With no selected item, or one
    // whose rectangle cannot be had, the point stays as it came.
    if (point.x == -1 && point.y == -1 && hSelected && TreeView_GetItemRect(m_tree.m_hWnd, hSelected, &rcItem, TRUE))
    {
        point = CPoint(rcItem.left, rcItem.bottom);
        // The item rectangle is in the tree's client coordinates, while the menu is placed in
        // screen coordinates.
        m_tree.ClientToScreen(&point);
    }
    TrackContextMenu(this, this, &point, IDR_SOURCE_TREE, FALSE);
}

void CWhatToBackupPage::RunAddCommand(bool (*pAdd)(CBackupSource&))
{
    // False means that nothing was added, for example after a cancelled choice, so the tree and
    // the modified flag stay as they are.
    if (!pAdd(*m_pSource))
        return;
    m_tree.Reload();
    SetModified(TRUE);
    // Worked out anew because the reload may leave another selection, or none.
    m_btnRemove.EnableWindow(IsSelectedRoot());
}

void CWhatToBackupPage::OnInclude()
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    // An item already included is left alone, so repeating the command sets nothing twice.
    if (hItem && !m_tree.IsIncluded(hItem))
        m_tree.SetIncluded(hItem, true);
}

void CWhatToBackupPage::OnExclude()
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    if (hItem && m_tree.IsIncluded(hItem))
        m_tree.SetIncluded(hItem, false);
}

bool CWhatToBackupPage::IsSelectedRoot() const
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    // A top-level item has no parent; with nothing selected the answer is false.
    return hItem && !m_tree.GetParentItem(hItem);
}

void CWhatToBackupPage::OnUpdateInclude(CCmdUI* pCmdUI)
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    pCmdUI->Enable(hItem && !m_tree.IsIncluded(hItem));
}

void CWhatToBackupPage::OnUpdateExclude(CCmdUI* pCmdUI)
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    pCmdUI->Enable(hItem && m_tree.IsIncluded(hItem));
}

void CWhatToBackupPage::OnUpdateRemove(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsSelectedRoot());
}

void CWhatToBackupPage::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}
