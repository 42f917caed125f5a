/*
 * Serves class lookup and registration for a COM server DLL from the object map, instance and
 * library id that Init stores, so Init must come before the other calls. Class requests and both
 * registration passes walk the same map up to its null pclsid. The module's own path ties the rest
 * together: it locates the type library and fills in the registry scripts.
 */
#include "ui/ComModule.h"

#include "ui/RegistryScript.h"

#include <oleauto.h>

#include <vector>

CComServerModule& GetComModule()
{
    static CComServerModule module;
    return module;
}

void CComServerModule::Init(const ComObjectMapEntry* pObjectMap, HINSTANCE hInstance, const GUID* plibid)
{
    // Only the pointers are kept, so the map and the GUID must outlive their use here.
    m_pObjectMap = pObjectMap;
    m_hInstance = hInstance;
    m_plibid = plibid;
}

void CComServerModule::Term()
{
    // With a null map, later lookups and registration loops find no entries.
    m_pObjectMap = nullptr;
}

HRESULT CComServerModule::GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) const
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ComObjectMapEntry* pEntry = m_pObjectMap; pEntry && pEntry->pclsid; ++pEntry)
        if (*pEntry->pclsid == rclsid)
            return pEntry->pfnCreateFactory(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::string CComServerModule::GetModulePath() const
{
    std::vector<char> buffer(MAX_PATH);
    for (;;)
    {
        // A result equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call is repeated: 260, then 520, and so on.
        DWORD nLength = ::GetModuleFileNameA(m_hInstance, buffer.data(), (DWORD)buffer.size());
        if (nLength == 0)
            return std::string();
        if (nLength < buffer.size())
            return std::string(buffer.data(), nLength);
        buffer.resize(buffer.size() * 2);
    }
}

HRESULT CComServerModule::LoadTypeLibrary(ITypeLib** ppTypeLib) const
{
    std::string strPath = GetModulePath();
    // One wide character per ANSI byte plus the terminator is enough, as no byte converts to more
    // than one.
    std::wstring strWide(strPath.size() + 1, L'\0');
    int nChars = ::MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, &strWide[0], (int)strWide.size());
    if (nChars <= 0)
        return HRESULT_FROM_WIN32(::GetLastError());
    // REGKIND_NONE loads the library without registering it; RegisterServer does that as a
    // separate step.
    return ::LoadTypeLibEx(strWide.c_str(), REGKIND_NONE, ppTypeLib);
}

HRESULT CComServerModule::UpdateRegistryFromResource(UINT nID, BOOL bRegister)
{
    HRSRC hInfo = ::FindResourceA(m_hInstance, MAKEINTRESOURCEA(nID), "REGISTRY");
    if (!hInfo)
        return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    const char* pData = static_cast<const char*>(::LockResource(::LoadResource(m_hInstance, hInfo)));
    if (!pData)
        return E_FAIL;
    // Resource data has no terminating null, so its length comes from SizeofResource.
    std::string strScript(pData, ::SizeofResource(m_hInstance, hInfo));
    std::map<std::string, std::string> replacements = { { "MODULE", GetModulePath() } };
    return CRegistryScript::Run(strScript, bRegister != FALSE, replacements);
}

HRESULT CComServerModule::RegisterServer(BOOL bRegisterTypeLib)
{
    for (const ComObjectMapEntry* pEntry = m_pObjectMap; pEntry && pEntry->pclsid; ++pEntry)
    {
        // Stops at the first failure; classes registered before it stay registered.
        HRESULT hr = pEntry->pfnUpdateRegistry(TRUE);
        if (FAILED(hr))
            return hr;
    }
    if (!bRegisterTypeLib || !m_plibid)
        return S_OK;
    ITypeLib* pTypeLib = nullptr;
    HRESULT hr = LoadTypeLibrary(&pTypeLib);
    if (FAILED(hr))
        return hr;
    std::string strPath = GetModulePath();
    std::wstring strWide(strPath.size() + 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, &strWide[0], (int)strWide.size());
    hr = ::RegisterTypeLib(pTypeLib, const_cast<OLECHAR*>(strWide.c_str()), nullptr);
    pTypeLib->Release();
    return hr;
}

HRESULT CComServerModule::UnregisterServer(BOOL bUnregisterTypeLib)
{
    // Unlike registration, removal goes on after a failure so that as much as possible is cleaned
    // up, and the first error is kept for the result.
    HRESULT hrFirst = S_OK;
    for (const ComObjectMapEntry* pEntry = m_pObjectMap; pEntry && pEntry->pclsid; ++pEntry)
    {
        HRESULT hr = pEntry->pfnUpdateRegistry(FALSE);
        if (FAILED(hr) && SUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    if (!bUnregisterTypeLib || !m_plibid)
        return hrFirst;
    ITypeLib* pTypeLib = nullptr;
    HRESULT hr = LoadTypeLibrary(&pTypeLib);
    if (SUCCEEDED(hr))
    {
        TLIBATTR* pAttributes = nullptr;
        // The id, version, locale and system to unregister are read from the library itself; the
        // attributes must be released before the library.
        hr = pTypeLib->GetLibAttr(&pAttributes);
        if (SUCCEEDED(hr))
        {
            hr = ::UnRegisterTypeLib(pAttributes->guid, pAttributes->wMajorVerNum, pAttributes->wMinorVerNum,
                                     pAttributes->lcid, pAttributes->syskind);
            pTypeLib->ReleaseTLibAttr(pAttributes);
        }
        pTypeLib->Release();
    }
    return SUCCEEDED(hrFirst) ? hr : hrFirst;
}
