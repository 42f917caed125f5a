#include "model/FolderBrowser.h"

#include <objbase.h>
#include <shlobj.h>

namespace {

struct BrowseContext
{
    const std::string* pStart;
    IFolderTest* pTest;
};

std::string PathOfItem(LPCITEMIDLIST pItem)
{
    char szPath[MAX_PATH] = "";
    if (pItem == nullptr || !::SHGetPathFromIDListA(pItem, szPath))
        return std::string();
    return szPath;
}

int CALLBACK BrowseCallback(HWND hDialog, UINT nMessage, LPARAM lParam, LPARAM lpData)
{
    const BrowseContext* pContext = reinterpret_cast<const BrowseContext*>(lpData);
    if (nMessage == BFFM_INITIALIZED && !pContext->pStart->empty())
        ::SendMessageA(hDialog, BFFM_SETSELECTIONA, TRUE, (LPARAM)pContext->pStart->c_str());
    else if (nMessage == BFFM_SELCHANGED && pContext->pTest != nullptr)
    {
        const std::string strPath = PathOfItem(reinterpret_cast<LPCITEMIDLIST>(lParam));
        const bool bAllowed = !strPath.empty() && pContext->pTest->IsFolderAllowed(strPath);
        ::SendMessageA(hDialog, BFFM_ENABLEOK, 0, bAllowed ? 1 : 0);
    }
    return 0;
}

class CShellFolderBrowser : public IFolderBrowserShell
{
public:
    bool Browse(HWND hOwner, const std::string& strTitle, const std::string& strStart, IFolderTest* pTest,
                std::string& strChosen) override
    {
        // The browser needs COM on this thread; a thread that has it already keeps it.
        const HRESULT hrCom = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        BrowseContext context = {&strStart, pTest};
        char szDisplayName[MAX_PATH] = "";
        BROWSEINFOA info = {};
        info.hwndOwner = hOwner;
        info.pszDisplayName = szDisplayName;
        info.lpszTitle = strTitle.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.lpfn = BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(&context);
        LPITEMIDLIST pItem = ::SHBrowseForFolderA(&info);
        const bool bConfirmed = pItem != nullptr;
        strChosen = PathOfItem(pItem);
        if (pItem)
            ::CoTaskMemFree(pItem);
        if (SUCCEEDED(hrCom))
            ::CoUninitialize();
        return bConfirmed;
    }
};

IFolderBrowserShell* g_pShell = nullptr;

} // namespace

IFolderBrowserShell& GetShellFolderBrowser()
{
    static CShellFolderBrowser s_browser;
    return s_browser;
}

IFolderBrowserShell* SetFolderBrowserShell(IFolderBrowserShell* pShell)
{
    IFolderBrowserShell* pPrevious = g_pShell ? g_pShell : &GetShellFolderBrowser();
    g_pShell = pShell;
    return pPrevious;
}

RegValueInfo GetLastPathValue()
{
    return GetAppRegValue("Settings", "LastPath");
}

int BrowseForFolderLastPath(const char* pszTitle, HWND hOwner, std::string& strFolder, IFolderTest* pTest,
                            const RegValueInfo& lastPath)
{
    CRegistryValue value(lastPath);
    const std::string strStart = value.GetString();
    IFolderBrowserShell& shell = g_pShell ? *g_pShell : GetShellFolderBrowser();
    std::string strChosen;
    if (!shell.Browse(hOwner, pszTitle ? pszTitle : "", strStart, pTest, strChosen))
        return 0;
    strFolder = strChosen.empty() ? strStart : strChosen;
    value.SetString(strFolder);
    return 1;
}
