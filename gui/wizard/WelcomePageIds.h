#pragma once
// Resource ids of the Welcome page (WelcomePage.rc).

#define IDD_WELCOME_PAGE 105

#define IDC_WELCOME_TITLE 1081
#define IDC_WELCOME_BACKUP 1001
#define IDC_WELCOME_RESTORE 1006
