/*
 * Shows a message with a check box that suppresses it in future, the choice being kept in the
 * registry under the caption's resource id. The constructor reads that value and runs the dialog
 * modally unless it is set, so creating the object is the whole call.
 */
#include "gui/app/InfoMessageDlg.h"

#include "gui/app/InfoMessageDlgIds.h"
#include "model/RegistryValue.h"
#include "ui/DataExchange.h"

#include <string>

namespace
{
CRegistryValue DoNotShowValue(UINT nCaptionId)
{
    // Messages with the same caption id share one value, whatever their text.
    return CRegistryValue(GetAppRegValue("Settings\\Info", std::to_string(nCaptionId).c_str()));
}
}   // namespace

CInfoMessageDlg::CInfoMessageDlg(UINT nCaptionId, UINT nTextId, CWnd* pParent)
    : CDialog(IDD_INFO_MESSAGE, pParent), m_nCaptionId(nCaptionId), m_nTextId(nTextId)
{
    DWORD dwDoNotShow = 0;
    DoNotShowValue(nCaptionId).ReadDword(dwDoNotShow, 0);
    m_bDoNotShow = dwDoNotShow != 0;
    if (!m_bDoNotShow)
        DoModal();
}

BOOL CInfoMessageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetText(LoadResourceString(m_nCaptionId));
    ::SetDlgItemTextA(m_hWnd, IDC_INFO_TEXT, LoadResourceString(m_nTextId));
    return TRUE;
}

void CInfoMessageDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_INFO_DO_NOT_SHOW, m_bDoNotShow);
}

void CInfoMessageDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_bDoNotShow)
        DoNotShowValue(m_nCaptionId) = (DWORD)1;
    CDialog::OnOK();
}
