/*
 * Edits a filter through copies taken in the constructor and writes them back in OnOK, once the
 * exchange has succeeded. The flag bIncludeAll becomes radio index 0 when set and 1 when clear,
 * and OnOK reverses that mapping.
 */
#include "gui/wizard/FilterSettingsDlg.h"

#include "gui/controls/EditPrompt.h"
#include "gui/wizard/FilterSettingsDlgIds.h"
#include "ui/DataExchange.h"

CFilterSettingsDlg::CFilterSettingsDlg(CMaskFilter* pFilter, CWnd* pParent)
    : CDialog(IDD_FILTER_SETTINGS, pParent), m_pFilter(pFilter), m_nFilterMode(pFilter->bIncludeAll ? 0 : 1),
      m_strMasks(pFilter->GetMasks())
{
}

BOOL CFilterSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetEditPrompt(GetDlgItem(IDC_FILTER_MASKS), "Please specify filter mask(s)");
    return TRUE;
}

void CFilterSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    // DDX_Radio numbers the buttons from the first of the group, so their order gives 0 and 1
    // their meaning.
    DDX_Radio(pDX, IDC_FILTER_INCLUDE_ALL, m_nFilterMode);
    DDX_Text(pDX, IDC_FILTER_MASKS, m_strMasks);
}

void CFilterSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_pFilter->bIncludeAll = m_nFilterMode == 0;
    m_pFilter->SetMasks(m_strMasks);
    EndDialog(IDOK);
}
