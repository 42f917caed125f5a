#pragma once
// Resource ids of the program itself (vk.rc). Each dialog keeps its template and its ids beside
// its code (WaitDlg.rc and WaitDlgIds.h, ...); template ids are unique across the program, and
// vk.rc includes the template of every dialog the program shows.

#define IDS_APP_TITLE_TEXT 57344
