#pragma once
// CAdjustListCtrl: a report list that re-fits its columns after every size change. The fit runs
// from a posted message, once the size change is complete; the sizes of one layout (a window
// being made and shown sizes its lists several times) share one fit, and a paint that comes
// first makes the fit before it draws.

#include "ui/ListCtrl.h"

// Posted to itself after a size change.
const UINT WM_LIST_ADJUST_COLUMNS = WM_USER + 2;

class CAdjustListCtrl : public CListCtrl
{
public:
    virtual void AdjustColumns() = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnAdjustColumns(WPARAM, LPARAM);

    // Set while the list changes its own size or columns, so that no fit is posted.
    bool m_bSuspendAdjust = false;
    // A fit is posted and has not run yet.
    bool m_bAdjustPosted = false;
};
