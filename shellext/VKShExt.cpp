/*
 * Turns the files selected in Explorer into one menu item that starts vk.exe with them. Initialize
 * copies the usable paths into m_lstPaths, since the drop data is released when it returns, and
 * InvokeCommand later builds the command line from that list. The item has command offset 0, and
 * QueryContextMenu, GetCommandString and InvokeCommand must agree on that number.
 */
#include "shellext/VKShExt.h"

#include "shellext/BackupSetCommandLine.h"
#include "shellext/ShellExtResource.h"

#include "ui/String.h"

#include "foundation/AutoHandle.h"

#include <shellapi.h>

#include <vector>

namespace
{

// Releases the medium of a GetData call and unlocks its memory.
class CLockedMedium
{
public:
    explicit CLockedMedium(STGMEDIUM& medium) : m_medium(medium), m_pData(::GlobalLock(medium.hGlobal)) {}
    // Unlocking comes first, because releasing the medium may free the memory. The medium is
    // released even when the lock failed.
    ~CLockedMedium()
    {
        if (m_pData)
            ::GlobalUnlock(m_medium.hGlobal);
        ::ReleaseStgMedium(&m_medium);
    }
    // A copy would unlock and release the same medium a second time.
    CLockedMedium(const CLockedMedium&) = delete;
    CLockedMedium& operator=(const CLockedMedium&) = delete;

    // The shell functions take the memory handle, not the locked pointer; null tells the caller
    // that locking failed.
    HDROP GetDrop() const { return m_pData ? static_cast<HDROP>(m_medium.hGlobal) : nullptr; }

private:
    STGMEDIUM& m_medium;
    void* m_pData;
};

// Path nIndex of the drop, whatever its length.
std::string QueryDroppedPath(HDROP hDrop, UINT nIndex)
{
    const UINT nLength = ::DragQueryFileA(hDrop, nIndex, nullptr, 0);
    if (nLength == 0)
        return std::string();
    // The length reported leaves out the closing zero, so the buffer needs one more character.
    std::vector<char> buffer(nLength + 1, '\0');
    const UINT nCopied = ::DragQueryFileA(hDrop, nIndex, buffer.data(), (UINT)buffer.size());
    return std::string(buffer.data(), nCopied);
}

} // namespace

CVKShExt::CVKShExt()
{
    m_menuBitmap.LoadFromResource(IDB_MENU_ITEM, GetComModule().GetModuleInstance());
}

STDMETHODIMP CVKShExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* pDataObject, HKEY)
{
    // A menu built again on the same object shows the new selection, not both.
    m_lstPaths.clear();
    if (!pDataObject)
        return E_INVALIDARG;
    FORMATETC format = { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    STGMEDIUM medium = {};
    if (FAILED(pDataObject->GetData(&format, &medium)))
        return E_INVALIDARG;
    // Checked before CLockedMedium is built, because hGlobal is a union member that is valid only
    // for this medium type.
    if (medium.tymed != TYMED_HGLOBAL)
    {
        ::ReleaseStgMedium(&medium);
        return E_INVALIDARG;
    }
    CLockedMedium locked(medium);
    HDROP hDrop = locked.GetDrop();
    if (!hDrop)
        return E_INVALIDARG;
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT nCount = ::DragQueryFileA(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT nIndex = 0; nIndex < nCount; ++nIndex)
    {
        std::string strPath = QueryDroppedPath(hDrop, nIndex);
        // An unusable path is skipped and the others are kept; only an empty result makes the call
        // fail.
        if (IsQuotablePath(strPath))
            m_lstPaths.push_back(strPath);
    }
    return m_lstPaths.empty() ? E_INVALIDARG : S_OK;
}

STDMETHODIMP CVKShExt::QueryContextMenu(HMENU hMenu, UINT nIndex, UINT nFirstCommand, UINT, UINT nFlags)
{
    // The shell wants only the default action here, so no item is added and the count returned is
    // 0.
    if (nFlags & CMF_DEFAULTONLY)
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);
    const CString strItem = LoadResourceString(IDS_MENU_ITEM);
    if (!::InsertMenuA(hMenu, nIndex, MF_BYPOSITION | MF_STRING, nFirstCommand, strItem))
        return HRESULT_FROM_WIN32(::GetLastError());
    // The menu neither copies nor frees the bitmap, so it is a member that outlives this call.
    if (m_menuBitmap.GetSafeHandle())
        ::SetMenuItemBitmaps(hMenu, nIndex, MF_BYPOSITION, m_menuBitmap, nullptr);
    // The code field carries the highest command offset used plus one: 0 + 1 = 1.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
}

STDMETHODIMP CVKShExt::GetCommandString(UINT_PTR nCommand, UINT nType, UINT*, CHAR* pszName, UINT nMax)
{
    // Only the help text of the one item is answered: there is no verb name.
    if (nCommand != 0 || !(nType & GCS_HELPTEXTA) || !pszName || nMax == 0)
        return E_INVALIDARG;
    const CString strHelp = LoadResourceString(IDS_MENU_HELP);
    // GCS_HELPTEXTW contains the GCS_HELPTEXTA bit, so both forms get here. For the wide one
    // pszName really points to WCHARs, and nMax counts characters in either case.
    if (nType & GCS_UNICODE)
    {
        const int nWide = ::MultiByteToWideChar(CP_ACP, 0, strHelp, -1, nullptr, 0);
        std::vector<WCHAR> wide(nWide > 0 ? nWide : 1, L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, strHelp, -1, wide.data(), (int)wide.size());
        ::lstrcpynW(reinterpret_cast<LPWSTR>(pszName), wide.data(), (int)nMax);
    }
    else
        ::lstrcpynA(pszName, strHelp, (int)nMax);
    return S_OK;
}

STDMETHODIMP CVKShExt::InvokeCommand(CMINVOKECOMMANDINFO* pInvoke)
{
    // A nonzero high word means lpVerb points to a verb name, which is not supported; otherwise
    // the low word is the command offset.
    if (!pInvoke || HIWORD(reinterpret_cast<UINT_PTR>(pInvoke->lpVerb)) != 0 ||
        LOWORD(reinterpret_cast<UINT_PTR>(pInvoke->lpVerb)) != 0)
        return E_INVALIDARG;
    AddToBackupSet();
    return S_OK;
}

void CVKShExt::AddToBackupSet() const
{
    // vk.exe is installed beside the extension.
    const std::string strModule = GetComModule().GetModulePath();
    const size_t nSlash = strModule.find_last_of('\\');
    if (nSlash == std::string::npos || m_lstPaths.empty())
        return;
    // The backslash is kept: for "C:\Apps\VKShellExt.dll" nSlash is 7, and the first 8 characters
    // give "C:\Apps\".
    const std::string strProgram = strModule.substr(0, nSlash + 1) + "vk.exe";
    std::string strCommandLine = BuildAddToBackupSetCommandLine(strProgram, m_lstPaths);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoA(&startup);
    PROCESS_INFORMATION process = {};
    // With no application name given, Windows takes the program from the first quoted part of the
    // line. The line must be writable, hence the non-const string.
    if (::CreateProcessA(nullptr, &strCommandLine[0], nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                         &startup, &process))
    {
        CAutoHandle hProcess(process.hProcess), hThread(process.hThread);
    }
}
