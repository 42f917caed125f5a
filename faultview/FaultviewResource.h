#pragma once
// Resource ids of the failure report dialogs.
#define IDD_ERROR_DETAILS 100
#define IDD_FAILURE_REPORT 129
#define IDC_REPORT_TEXT 1003
#define IDC_COPY_REPORT 1004
#define IDC_SHOW_DETAILS 1005
#define IDC_TELL_US 1006
#define IDS_SUPPORT_MAILBOX 1
