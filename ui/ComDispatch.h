#pragma once
// IDispatch of a dual interface, answered from the server's own type library: the type
// information of the interface comes from the TYPELIB resource of the module, and calls are
// dispatched to the interface's methods by the system (DispInvoke).
//
//     class CVKShExt : public CComObjectRoot, public CDispatchImpl<IVKShExt, &IID_IVKShExt>, ...

#include "ui/ComModule.h"

#include <oleauto.h>

template <class Interface, const IID* piid>
class CDispatchImpl : public Interface
{
public:
    STDMETHOD(GetTypeInfoCount)(UINT* pnCount) override
    {
        if (!pnCount)
            return E_POINTER;
        *pnCount = 1;
        return S_OK;
    }

    STDMETHOD(GetTypeInfo)(UINT nIndex, LCID, ITypeInfo** ppTypeInfo) override
    {
        if (!ppTypeInfo)
            return E_POINTER;
        *ppTypeInfo = nullptr;
        if (nIndex != 0)
            return DISP_E_BADINDEX;
        ITypeInfo* pTypeInfo = nullptr;
        HRESULT hr = LoadTypeInfo(&pTypeInfo);
        if (SUCCEEDED(hr))
            *ppTypeInfo = pTypeInfo;
        return hr;
    }

    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* pNames, UINT nNames, LCID, DISPID* pIDs) override
    {
        ITypeInfo* pTypeInfo = nullptr;
        HRESULT hr = LoadTypeInfo(&pTypeInfo);
        if (FAILED(hr))
            return hr;
        hr = ::DispGetIDsOfNames(pTypeInfo, pNames, nNames, pIDs);
        pTypeInfo->Release();
        return hr;
    }

    STDMETHOD(Invoke)(DISPID nID, REFIID riid, LCID, WORD nFlags, DISPPARAMS* pParams, VARIANT* pResult,
                      EXCEPINFO* pException, UINT* pArgError) override
    {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* pTypeInfo = nullptr;
        HRESULT hr = LoadTypeInfo(&pTypeInfo);
        if (FAILED(hr))
            return hr;
        hr = ::DispInvoke(static_cast<Interface*>(this), pTypeInfo, nID, nFlags, pParams, pResult, pException, pArgError);
        pTypeInfo->Release();
        return hr;
    }

private:
    static HRESULT LoadTypeInfo(ITypeInfo** ppTypeInfo)
    {
        ITypeLib* pTypeLib = nullptr;
        HRESULT hr = GetComModule().LoadTypeLibrary(&pTypeLib);
        if (FAILED(hr))
            return hr;
        hr = pTypeLib->GetTypeInfoOfGuid(*piid, ppTypeInfo);
        pTypeLib->Release();
        return hr;
    }
};
