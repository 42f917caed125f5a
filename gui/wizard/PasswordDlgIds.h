#pragma once
// Resource ids of the encryption password dialogs (PasswordDlg.rc).

#define IDD_PASSWORD_REQUIRED 117
#define IDD_BLOWFISH_PASSWORD 139

#define IDC_PASSWORD 1009
#define IDC_PASSWORD_CONFIRM 1010
#define IDC_PASSWORD_LABEL 1020
#define IDC_PASSWORD_CONFIRM_LABEL 1021
#define IDC_PASSWORD_REQUIRED 1049
#define IDC_PASSWORD_NOTE 1059
// The picture beside the note.
#define IDC_PASSWORD_NOTE_ICON 1244
