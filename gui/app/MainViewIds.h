#pragma once
// Resource and command ids of the main view (MainView.rc): the task panel's picture, the pop-up
// of the "Add to Backup..." link and the prompts of the view's commands.

#define IDB_TASK_LOGO 161

// The pop-up "Add to Backup..." shows (defined with the wizard's resources).
#define IDR_ADD_TO_BACKUP_MENU 136

// The summary pad's link that opens it.
#define ID_ADD_TO_BACKUP_MENU 32811
