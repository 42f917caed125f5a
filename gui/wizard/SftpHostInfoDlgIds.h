#pragma once
// Resource ids of the SFTP host page (SftpHostInfoDlg.rc); its edits take the FTP page's ids.

#include "gui/wizard/FtpHostInfoDlgIds.h"

#define IDD_SFTP_HOST_INFO 125
#define IDC_SFTP_ADVANCED 1065
