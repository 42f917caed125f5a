#pragma once
// Resource ids of the How To Backup page (HowToBackupPage.rc).

#define IDD_HOW_PAGE 108
