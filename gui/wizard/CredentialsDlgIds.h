#pragma once
// Resource ids of "User name and password" (CredentialsDlg.rc).

#define IDD_CREDENTIALS 146
#define IDC_CREDENTIALS_USER 1056
#define IDC_CREDENTIALS_PASSWORD 1009
