#pragma once
// Resource ids of the Where To Backup page (WhereToBackupPage.rc).

#define IDD_WHERE_PAGE 107

#define IDC_WHERE_LABEL 1047
#define IDC_WHERE_DESTINATION 1021
