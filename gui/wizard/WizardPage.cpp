/*
 * Routes the sheet's notifications through Validate: Next and Finish go by way of OnApply, which
 * commits only in the Properties sheet, while leaving a tab there validates without committing.
 * Activating a page refreshes its side picture and, in wizard mode, its buttons. The sheet is
 * reached by a checked cast, so a page under another kind of sheet behaves as outside wizard mode.
 */
#include "gui/wizard/WizardPage.h"

#include "gui/wizard/BackupWizard.h"
#include "gui/wizard/WizardIds.h"

BEGIN_MESSAGE_MAP(CWizardPage, CPropertyPage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CBackupWizard* CWizardPage::GetSheet() const
{
    return dynamic_cast<CBackupWizard*>(GetParentSheet());
}

bool CWizardPage::IsWizardMode() const
{
    const CBackupWizard* pSheet = GetSheet();
    return pSheet && pSheet->IsWizard();
}

void CWizardPage::UpdateSideBitmap()
{
    if (!m_hWnd || !GetSheet())
        return;
    if (HWND hPicture = ::GetDlgItem(m_hWnd, IDC_SIDE_PICTURE))
        ::SendMessageA(hPicture, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)GetSheet()->GetSideBitmap());
}

BOOL CWizardPage::OnApply()
{
    if (!Validate())
        return FALSE;
    if (!IsWizardMode() && GetSheet())
        GetSheet()->Commit();
    return CPropertyPage::OnApply();
}

BOOL CWizardPage::OnSetActive()
{
    UpdateSideBitmap();
    if (IsWizardMode())
    {
        // The first page of a sheet has nothing to go back to (the restore wizard opens on the
        // Where page, which has Back in the new-set wizard).
        DWORD dwButtons = m_nWizButtons;
        if (GetSheet()->GetPageIndex(this) == 0)
            dwButtons &= ~(DWORD)PSWIZB_BACK;
        GetSheet()->SetWizardButtons(dwButtons);
    }
    return CPropertyPage::OnSetActive();
}

BOOL CWizardPage::OnKillActive()
{
    // Wizard mode skips this check, so Back works from a half-filled page; Next has already
    // validated through OnApply.
    if (!IsWizardMode() && !Validate())
        return FALSE;
    return CPropertyPage::OnKillActive();
}

LRESULT CWizardPage::OnWizardNext()
{
    // In MFC, -1 keeps the wizard on this page and 0 lets it move on.
    return OnApply() ? 0 : -1;
}

BOOL CWizardPage::OnWizardFinish()
{
    OnApply();
    return TRUE;
}

HBRUSH CWizardPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (IsWizardMode())
        if (HBRUSH hBrush = GetSheet()->GetWizardCtlColor(pDC->GetSafeHdc(), nCtlColor))
            return hBrush;
    return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
