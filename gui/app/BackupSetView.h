#pragma once
// CBackupSetView: the explorer of the backup set in the main window. A path combo box with an
// "up" button above an owner-data list of one folder's items with their backup states; the top
// level, "Backup Set", lists the set's roots. The engine lists each folder; the view sorts,
// colours and carries out the selection commands (backup, restore, restore to, remove, open).
// The commands that change the set or the files are offered only while the engine is idle; a
// request the engine refuses is reported and the set read again.

#include "gui/app/BackupSetDataSource.h"
#include "gui/app/EngineClient.h"
#include "gui/controls/MyListCtrl.h"
#include "gui/controls/PathComboBox.h"
#include "gui/controls/SysImageList.h"
#include "gui/controls/ThemeButton.h"
#include "model/SourceInfo.h"
#include "ui/Wnd.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CBackupSetView : public CWnd
{
public:
    enum TimerId
    {
        kSelectionTimer = 1,
        kReloadTimer = 2,
    };

    CBackupSetView();
    ~CBackupSetView() override;

    BOOL Create(CWnd* pParent, CEngineClient* pClient);

    // Shows the folder ("" = the top level); always true.
    bool Navigate(const std::string& strPath);
    // Navigate, falling back to the previous path.
    bool NavigateTo(const std::string& strPath);
    // The folder of the path combo's current item again.
    void Reload();
    // Reloads once after the time; a second call before then postpones it.
    void SetReloadTimer(UINT nMilliseconds);

    bool IsSelectionMissingLocally();
    bool CanBackupSelection();
    bool CanOpenSelection();

    // The list's columns and sort under the key followed by "\List".
    void LoadState(LPCSTR pszKey);
    void SaveState(LPCSTR pszKey);

    // The owner tells the view whether an operation runs; the commands that change the set or
    // the files are disabled meanwhile, since the engine refuses them.
    void SetEngineBusy(bool bBusy) { m_bEngineBusy = bBusy; }
    bool IsEngineBusy() const { return m_bEngineBusy; }

    const std::vector<CFileInfo>& GetItems() const { return m_vecItems; }
    const std::string& GetPath() const { return m_strPath; }
    bool IsAtRoot() const { return m_bAtRoot; }
    CMyListCtrl& GetList() { return m_wndList; }
    CPathComboBox& GetPathCombo() { return m_wndPath; }
    CThemeButton& GetUpButton() { return m_btnUp; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The caption of the top level in the combo and its edit.
    static const char* const kRootCaption;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnListDblClk(NMHDR* pNotify, LRESULT* pResult);
    void OnListItemChanged(NMHDR* pNotify, LRESULT* pResult);
    void OnListGetDispInfo(NMHDR* pNotify, LRESULT* pResult);
    void OnPathSelChange();
    void GoUp();
    void OnTimer(UINT_PTR nIDEvent);
    void OnBackupSelected();
    void OnUpdateBackupSelected(CCmdUI* pCmdUI);
    void OnRestoreSelected();
    void OnRestoreSelectedTo();
    void OnRemoveFromBackupSet();
    void OnUpdateSelectionCommand(CCmdUI* pCmdUI);
    void OnOpen();
    void OnUpdateOpen(CCmdUI* pCmdUI);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);

    // The questions the commands ask, apart so that a test can answer them.
    virtual bool AskRestoreFolder(std::string& strFolder);
    virtual bool ConfirmRemove();
    virtual void ReportRefusal(ErrorID nResult);

private:
    friend class CBackupSetDataSource;

    void OnPathEntered(const std::string& strText);
    void OpenSelected();
    void UpdateSelectionState();
    void SortItems(std::vector<CFileInfo>& items) const;
    void FillPathCombo(int& nSel, SourceList lstRoots);
    int AddComboItem(const std::string& strText, int nIndent, const SourceInfo* pInfo);
    void NavigateToComboItem(int nItem);
    std::vector<int> GetSelectedItems() const;
    // The local paths of the selected rows, and the rows of such paths selected again.
    std::set<std::string> SelectedPaths() const;
    void SelectPaths(const std::set<std::string>& paths);
    void NotifyMainView();
    void Restore(const std::string& strDestination);
    // Request 10 or 16 answered: a refusal is reported and the set read again.
    void CheckChangeResult(ErrorID nResult, bool bApplied);
    void ReloadProperties();
    // A date column whose rows show no date needs only its header's width, and the columns' shares
    // follow: the others take the rest, so that none of them is cut when a vertical scroll bar
    // narrows the list.
    void FitDateColumnsToRows();

    CMyListCtrl m_wndList;
    CPathComboBox m_wndPath;
    CThemeButton m_btnUp;
    CSysImageListRef m_imageLists;
    std::vector<CFileInfo> m_vecItems;
    SourceList m_lstPathParts;
    SourceList m_lstRoots;
    std::string m_strPath;
    bool m_bAtRoot = true;
    bool m_bListed = false;   // a folder has been listed
    bool m_bAllMissingLocally = false;
    bool m_bCanBackup = false;
    bool m_bCanOpen = false;
    bool m_bEngineBusy = false;
    int m_nFolderIcon = -2;   // -2: not asked yet
    // Per date column: its least width with its header alone, and with dates in its rows.
    std::map<int, std::pair<int, int>> m_mapDateColumnWidths;
    // By the time column's id: the width down to which it gives its room while no row has a date.
    std::map<int, int> m_mapEmptyColumnYields;
    CBackupSetDataSource m_dataSource;
    CEngineClient* m_pClient = nullptr;
};
