#pragma once
// The common-control window classes (lists, trees, bars, pickers, ...) are registered once per
// process before the first window of the library is made.

#include <windows.h>

void EnsureCommonControls();

// A library of the system folder by its file name, loaded by full path (and kept loaded by the
// caller); null when it cannot be loaded.
HMODULE LoadSystemLibrary(const char* pszName);
