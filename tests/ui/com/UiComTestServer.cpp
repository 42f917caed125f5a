// A COM in-process server on the class library: one class with a dual interface, answered
// through the type library, registered from its registry script.
#include "UiComTestServer.h"

#include "ui/ComDispatch.h"
#include "ui/ComObject.h"

namespace
{
// Answers for two interfaces, IUiTestObject and IPersist; the only methods written by hand are
// Add, get_Name and GetClassID.
class CUiTestObject : public CComObjectRoot, public CDispatchImpl<IUiTestObject, &IID_IUiTestObject>, public IPersist
{
public:
    // An interface missing from this map is not offered to callers, even if the class derives from
    // it.
    BEGIN_COM_MAP(CUiTestObject)
        COM_INTERFACE_ENTRY(IUiTestObject)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IPersist)
    END_COM_MAP()
    DECLARE_REGISTRY_RESOURCEID(101)

    STDMETHOD(Add)(LONG nFirst, LONG nSecond, LONG* pnSum) override
    {
        if (!pnSum)
            return E_POINTER;
        *pnSum = nFirst + nSecond;
        return S_OK;
    }
    // The caller owns the returned string and frees it with SysFreeString. A failed allocation
    // leaves null in the output and gives E_OUTOFMEMORY.
    STDMETHOD(get_Name)(BSTR* pbstrName) override
    {
        if (!pbstrName)
            return E_POINTER;
        *pbstrName = ::SysAllocString(L"Vaultkeep");
        return *pbstrName ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHOD(GetClassID)(CLSID* pClassID) override
    {
        if (!pClassID)
            return E_POINTER;
        *pClassID = CLSID_UiTestObject;
        return S_OK;
    }
};

// The row of nulls marks the end of the table, so new classes go above it.
const ComObjectMapEntry g_objectMap[] = {
    COM_OBJECT_ENTRY(CLSID_UiTestObject, CUiTestObject)
    { nullptr, nullptr, nullptr }
};
}

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD nReason, void*)
{
    // Thread notifications are switched off at attach, so only loading and unloading matter here.
    if (nReason == DLL_PROCESS_ATTACH)
    {
        GetComModule().Init(g_objectMap, hInstance, &LIBID_UICOMTESTSERVERLib);
        ::DisableThreadLibraryCalls(hInstance);
    }
    else if (nReason == DLL_PROCESS_DETACH)
        GetComModule().Term();
    return TRUE;
}
