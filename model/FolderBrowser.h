#pragma once
// The shell's folder browser, opened where the user chose a folder last time.

#include "model/RegistryValue.h"

#include <windows.h>

#include <string>

// Says whether a folder may be chosen; the browser's OK button follows it.
class IFolderTest
{
public:
    virtual ~IFolderTest() {}
    virtual bool IsFolderAllowed(const std::string& strPath) = 0;
};

// The dialog itself. The program shows the shell's; tests put a stand-in for the person here.
class IFolderBrowserShell
{
public:
    virtual ~IFolderBrowserShell() {}
    // True when the user confirms; strChosen then holds the path the shell gives for the choice,
    // empty when it gives none. strStart empty: the browser's own default.
    virtual bool Browse(HWND hOwner, const std::string& strTitle, const std::string& strStart, IFolderTest* pTest,
                        std::string& strChosen) = 0;
};

// The shell's browser (SHBrowseForFolderA, file-system folders only).
IFolderBrowserShell& GetShellFolderBrowser();
// Replaces the dialog for this process; null puts the shell's back. Returns the one it replaced.
IFolderBrowserShell* SetFolderBrowserShell(IFolderBrowserShell* pShell);

// "LastPath" of the "Settings" section.
RegValueInfo GetLastPathValue();

// 1 when the user confirms a folder: strFolder receives it (the start folder when the shell
// names none) and it is remembered as the last path. 0 when the user cancels; nothing changes.
int BrowseForFolderLastPath(const char* pszTitle, HWND hOwner, std::string& strFolder, IFolderTest* pTest,
                            const RegValueInfo& lastPath = GetLastPathValue());
