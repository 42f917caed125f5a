#pragma once
// Resource ids of the Restoring page (RestoringPage.rc).

#define IDD_RESTORING_PAGE 116

#define IDC_RESTORING_PROGRESS 1000
#define IDC_RESTORING_STATE 1010
#define IDC_RESTORING_DESCRIPTION 1050
#define IDC_RESTORING_LOG 1051
