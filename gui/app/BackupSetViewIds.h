#pragma once
// Resource ids of the backup-set view's context menu (BackupSetView.rc) and its controls. The
// menu's other commands are the main view's (MainFrameIds.h).

#define IDR_SET_VIEW_CONTEXT 150

#define ID_SET_VIEW_OPEN 32807

#define IDC_SET_VIEW 123
#define IDC_SET_VIEW_LIST 1234
#define IDC_SET_VIEW_PATH 1235
#define IDC_SET_VIEW_UP 1236

// Sent to the main view when a selection flag changed or after a timed reload.
#define WM_SET_VIEW_SELECTION_CHANGED (WM_USER + 4)
