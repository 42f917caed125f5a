#pragma once
// The parts of the system's file dialogs that the wizard's tests type into.

#include "support/WindowDriver.h"

#include <windows.h>

#include <string>

// The edit the user types the file name into (a combo box's edit on the newer dialogs).
inline HWND FileNameEdit(HWND hDialog)
{
    if (HWND hEdit = CWindowDriver::FindChildById(hDialog, 1152))
        return hEdit;
    if (HWND hCombo = CWindowDriver::FindChildById(hDialog, 1148))
        return CWindowDriver::FindChild(hCombo, "Edit", nullptr);
    return nullptr;
}

// The folder the dialog shows (in the test's own process only: the message carries a pointer).
inline std::string FileDialogFolder(HWND hDialog)
{
    char szFolder[MAX_PATH] = "";
    if (::SendMessageA(hDialog, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)szFolder) <= 0)
        return std::string();
    return szFolder;
}

// Goes to the folder as a user does: its path typed as the name, then OK; true once the dialog
// shows it. A dialog given no folder opens in the one the program last chose a file in, when that
// still exists, so a test that types bare names goes to their folder first.
inline bool GoToFolderInFileDialog(HWND hDialog, std::string strFolder)
{
    if (!strFolder.empty() && strFolder.back() == '\\')
        strFolder.pop_back();
    const HWND hName = FileNameEdit(hDialog);
    if (hName == nullptr)
        return false;
    CWindowDriver::Type(hName, strFolder);
    CWindowDriver::Click(::GetDlgItem(hDialog, IDOK));
    return CWindowDriver::WaitFor(
               [&]() { return ::lstrcmpiA(FileDialogFolder(hDialog).c_str(), strFolder.c_str()) == 0; }) &&
           CWindowDriver::WaitForPainted(hDialog);
}
