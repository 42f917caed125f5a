#pragma once
// Explorer's steps with a context-menu extension: the shell's own data object over the selected
// paths, the extension created by its class identifier and initialised with it, its item put on
// a fresh menu and picked.

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace ExplorerSteps
{
const char* const kClsid = "{37A63C98-69E5-47CC-85A0-0BDF1B56F9B2}";

inline GUID ParseGuid(const char* pszText)
{
    GUID guid = {};
    WCHAR szWide[64] = {};
    ::MultiByteToWideChar(CP_ACP, 0, pszText, -1, szWide, 64);
    ::CLSIDFromString(szWide, &guid);
    return guid;
}

struct ComApartment
{
    ComApartment() { ::CoInitialize(nullptr); }
    ~ComApartment()
    {
        ::CoFreeUnusedLibrariesEx(0, 0);
        ::CoUninitialize();
    }
};

// A COM pointer released at scope end.
template <class I>
struct ComPtr
{
    I* p = nullptr;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
    I* operator->() const { return p; }
    void** Out() { return reinterpret_cast<void**>(&p); }
};

// The shell's own data object over paths of one folder, as Explorer hands a selection to the
// extension: the folder's item list and the items' own ids below it.
inline HRESULT CreateShellDataObject(const std::vector<std::string>& paths, IDataObject** ppDataObject)
{
    std::vector<PIDLIST_ABSOLUTE> items;
    for (const std::string& strPath : paths)
    {
        std::wstring strWide(strPath.size() + 1, L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, &strWide[0], (int)strWide.size());
        PIDLIST_ABSOLUTE pidl = nullptr;
        if (SUCCEEDED(::SHParseDisplayName(strWide.c_str(), nullptr, &pidl, 0, nullptr)))
            items.push_back(pidl);
    }
    HRESULT hr = E_FAIL;
    if (!items.empty() && items.size() == paths.size())
    {
        PIDLIST_ABSOLUTE pidlFolder = ::ILClone(items[0]);
        ::ILRemoveLastID(pidlFolder);
        std::vector<PCUIDLIST_RELATIVE> children;
        for (PIDLIST_ABSOLUTE pidl : items)
            children.push_back(::ILFindLastID(pidl));
        hr = ::CIDLData_CreateFromIDArray(pidlFolder, (UINT)children.size(), children.data(), ppDataObject);
        ::ILFree(pidlFolder);
    }
    for (PIDLIST_ABSOLUTE pidl : items)
        ::ILFree(pidl);
    return hr;
}

inline HRESULT CreateExtension(IShellExtInit** ppInit)
{
    return ::CoCreateInstance(ParseGuid(kClsid), nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, (void**)ppInit);
}

// Explorer's steps after Initialize: the item on a fresh menu, then picked. Returns the menu
// item's text ("" when none was added).
inline std::string ShowMenuAndPick(IShellExtInit* pInit)
{
    ComPtr<IContextMenu> menu;
    if (FAILED(pInit->QueryInterface(IID_IContextMenu, menu.Out())))
        return "";
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenuA(hMenu, MF_STRING, 1, "Open");
    HRESULT hr = menu->QueryContextMenu(hMenu, 0, 100, 200, CMF_NORMAL);
    char szText[128] = "";
    if (hr == MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1) && ::GetMenuItemID(hMenu, 0) == 100)
        ::GetMenuStringA(hMenu, 0, szText, sizeof(szText), MF_BYPOSITION);
    ::DestroyMenu(hMenu);
    CMINVOKECOMMANDINFO invoke = {sizeof(invoke)};
    invoke.lpVerb = MAKEINTRESOURCEA(0);
    invoke.nShow = SW_SHOWNORMAL;
    if (menu->InvokeCommand(&invoke) != S_OK)
        return "";
    return szText;
}

}   // namespace ExplorerSteps
