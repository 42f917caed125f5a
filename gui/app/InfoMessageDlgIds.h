#pragma once
// Resource ids of the info message dialog (InfoMessageDlg.rc) and of the messages it shows.

#define IDD_INFO_MESSAGE 124

#define IDC_INFO_DO_NOT_SHOW 1082
#define IDC_INFO_TEXT 1047

// Captions of the log detail messages; their texts share the ids of the Log Detail commands.
#define IDS_LOG_DETAIL_BASIC_CAPTION 61206
#define IDS_LOG_DETAIL_MEDIUM_CAPTION 61207
#define IDS_LOG_DETAIL_FULL_CAPTION 61208
#define IDS_LOG_DETAIL_BASIC_TEXT 32785
#define IDS_LOG_DETAIL_MEDIUM_TEXT 32786
#define IDS_LOG_DETAIL_FULL_TEXT 32787
