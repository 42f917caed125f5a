#pragma once
// Resource ids of the status poller's hidden dialog (OperationStatusDlg.rc).

#define IDD_OPERATION_STATUS 103

#define IDC_OVERALL_PROGRESS 1000
#define IDC_CURRENT_PROGRESS 1002
#define IDC_STATE_TEXT 1009
#define IDC_STATUS_TEXT 1010
#define IDC_LEFT_TEXT 1011
#define IDC_ELAPSED_TEXT 1012
#define IDC_STARTED_TEXT 1013
#define IDC_FINISHED_TEXT 1014
