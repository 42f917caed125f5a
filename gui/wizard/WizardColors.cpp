/*
 * Answers colour requests for dialogs and labels with one shared brush; callers must not delete
 * it, since later requests reuse it.
 */
#include "gui/wizard/WizardColors.h"

#include "gui/controls/ThemeManager.h"

HBRUSH GetWizardBackgroundBrush()
{
    static HBRUSH s_hBrush = ::CreateSolidBrush(GetThemeLightColor());
    return s_hBrush;
}

HBRUSH GetWizardCtlColor(HDC hdc, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_DLG && nCtlColor != CTLCOLOR_STATIC)
        return nullptr;
    ::SetBkColor(hdc, GetThemeLightColor());
    return GetWizardBackgroundBrush();
}
