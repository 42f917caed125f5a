// The entry point of the COM server VKShellExt.dll; its four other exports are the shared ones
// of the class library (ui/ComServerExports.cpp).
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
