#pragma once
// Resource ids of the dialog DLL of the window tests.

#define IDD_REPORT      129
#define IDC_LINK        1005
#define IDC_DETAILS     1006
