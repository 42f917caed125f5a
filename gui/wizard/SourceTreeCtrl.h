#pragma once
// The tree of a backup source: its roots, and below them the folders and files read on demand,
// each with a state icon that tells whether it is included, excluded or partly included. A click
// on the state icon includes or excludes the item. The marks and roots live in the source; the
// tree keeps only the local path of each item it shows.

#include "gui/controls/SysImageList.h"
#include "model/BackupSource.h"
#include "ui/TreeCtrl.h"

#include <map>
#include <string>

// Sent to the parent after each include or exclude.
#define WM_SOURCE_MARK_CHANGED (WM_USER + 1)

class CSourceTreeCtrl : public CTreeCtrl
{
public:
    // The state images: included, excluded, partly included.
    enum StateImage : UINT
    {
        STATE_INCLUDED = 0x1000,
        STATE_EXCLUDED = 0x2000,
        STATE_PARTLY = 0x3000,
    };

    void Attach(CBackupSource* pSource);
    void Rebuild();
    // After a change of the roots: the tree collapses to them.
    void Reload();
    HTREEITEM InsertItem(HTREEITEM hParent, const SourceInfo& item);
    UINT GetStateImage(const SourceInfo& item) const;
    void SetStateImage(HTREEITEM hItem, UINT nState);
    bool IsIncluded(HTREEITEM hItem) const;
    void SetIncluded(HTREEITEM hItem, bool bInclude);
    void RefreshStates(HTREEITEM hFirst);
    void RefreshAllStates() { RefreshStates(TVI_ROOT); }
    void RemoveSelected();
    // The local path the item stands for; empty for an item the tree does not know.
    std::string GetItemPath(HTREEITEM hItem) const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnItemExpanding(NMHDR* pNotify, LRESULT* pResult);
    void OnClick(NMHDR* pNotify, LRESULT* pResult);
    void OnRightClick(NMHDR* pNotify, LRESULT* pResult);
    BOOL OnEraseBkgnd(CDC* pDC);

private:
    HTREEITEM HitTestCursor(UINT* pFlags) const;

    CBackupSource* m_pSource = nullptr;
    CSysImageListRef m_sysImages;
    std::map<HTREEITEM, std::string> m_mapPaths;
    CImageList m_imlState;
};
