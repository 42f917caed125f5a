/*
 * Hooks the delay-load helper just before it loads a library and hands it a module already loaded,
 * which the helper uses instead of calling LoadLibrary itself.
 */
#include "gui/app/vk/DelayedImports.h"

#include "ui/CommonControls.h"

#include <windows.h>

#include <delayimp.h>

namespace
{
FARPROC WINAPI OnDelayedImport(unsigned nNotification, PDelayLoadInfo pInfo)
{
    if (nNotification != dliNotePreLoadLibrary)
        return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadSystemLibrary(pInfo->szDll)));
}
} // namespace

bool LoadDelayedImportsFromSystemFolder()
{
    __pfnDliNotifyHook2 = &OnDelayedImport;
    return true;
}
