/*
 * Holds one module handle; while it is null, the running program's module is used.
 */
#include "ui/ResourceModule.h"

namespace
{
HINSTANCE g_hResourceModule = nullptr;
}

HINSTANCE GetResourceModule()
{
    return g_hResourceModule ? g_hResourceModule : ::GetModuleHandleA(nullptr);
}

void SetResourceModule(HINSTANCE hModule)
{
    g_hResourceModule = hModule;
}
