#pragma once
// Resource and command ids of the main view (MainView.rc): the task panel's picture, the link
// that opens the "Add to Backup" pop-up and the prompts of the view's commands.

#define IDB_TASK_LOGO 161

// The summary pad's link that opens it.
#define ID_ADD_TO_BACKUP_MENU 32811
