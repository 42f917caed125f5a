#include "gui/controls/AdjustListCtrl.h"

BEGIN_MESSAGE_MAP(CAdjustListCtrl, CListCtrl)
ON_WM_SIZE()
ON_MESSAGE(WM_LIST_ADJUST_COLUMNS, OnAdjustColumns)
END_MESSAGE_MAP()

LRESULT CAdjustListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window shown right after its layout paints before the posted fit arrives: the list would
    // be drawn with the old widths and at once again with the new ones.
    if (message == WM_PAINT && m_bAdjustPosted)
    {
        m_bAdjustPosted = false;
        AdjustColumns();
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

void CAdjustListCtrl::OnSize(UINT, int, int)
{
    Default();
    if (::IsWindow(m_hWnd) && !m_bSuspendAdjust && !m_bAdjustPosted)
        m_bAdjustPosted = PostMsg(WM_LIST_ADJUST_COLUMNS) != FALSE;
}

LRESULT CAdjustListCtrl::OnAdjustColumns(WPARAM, LPARAM)
{
    m_bAdjustPosted = false;
    AdjustColumns();
    return 1;
}
