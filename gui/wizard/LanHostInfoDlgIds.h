#pragma once
// Resource ids of the LAN host page (LanHostInfoDlg.rc).

#define IDD_LAN_HOST_INFO 111
#define IDC_LAN_FOLDER 1043
#define IDC_LAN_BROWSE 1022
#define IDC_LAN_CREDENTIALS_LINK 1078
#define IDC_LAN_GROUP 1080
