#pragma once
// The backup-set view's rows as its list draws them: cell texts, the state colour of unselected
// rows and the shell's icon of each item.

#include "gui/controls/ListColumn.h"

class CBackupSetView;
class CMyListCtrl;
class CSysImageListRef;

class CBackupSetDataSource : public IListDataSource
{
public:
    bool DrawImage(CDC* pDC, int nItem, const POINT* pPosition) override;
    bool DrawCell(CDC* pDC, int nColumnId, int nItem, UINT nState, RECT* pText, const RECT* pCell) override;
    bool DrawBackground(CDC* pDC, int nItem, RECT* pRow, UINT nState, bool bFocusedSelected) override;
    int GetImage(int nItem) override;
    bool HasImage(int nItem) override;
    int GetTextWidth(CDC* pDC, int nItem, int nColumnId) override;
    CString GetText(int nColumnId, int nItem) override;

    CBackupSetView* m_pView = nullptr;
    CMyListCtrl* m_pList = nullptr;
    CSysImageListRef* m_pImageLists = nullptr;
};
