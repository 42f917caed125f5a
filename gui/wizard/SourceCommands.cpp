/*
 * Collects paths from dialogs or from known Windows folders and adds them to a backup source as
 * roots. The file, folder, registry and profile commands build a list and hand it to
 * AddRootsToSource, which tries each path and reports the refused ones together. The Outlook,
 * Outlook Express and ICQ commands leave the search to the model and only turn its error code into
 * a bool. A cancelled dialog ends its command before the source is touched.
 */
#include "gui/wizard/SourceCommands.h"

#include "gui/wizard/RegistryBrowseDlg.h"
#include "model/AppProfiles.h"
#include "model/FolderBrowser.h"
#include "ui/FileDialog.h"
#include "ui/WinApp.h"

#include <shlobj.h>

namespace
{
// A multiple selection of many long names is longer than one path; this holds far more than a
// folder's worth of names.
const size_t kSelectionBufferSize = 1 << 20;

HWND MainWindow()
{
    CWnd* pMain = GetMainWnd();
    return pMain ? pMain->GetSafeHwnd() : nullptr;
}

void AddSpecialFolder(int nFolder, std::vector<std::string>& paths)
{
    char szPath[MAX_PATH] = "";
    if (!::SHGetSpecialFolderPathA(nullptr, szPath, nFolder, FALSE))
        return;
    std::string strPath = szPath;
    if (strPath.empty() || strPath.back() != '\\')
        strPath += '\\';
    paths.push_back(strPath);
}

void AddAddressBooks(std::vector<std::string>& paths)
{
    char szPath[MAX_PATH] = "";
    if (!::SHGetSpecialFolderPathA(nullptr, szPath, CSIDL_APPDATA, FALSE))
        return;
    const std::string strFolder = std::string(szPath) + "\\Microsoft\\Address Book\\";
    WIN32_FIND_DATAA entry;
    HANDLE hFind = ::FindFirstFileA((strFolder + "*.wab").c_str(), &entry);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    // FindFirstFileA has already filled the first entry, so the body runs before the search moves
    // on. A directory whose name matches the pattern is passed over.
    do
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(strFolder + entry.cFileName);
    while (::FindNextFileA(hFind, &entry));
    ::FindClose(hFind);
}
}   // namespace

bool AddRootsToSource(CBackupSource& source, const std::vector<std::string>& paths)
{
    bool bAdded = false;
    std::string strRefused;
    for (const std::string& strPath : paths)
    {
        // A refusal does not stop the loop: with three paths and the second refused, the other two
        // become roots, the message names one, and the result is true.
        if (source.AddRoot(strPath, true) == ERR_OK)
            bAdded = true;
        else
            strRefused += "\n" + strPath;
    }
    if (!strRefused.empty())
        AppMessageBox(("These items were not added to the backup set: they are part of it already or cannot be "
                       "read:\n" +
                       strRefused)
                          .c_str(),
                      MB_OK | MB_ICONWARNING);
    return bAdded;
}

bool AddFilesToSource(CBackupSource& source)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_EXPLORER,
                       "All Files (*.*)|*.*||", GetMainWnd());
    // Takes the place of the dialog's own path buffer. It must live until the last GetNextPathName
    // call, which reads the names from it.
    std::vector<char> selection(kSelectionBufferSize, '\0');
    dialog.m_ofn.lpstrFile = selection.data();
    dialog.m_ofn.nMaxFile = (DWORD)selection.size();
    dialog.m_ofn.lpstrTitle = "Backup File";
    if (dialog.DoModal() != IDOK)
        return false;
    std::vector<std::string> paths;
    // GetNextPathName moves the position on and sets it to 0 after the last name, which ends the
    // loop.
    for (size_t nPosition = dialog.GetStartPosition(); nPosition != 0;)
        paths.push_back(std::string(dialog.GetNextPathName(nPosition)));
    return AddRootsToSource(source, paths);
}

bool AddFolderToSource(CBackupSource& source)
{
    std::string strFolder;
    if (BrowseForFolderLastPath("Backup Folder", MainWindow(), strFolder, nullptr) != 1)
        return false;
    // The user accepted a choice here, so a missing path gets a message, unlike a cancel.
    if (strFolder.empty())
    {
        AppMessageBox("Incorrect Path.", MB_OK);
        return false;
    }
    return AddRootsToSource(source, {strFolder});
}

bool AddRegistryKeyToSource(CBackupSource& source)
{
    CRegistryBrowseDlg dialog(GetMainWnd());
    if (dialog.DoModal() != IDOK || dialog.m_strKey.empty())
        return false;
    return AddRootsToSource(source, {dialog.m_strKey});
}

bool AddWindowsProfileToSource(CBackupSource& source)
{
    std::vector<std::string> paths;
    for (int nFolder : {CSIDL_PERSONAL, CSIDL_DESKTOP, CSIDL_FAVORITES})
        AddSpecialFolder(nFolder, paths);
    // The address books join the same list as the folders, so that all refusals appear in a single
    // message.
    AddAddressBooks(paths);
    AddRootsToSource(source, paths);
    return true;
}

bool AddIcqToSource(CBackupSource& source)
{
    return AddIcqData(source) == ERR_OK;
}

bool AddOutlookToSource(CBackupSource& source)
{
    return AddOutlookData(source) == ERR_OK;
}

bool AddOutlookExpressToSource(CBackupSource& source)
{
    return AddOutlookExpressData(source) == ERR_OK;
}
