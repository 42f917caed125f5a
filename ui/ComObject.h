#pragma once
// The pieces of an in-process COM server: reference counting, interface maps for QueryInterface,
// the object as COM sees it (CComObject<T>, which counts in the module's lock count while it
// lives) and the class factory.
//
//     class CVKShExt : public CComObjectRoot, public IVKShExt, public IShellExtInit, ...
//     {
//     public:
//         BEGIN_COM_MAP(CVKShExt)
//             COM_INTERFACE_ENTRY(IVKShExt)
//             COM_INTERFACE_ENTRY(IDispatch)
//             COM_INTERFACE_ENTRY(IShellExtInit)
//         END_COM_MAP()
//         DECLARE_REGISTRY_RESOURCEID(101)
//     };
//
// The first entry of the map also answers IID_IUnknown, so every interface of an object gives the
// same IUnknown (COM's identity rule).

#include "ui/ComModule.h"

#include <windows.h>

#include <new>

struct ComInterfaceEntry
{
    const IID* piid;     // null ends the map
    DWORD_PTR nOffset;   // of the interface inside the object
};

// The offset of base class I inside class T.
#define VK_OFFSET_OF_CLASS(I, T) ((DWORD_PTR)static_cast<I*>(reinterpret_cast<T*>(8)) - 8)

#define BEGIN_COM_MAP(theClass)                                                    \
public:                                                                            \
    typedef theClass ComMapClass;                                                  \
    IUnknown* GetUnknown() { return reinterpret_cast<IUnknown*>(                   \
        reinterpret_cast<BYTE*>(this) + GetInterfaceEntries()[0].nOffset); }       \
    static const ComInterfaceEntry* GetInterfaceEntries()                          \
    {                                                                              \
        static const ComInterfaceEntry entries[] = {

#define COM_INTERFACE_ENTRY(I) { &__uuidof(I), VK_OFFSET_OF_CLASS(I, ComMapClass) },
#define COM_INTERFACE_ENTRY_IID(iid, I) { &iid, VK_OFFSET_OF_CLASS(I, ComMapClass) },

#define END_COM_MAP()                                                              \
            { nullptr, 0 }                                                         \
        };                                                                         \
        return entries;                                                            \
    }

// Registration from registry script resource nID (ATL's script format, see CRegistryScript).
#define DECLARE_REGISTRY_RESOURCEID(nID)                                           \
    static HRESULT UpdateRegistry(BOOL bRegister)                                  \
    {                                                                              \
        return GetComModule().UpdateRegistryFromResource(nID, bRegister);          \
    }

class CComObjectRoot
{
public:
    CComObjectRoot() : m_nRef(0) {}
    virtual ~CComObjectRoot() {}

    ULONG InternalAddRef() { return (ULONG)::InterlockedIncrement(&m_nRef); }
    ULONG InternalRelease() { return (ULONG)::InterlockedDecrement(&m_nRef); }
    // Looks riid up in the map of the object at pThis; AddRefs the interface it returns.
    static HRESULT InternalQueryInterface(void* pThis, const ComInterfaceEntry* pEntries, REFIID riid, void** ppv);
    // Called once the object is fully built (CComObject::CreateInstance); a failure destroys it.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

protected:
    LONG m_nRef;
};

// The object COM holds: T with IUnknown implemented over T's interface map.
template <class T>
class CComObject final : public T
{
public:
    CComObject() { GetComModule().Lock(); }
    ~CComObject() override
    {
        this->FinalRelease();
        GetComModule().Unlock();
    }

    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG nRef = this->InternalRelease();
        if (nRef == 0)
            delete this;
        return nRef;
    }
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        return CComObjectRoot::InternalQueryInterface(this, T::GetInterfaceEntries(), riid, ppv);
    }

    // A new object with no references yet (the caller's QueryInterface gives the first).
    static HRESULT CreateInstance(CComObject<T>** ppObject)
    {
        *ppObject = nullptr;
        CComObject<T>* pObject = new (std::nothrow) CComObject<T>;
        if (!pObject)
            return E_OUTOFMEMORY;
        // FinalConstruct may hand the object out and back: hold a reference meanwhile.
        pObject->InternalAddRef();
        HRESULT hr = pObject->FinalConstruct();
        pObject->InternalRelease();
        if (FAILED(hr))
        {
            delete pObject;
            return hr;
        }
        *ppObject = pObject;
        return S_OK;
    }
};

// Makes the objects of class T; its lock count keeps the module loaded (LockServer).
template <class T>
class CComClassFactory final : public IClassFactory
{
public:
    CComClassFactory() { GetComModule().Lock(); }
    ~CComClassFactory() { GetComModule().Unlock(); }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory)
        {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)::InterlockedIncrement(&m_nRef); }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG nRef = (ULONG)::InterlockedDecrement(&m_nRef);
        if (nRef == 0)
            delete this;
        return nRef;
    }
    STDMETHOD(CreateInstance)(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (pOuter)
            return CLASS_E_NOAGGREGATION;
        CComObject<T>* pObject = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&pObject);
        if (FAILED(hr))
            return hr;
        pObject->AddRef();
        hr = pObject->QueryInterface(riid, ppv);
        pObject->Release();   // the object goes when the interface was refused
        return hr;
    }
    STDMETHOD(LockServer)(BOOL bLock) override
    {
        if (bLock)
            GetComModule().Lock();
        else
            GetComModule().Unlock();
        return S_OK;
    }

    // The factory for the object map: a new factory, asked for riid.
    static HRESULT CreateFactory(REFIID riid, void** ppv)
    {
        CComClassFactory<T>* pFactory = new (std::nothrow) CComClassFactory<T>;
        if (!pFactory)
            return E_OUTOFMEMORY;
        pFactory->AddRef();
        HRESULT hr = pFactory->QueryInterface(riid, ppv);
        pFactory->Release();
        return hr;
    }

private:
    LONG m_nRef = 0;
};

// One class of the server's object map: its CLSID, its factory and its registration hook.
#define COM_OBJECT_ENTRY(clsid, theClass) \
    { &clsid, &CComClassFactory<theClass>::CreateFactory, &theClass::UpdateRegistry },
