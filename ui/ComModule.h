#pragma once
// The module object of an in-process COM server DLL: its instance, its lock count (objects and
// LockServer locks alive), its object map, its type library, and the work behind the five
// exports. A server DLL adds ui/ComServerExports.cpp (DllCanUnloadNow, DllGetClassObject,
// DllRegisterServer, DllUnregisterServer) to its sources and writes only its DllMain: Init on
// attach, Term on detach.
//
// Registration applies each class's registry script with %MODULE% replaced by the DLL's full
// path, and registers the type library (resource TYPELIB 1 of the DLL).

#include <windows.h>

#include <map>
#include <string>

struct ComObjectMapEntry
{
    const CLSID* pclsid;                                      // null ends the map
    HRESULT (*pfnCreateFactory)(REFIID riid, void** ppv);
    HRESULT (*pfnUpdateRegistry)(BOOL bRegister);
};

class CComServerModule
{
public:
    // pObjectMap lives as long as the module (a static array).
    void Init(const ComObjectMapEntry* pObjectMap, HINSTANCE hInstance, const GUID* plibid);
    void Term();

    LONG Lock() { return ::InterlockedIncrement(&m_nLockCount); }
    LONG Unlock() { return ::InterlockedDecrement(&m_nLockCount); }
    LONG GetLockCount() const { return m_nLockCount; }

    HRESULT CanUnloadNow() const { return m_nLockCount == 0 ? S_OK : S_FALSE; }
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) const;
    // Every class's script, then the type library; the first failure is the result.
    HRESULT RegisterServer(BOOL bRegisterTypeLib);
    HRESULT UnregisterServer(BOOL bUnregisterTypeLib);
    // Applies (or removes) the registry script resource nID ("REGISTRY" type) of this DLL.
    HRESULT UpdateRegistryFromResource(UINT nID, BOOL bRegister);
    // The module's full path, the replacement of %MODULE%.
    std::string GetModulePath() const;
    HINSTANCE GetModuleInstance() const { return m_hInstance; }
    // The module's type library (LoadTypeLib of its own file); the caller releases it.
    HRESULT LoadTypeLibrary(ITypeLib** ppTypeLib) const;

private:
    const ComObjectMapEntry* m_pObjectMap = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const GUID* m_plibid = nullptr;
    LONG m_nLockCount = 0;
};

// The module object of this DLL (the library is linked into each server on its own).
CComServerModule& GetComModule();
