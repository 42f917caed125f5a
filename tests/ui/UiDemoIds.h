#pragma once
// Resource ids of the demo windows that the window tests drive.

#define IDD_DEMO_SETTINGS       200
#define IDC_NAME                1001
#define IDC_PORT                1002
#define IDC_VERIFY              1003
#define IDC_MODE_INCREMENTAL    1004
#define IDC_MODE_FULL           1005
#define IDC_PERIOD              1006
#define IDC_START               1007
#define IDC_PERIOD_LABEL        1008

#define IDR_DEMO_FRAME          300
#define IDR_DEMO_CONTEXT        301
#define ID_DEMO_ACTION          32001
#define ID_DEMO_FLAG            32002
#define ID_INDICATOR_FLAG       32003
