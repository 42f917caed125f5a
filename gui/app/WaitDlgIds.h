#pragma once
// Resource ids of the wait dialog (WaitDlg.rc).

#define IDD_WAIT 115

#define IDC_WAIT_TEXT 1047
