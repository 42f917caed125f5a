#pragma once
// Resource ids of the FTP host page (FtpHostInfoDlg.rc); the SFTP page uses the same edit ids.

#define IDD_FTP_HOST_INFO 110
#define IDC_HOST_ADDRESS 1007
#define IDC_HOST_USER 1008
#define IDC_HOST_PASSWORD 1009
#define IDC_HOST_FOLDER 1010
#define IDC_HOST_PORT 1011
#define IDC_HOST_BROWSE 1022
#define IDC_FTP_PROTOCOL 1083
