/*
 * Shows the shell's folder dialog and keeps its OK button disabled while the caller's test refuses
 * the selection. BrowseForFolderLastPath reads the start folder from the registry, and
 * BrowseForFolder passes it to the replaced dialog or the shell's own. While the dialog is open,
 * BrowseCallback and BrowserProc share one BrowseContext on the stack of Browse: the first gets it
 * as callback data, the second through a window property.
 */
#include "model/FolderBrowser.h"

#include <objbase.h>
#include <shlobj.h>

namespace
{

// State of one open dialog. It owns nothing: the start path and the test belong to the caller and
// must last until the dialog closes.
struct BrowseContext
{
    const std::string* pStart;
    IFolderTest* pTest;
    bool bOkAllowed;   // for the current selection
    WNDPROC pPreviousProc;
};

const char kContextProperty[] = "VaultkeepBrowseContext";

std::string PathOfItem(LPCITEMIDLIST pItem)
{
    // SHGetPathFromIDListA is given no buffer size and expects room for MAX_PATH characters.
    // Virtual items have no path and come out empty.
    char szPath[MAX_PATH] = "";
    if (pItem == nullptr || !::SHGetPathFromIDListA(pItem, szPath))
        return std::string();
    return szPath;
}

// Some browsers (wine's) enable OK for a file-system folder only after the callback returns. So
// the browser gets a posted reminder as well, which takes OK back once more when the selection
// of that moment is refused; it arrives before the user's next input, which is queued lower.
UINT RecheckMessage()
{
    // Registered messages lie above the WM_USER and WM_APP ranges, so this one cannot collide with
    // the dialog's private messages.
    static const UINT s_nMessage = ::RegisterWindowMessageA("VaultkeepFolderBrowserRecheck");
    return s_nMessage;
}

void SettleOk(HWND hDialog, const BrowseContext& context)
{
    if (context.bOkAllowed)
        return;
    ::SendMessageA(hDialog, BFFM_ENABLEOK, 0, 0);
    ::PostMessageA(hDialog, RecheckMessage(), 0, 0);
}

LRESULT CALLBACK BrowserProc(HWND hDialog, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // The property is set before this procedure is installed and removed only at WM_NCDESTROY; the
    // lookup relies on that order.
    BrowseContext* pContext = static_cast<BrowseContext*>(::GetPropA(hDialog, kContextProperty));
    const WNDPROC pPrevious = pContext->pPreviousProc;
    if (nMessage == RecheckMessage())
    {
        // The flag is read on delivery, not on posting: if an accepted folder is selected in
        // between, OK stays enabled.
        if (!pContext->bOkAllowed)
            ::SendMessageA(hDialog, BFFM_ENABLEOK, 0, 0);
        return 0;
    }
    // The last message of the window: the old procedure and the property are put in order here,
    // and the message is still passed on.
    if (nMessage == WM_NCDESTROY)
    {
        ::SetWindowLongPtrA(hDialog, GWLP_WNDPROC, (LONG_PTR)pPrevious);
        ::RemovePropA(hDialog, kContextProperty);
    }
    return ::CallWindowProcA(pPrevious, hDialog, nMessage, wParam, lParam);
}

int CALLBACK BrowseCallback(HWND hDialog, UINT nMessage, LPARAM lParam, LPARAM lpData)
{
    BrowseContext* pContext = reinterpret_cast<BrowseContext*>(lpData);
    // The browser enables OK for every file-system folder; this only takes that back.
    if (nMessage == BFFM_INITIALIZED)
    {
        ::SetPropA(hDialog, kContextProperty, pContext);
        pContext->pPreviousProc = (WNDPROC)::SetWindowLongPtrA(hDialog, GWLP_WNDPROC, (LONG_PTR)BrowserProc);
        if (!pContext->pStart->empty())
            ::SendMessageA(hDialog, BFFM_SETSELECTIONA, TRUE, (LPARAM)pContext->pStart->c_str());
        // An empty path stands for no choice yet; a test that refuses it disables OK until a later
        // selection passes.
        if (pContext->pTest != nullptr && !pContext->pTest->Accept(""))
            pContext->bOkAllowed = false;
        SettleOk(hDialog, *pContext);
    }
    else if (nMessage == BFFM_SELCHANGED)
    {
        // The item list belongs to the browser, so it is not freed here.
        const std::string strPath = PathOfItem(reinterpret_cast<LPCITEMIDLIST>(lParam));
        // An item without a path is refused before the test is asked; without a test, a path is
        // enough.
        pContext->bOkAllowed =
            !strPath.empty() && (pContext->pTest == nullptr || pContext->pTest->Accept(strPath.c_str()));
        SettleOk(hDialog, *pContext);
    }
    // Zero also answers BFFM_VALIDATEFAILED, where it lets the dialog close after an invalid typed
    // name.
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
        BrowseContext context = {&strStart, pTest, true, nullptr};
        BROWSEINFOA info = {};
        info.hwndOwner = hOwner;
        info.lpszTitle = strTitle.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;
        // The test is asked only about selections, so typing a name is offered only when there is
        // no test.
        if (pTest == nullptr)
            info.ulFlags |= BIF_EDITBOX;
        info.lpfn = BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(&context);
        LPITEMIDLIST pItem = ::SHBrowseForFolderA(&info);
        // Confirming an item without a path gives true with an empty strChosen, which
        // BrowseForFolder turns into FALSE.
        const bool bConfirmed = pItem != nullptr;
        strChosen = PathOfItem(pItem);
        if (pItem)
            ::CoTaskMemFree(pItem);
        // S_FALSE, for a thread already initialized, counts as success and needs its matching call
        // too; a failed call must not be balanced.
        if (SUCCEEDED(hrCom))
            ::CoUninitialize();
        return bConfirmed;
    }
};

IFolderBrowserShell* g_pShell = nullptr;

}   // namespace

IFolderBrowserShell& GetShellFolderBrowser()
{
    static CShellFolderBrowser s_browser;
    return s_browser;
}

IFolderBrowserShell* SetFolderBrowserShell(IFolderBrowserShell* pShell)
{
    // Returns the shell's browser instead of null, so a caller can restore the earlier state by
    // passing the result back.
    IFolderBrowserShell* pPrevious = g_pShell ? g_pShell : &GetShellFolderBrowser();
    g_pShell = pShell;
    return pPrevious;
}

RegValueInfo GetLastPathValue()
{
    return GetAppRegValue("Settings", "LastPath");
}

BOOL BrowseForFolder(const char* pszInitial, const char* pszTitle, HWND hOwner, std::string* pResult,
                     IFolderTest* pTest)
{
    std::string strStart = pszInitial ? pszInitial : "";
    if (!strStart.empty() && strStart.back() == '\\')
        strStart.pop_back();
    IFolderBrowserShell& shell = g_pShell ? *g_pShell : GetShellFolderBrowser();
    std::string strChosen;
    if (!shell.Browse(hOwner, pszTitle ? pszTitle : "", strStart, pTest, strChosen) || strChosen.empty())
        return FALSE;
    *pResult = strChosen;
    return TRUE;
}

int BrowseForFolderLastPath(const char* pszTitle, HWND hOwner, std::string& strFolder, IFolderTest* pTest,
                            const RegValueInfo& lastPath)
{
    CRegistryValue value(lastPath);
    const std::string strStart = value.GetString();
    if (!BrowseForFolder(strStart.empty() ? nullptr : strStart.c_str(), pszTitle, hOwner, &strFolder, pTest))
        return 0;
    // The result of the write is ignored: the choice counts even when it cannot be remembered.
    value.SetString(strFolder);
    return 1;
}
