#pragma once
// Resource ids of the How To Backup page (HowToBackupPage.rc).

#define IDD_HOW_PAGE 108

#define IDC_HOW_COMPRESSION 1057
#define IDC_HOW_ENCRYPTION 1058
#define IDC_HOW_SET_PASSWORD 1095
#define IDC_HOW_INCREMENTAL 1096
#define IDC_HOW_TIME_STAMP 1097
#define IDC_HOW_CONFIGURE_TIME_STAMP 1098
