#pragma once
// Resource ids of "Connection Closed" (ConnectionClosedDlg.rc).

#define IDD_CONNECTION_CLOSED 114
