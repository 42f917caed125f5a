#pragma once
// Resource ids shared by the sheet and all its pages (WizardResources.rc).

#define IDS_BACKUP_PROPERTIES 104

#define IDB_WIZARD_SIDE 137
#define IDB_WIZARD_SIDE_SECURE 184

// The source tree's state icons: none, included, excluded, and their grey forms.
#define IDB_SOURCE_STATES 133

// The side picture of every page but the last restore page.
#define IDC_SIDE_PICTURE 1108
