#pragma once
// The Explorer context-menu handler: Explorer hands it the selection (Initialize), asks for its
// menu item (QueryContextMenu) and its help text (GetCommandString), and calls it when the user
// picks "Add to Backup Set" (InvokeCommand), which starts vk.exe from the extension's own folder
// with the selected paths.

#include "VKShellExt.h"

#include "ui/ComDispatch.h"
#include "ui/ComObject.h"
#include "ui/Gdi.h"

#include <shlobj.h>

#include <list>
#include <string>

class CVKShExt : public CComObjectRoot,
                 public CDispatchImpl<IVKShExt, &IID_IVKShExt>,
                 public IShellExtInit,
                 public IContextMenu
{
public:
    CVKShExt();

    BEGIN_COM_MAP(CVKShExt)
        COM_INTERFACE_ENTRY(IVKShExt)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IShellExtInit)
        COM_INTERFACE_ENTRY(IContextMenu)
    END_COM_MAP()
    DECLARE_REGISTRY_RESOURCEID(101)

    // IShellExtInit: takes the selection's file paths (CF_HDROP) in Explorer's order, in place
    // of any taken before. E_INVALIDARG when there are none: Explorer then shows no item.
    STDMETHOD(Initialize)(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* pDataObject, HKEY hProgIdKey) override;

    // IContextMenu
    STDMETHOD(QueryContextMenu)(HMENU hMenu, UINT nIndex, UINT nFirstCommand, UINT nLastCommand, UINT nFlags) override;
    STDMETHOD(InvokeCommand)(CMINVOKECOMMANDINFO* pInvoke) override;
    STDMETHOD(GetCommandString)(UINT_PTR nCommand, UINT nType, UINT* pReserved, CHAR* pszName, UINT nMax) override;

    // Starts vk.exe beside this DLL with the paths; nothing waits for it, and a failure to start
    // shows nothing.
    void AddToBackupSet() const;

private:
    std::list<std::string> m_lstPaths;
    CBitmap m_menuBitmap;
};
