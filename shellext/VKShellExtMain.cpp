// The five entry points of the COM server VKShellExt.dll.
#include "shellext/VKShExt.h"

#include "ui/ResourceModule.h"

namespace
{
const ComObjectMapEntry g_objectMap[] = {
    COM_OBJECT_ENTRY(CLSID_VKShExt, CVKShExt)
    { nullptr, nullptr, nullptr }
};
} // namespace

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD nReason, void*)
{
    if (nReason == DLL_PROCESS_ATTACH)
    {
        SetResourceModule(hInstance);
        GetComModule().Init(g_objectMap, hInstance, &LIBID_VKSHELLEXTLib);
        ::DisableThreadLibraryCalls(hInstance);
    }
    else if (nReason == DLL_PROCESS_DETACH)
        GetComModule().Term();
    return TRUE;
}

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
