// Four of the five exports of an in-process COM server DLL, forwarded to its module object. A
// server DLL adds this file to its own sources (its .def file names the exports); its DllMain,
// which knows the DLL's object map and type library, stays its own.
#include "ui/ComModule.h"

STDAPI DllCanUnloadNow()
{
    return GetComModule().CanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return GetComModule().GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    return GetComModule().RegisterServer(TRUE);
}

STDAPI DllUnregisterServer()
{
    return GetComModule().UnregisterServer(TRUE);
}
