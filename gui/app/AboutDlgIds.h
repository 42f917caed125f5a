#pragma once
// Resource ids of the About box (AboutDlg.rc).

#define IDD_ABOUTBOX 100
// The product logo (150 x 70, 24 bits, magenta where it is transparent).
#define IDB_ABOUT_LOGO 157

#define IDC_ABOUT_TITLE 1076
#define IDC_ABOUT_TEXT 1077
#define IDC_ABOUT_LINK 1078
