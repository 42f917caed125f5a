#pragma once
// Resource and command ids of the main frame (MainFrame.rc): its menu bar, accelerators, icon and
// title share one id; the toolbar, its pictures and texts, the status panes and the balloon text.

#define IDR_MAINFRAME 128
#define IDR_MAIN_TOOLBAR 142
#define IDB_MAIN_TOOLBAR 144
#define IDB_MAIN_TOOLBAR_DISABLED 145
#define IDS_TOOLBAR_TEXTS 105
#define IDS_NEW_SET_BALLOON 106
#define IDS_WEB_PAGE_ADDRESS 61205

// Status panes.
#define ID_INDICATOR_STATE 122
#define ID_INDICATOR_LAST_RUN 123

// The balloon tool that points at the Backup button.
#define ID_TOOL_NEW_SET 106

// Commands of the menu bar and the toolbar.
#define ID_ADD_FOLDER 32771
#define ID_ADD_FILES 32772
#define ID_ADD_PROFILE 32773
#define ID_FILE_BACKUP 32774
#define ID_FILE_STOP 32775
#define ID_FILE_PROPERTIES 32776
#define ID_VIEW_REFRESH 32777
#define ID_VIEW_SUMMARY_PAD 32778
#define ID_FILE_RESTORE 32780
#define ID_FILE_BACKUP_SELECTED 32781
#define ID_FILE_RESTORE_SELECTED 32782
#define ID_FILE_RESTORE_SELECTED_TO 32783
#define ID_LOG_BASIC 32785
#define ID_LOG_MEDIUM 32786
#define ID_LOG_FULL 32787
#define ID_LOG_CLEAR 32788
#define ID_FILE_REMOVE 32792
#define ID_HELP_CONTENTS 32795
#define ID_HELP_WEB_PAGE 32796
#define ID_HELP_FEEDBACK 32797
#define ID_TOOLS_SAVE_CONFIG 32805
#define ID_TOOLS_LOAD_CONFIG 32806
#define ID_ADD_REGISTRY_KEY 32812
#define ID_ADD_ICQ 32813
#define ID_ADD_OUTLOOK 32814
#define ID_ADD_OUTLOOK_EXPRESS 32815
