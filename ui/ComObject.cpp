/*
 * Finds an interface in an object's map and returns it with a reference added for the caller.
 */
#include "ui/ComObject.h"

HRESULT CComObjectRoot::InternalQueryInterface(void* pThis, const ComInterfaceEntry* pEntries, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ComInterfaceEntry* pEntry = pEntries; pEntry->piid; ++pEntry)
    {
        // The first interface stands for IUnknown as well.
        if (*pEntry->piid == riid || (pEntry == pEntries && riid == IID_IUnknown))
        {
            // Offsets count from the start of the map's class, so pThis must point there.
            IUnknown* pInterface = reinterpret_cast<IUnknown*>(static_cast<BYTE*>(pThis) + pEntry->nOffset);
            pInterface->AddRef();
            *ppv = pInterface;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}
