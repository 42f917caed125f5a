/*
 * Routes clicks on the IDC_VERIFY check box to OnVerifyClicked().
 */
#include "DemoSettingsDlg.h"

BEGIN_MESSAGE_MAP(CDemoSettingsDlg, CDialog)
    ON_BN_CLICKED(IDC_VERIFY, OnVerifyClicked)
END_MESSAGE_MAP()
