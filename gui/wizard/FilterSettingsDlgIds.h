#pragma once
// Resource ids of "Filter Settings" (FilterSettingsDlg.rc).

#define IDD_FILTER_SETTINGS 113
#define IDC_FILTER_INCLUDE_ALL 1044
#define IDC_FILTER_EXCLUDE_ALL 1045
#define IDC_FILTER_MASKS 1046
