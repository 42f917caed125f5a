#pragma once
// Resource ids of the Restore Data page (RestoreDataPage.rc).

#define IDD_RESTORE_DATA_PAGE 118

#define IDC_RESTORE_ITEMS 1034
#define IDC_RESTORE_BROWSE 1022
#define IDC_RESTORE_TARGET 1043
