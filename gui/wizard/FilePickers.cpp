/*
 * Recognises a backup folder by searching its entries for the settings file, and runs the system's
 * open and save dialogs, starting from the current path where there is one.
 */
#include "gui/wizard/FilePickers.h"

#include "foundation/AppPaths.h"
#include "foundation/PathUtils.h"

#include <commdlg.h>

#include <vector>

bool FolderHasDatabaseFile::Accept(const char* pszFolder)
{
    const std::string strPattern = AppendPathSeparator(pszFolder ? pszFolder : "", '\\') + "*.*";
    WIN32_FIND_DATAA entry;
    HANDLE hFind = ::FindFirstFileA(strPattern.c_str(), &entry);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    bool bFound = false;
    // FindFirstFileA has already filled the entry, so the name is compared before the first step
    // forward. The loop ends at a match or after the last entry, and the handle is closed either
    // way.
    do
        bFound = ::lstrcmpiA(entry.cFileName, GetDataFileName()) == 0;
    while (!bFound && ::FindNextFileA(hFind, &entry));
    ::FindClose(hFind);
    return bFound;
}

BOOL BrowseForBackupFolder(const char* pszTitle, CWnd* pOwner, std::string* pResult)
{
    // A local object is enough because the browser is modal and returns before the test goes out
    // of scope.
    FolderHasDatabaseFile test;
    return BrowseForFolder(nullptr, pszTitle, pOwner ? pOwner->GetSafeHwnd() : nullptr, pResult, &test);
}

BOOL BrowseForFile(bool bSave, CWnd* pOwner, const char* pszTitle, const char* pszCurrentPath,
                   const char* pszDefaultFolder, const char* pszFilter, const char* pszDefExt, std::string* pResult)
{
    std::string strName;
    std::string strFolder;
    if (pszCurrentPath != nullptr && *pszCurrentPath)
    {
        strName = GetRootName(pszCurrentPath);
        strFolder = GetFolderPart(pszCurrentPath);
    }
    // Also covers a current path that is a bare name without a folder.
    if (strFolder.empty() && pszDefaultFolder != nullptr)
        strFolder = pszDefaultFolder;

    std::vector<char> name(MAX_PATH, '\0');
    // string::copy adds no NUL. The buffer is zero-filled and one character is held back, so with
    // MAX_PATH at 260 at most 259 are copied and the text stays terminated.
    strName.copy(name.data(), name.size() - 1);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    ofn.lpstrFilter = pszFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = (DWORD)name.size();
    ofn.lpstrInitialDir = strFolder.empty() ? nullptr : strFolder.c_str();
    ofn.lpstrTitle = pszTitle;
    ofn.lpstrDefExt = pszDefExt;
    ofn.Flags = OFN_HIDEREADONLY | (bSave ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    // Asked before opening as well as after, so that a program already closing does not enter a
    // new modal dialog.
    if (CWnd::HasClosingBegun())
        return FALSE;
    // A dialog ended by the program's close chose nothing, whatever its name box held.
    const BOOL bChosen = (bSave ? ::GetSaveFileNameA(&ofn) : ::GetOpenFileNameA(&ofn)) && !CWnd::HasClosingBegun();
    if (bChosen)
        *pResult = name.data();
    return bChosen;
}
