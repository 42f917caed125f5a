#pragma once
// The parts of the system's file dialogs that the wizard's tests type into.

#include "support/WindowDriver.h"

#include <windows.h>

// The edit the user types the file name into (a combo box's edit on the newer dialogs).
inline HWND FileNameEdit(HWND hDialog)
{
    if (HWND hEdit = CWindowDriver::FindChildById(hDialog, 1152))
        return hEdit;
    if (HWND hCombo = CWindowDriver::FindChildById(hDialog, 1148))
        return CWindowDriver::FindChild(hCombo, "Edit", nullptr);
    return nullptr;
}
