#pragma once
// Resource ids of the demo program that the window tests start.

#define IDI_DEMO            128
#define IDC_GREET           100
#define IDC_INPUT           101
#define IDC_ASK             102
#define IDC_ITEMS           103
#define IDC_FOLDERS         104
#define IDC_PERIOD          105
#define IDC_STATUS          106
#define IDC_TOOLS           107
#define ID_TOOL_BACKUP      40001
#define ID_TOOL_RESTORE     40002
