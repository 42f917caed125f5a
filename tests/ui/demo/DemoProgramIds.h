#pragma once
// Resource ids of the demo program that the window tests start.

#define IDI_DEMO            128
#define IDC_GREET           100
#define IDC_INPUT           101
