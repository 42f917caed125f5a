#pragma once
// The shell's folder browser: a plain one, and one opened where the user chose a folder last time.

#include "model/RegistryValue.h"

#include <windows.h>

#include <string>

// Says whether a folder may be chosen; the browser's OK button follows it.
class IFolderTest
{
public:
    virtual ~IFolderTest() {}
    virtual bool Accept(const char* pszFolder) = 0;
};

// The dialog itself. The program shows the shell's; tests put a stand-in for the person here.
class IFolderBrowserShell
{
public:
    virtual ~IFolderBrowserShell() {}
    // True when the user confirms; strChosen then holds the path the shell gives for the choice,
    // empty when it gives none. strStart empty: nothing is selected at the start.
    virtual bool Browse(HWND hOwner, const std::string& strTitle, const std::string& strStart, IFolderTest* pTest,
                        std::string& strChosen) = 0;
};

// The shell's browser (SHBrowseForFolderA, file-system folders only; an edit box for typing a
// folder when no test is given).
IFolderBrowserShell& GetShellFolderBrowser();
// Replaces the dialog for this process; null puts the shell's back. Returns the one it replaced.
IFolderBrowserShell* SetFolderBrowserShell(IFolderBrowserShell* pShell);

// "LastPath" of the "Settings" section.
RegValueInfo GetLastPathValue();

// TRUE when the user confirms a folder that has a file-system path: pResult receives it. FALSE
// on cancel, and when the confirmed item names no path (a choice of nothing is no choice);
// pResult is untouched then. pszInitial may be null or end in "\".
BOOL BrowseForFolder(const char* pszInitial, const char* pszTitle, HWND hOwner, std::string* pResult,
                     IFolderTest* pTest);

// BrowseForFolder starting at "LastPath"; a chosen folder is remembered there. 1 chosen, 0 not.
int BrowseForFolderLastPath(const char* pszTitle, HWND hOwner, std::string& strFolder, IFolderTest* pTest,
                            const RegValueInfo& lastPath = GetLastPathValue());
