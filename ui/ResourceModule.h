#pragma once
// The module whose resources (dialogs, menus, strings, bitmaps) the class library loads: the
// program itself, unless a DLL (the shell extension, the crash-report library) names itself.

#include <windows.h>

HINSTANCE GetResourceModule();
void SetResourceModule(HINSTANCE hModule);
