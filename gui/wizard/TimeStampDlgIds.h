#pragma once
// Resource ids of the time-stamp dialogs (TimeStampDlg.rc).

#define IDD_TIME_STAMP_OPTIONS 140
#define IDD_TIME_STAMP_FORMAT 143

#define IDC_TIME_STAMP_TAGS 1078
#define IDC_TIME_STAMP_PERIOD 1083
#define IDC_TIME_STAMP_EDIT 1100
#define IDC_TIME_STAMP_FORMAT 1102
#define IDC_TIME_STAMP_EXAMPLE 1105
#define IDC_TIME_STAMP_KEEP_SPIN 1106
#define IDC_TIME_STAMP_KEEP 1107
// The picture beside the count of versions.
#define IDC_TIME_STAMP_ICON 1245

// The link label's message to the format dialog.
#define WM_TIME_STAMP_TAG 1025
