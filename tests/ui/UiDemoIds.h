/*
 * Gives the demo windows' templates, controls and commands fixed numbers as plain macros, which
 * resource scripts can use as well as C++ code.
 */
#pragma once
// Resource ids of the demo windows that the window tests drive.

#define IDD_DEMO_SETTINGS       200
#define IDC_NAME                1001
#define IDC_PORT                1002
#define IDC_VERIFY              1003
#define IDC_MODE_INCREMENTAL    1004
// In the dialog test, choosing this button reads back as mode 1.
#define IDC_MODE_FULL           1005
#define IDC_PERIOD              1006
#define IDC_START               1007
#define IDC_PERIOD_LABEL        1008

#define IDR_DEMO_FRAME          300
#define IDR_DEMO_CONTEXT        301
#define ID_DEMO_ACTION          32001
#define ID_DEMO_FLAG            32002
#define ID_INDICATOR_FLAG       32003

#define IDD_DEMO_PAGE_NAME      400
#define IDD_DEMO_PAGE_ITEMS     401
#define IDD_DEMO_PAGE_FINISH    402
#define IDC_SET_NAME            1101
#define IDC_ITEM_LIST           1102
#define IDC_ITEM_TREE           1103
#define IDC_SUMMARY             1104
