#include "gui/controls/AdjustListCtrl.h"

BEGIN_MESSAGE_MAP(CAdjustListCtrl, CListCtrl)
ON_WM_SIZE()
ON_MESSAGE(WM_LIST_ADJUST_COLUMNS, OnAdjustColumns)
END_MESSAGE_MAP()

void CAdjustListCtrl::OnSize(UINT, int, int)
{
    Default();
    if (::IsWindow(m_hWnd) && !m_bSuspendAdjust)
        PostMsg(WM_LIST_ADJUST_COLUMNS);
}

LRESULT CAdjustListCtrl::OnAdjustColumns(WPARAM, LPARAM)
{
    AdjustColumns();
    return 1;
}
