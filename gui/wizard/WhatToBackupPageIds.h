#pragma once
// Resource ids of the What To Backup page (WhatToBackupPage.rc).

#define IDD_WHAT_PAGE 106

#define IDC_WHAT_TREE 1002
#define IDC_WHAT_ADD 1003
#define IDC_WHAT_REMOVE 1004
#define IDC_WHAT_FILTER 1005
