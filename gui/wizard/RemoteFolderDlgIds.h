#pragma once
// Resource ids of "Specify Home Folder" (RemoteFolderDlg.rc).

#define IDD_REMOTE_FOLDER 112
#define IDC_REMOTE_FOLDER_TREE 1023
#define IDC_REMOTE_FOLDER_LOG 1024
