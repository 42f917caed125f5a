#pragma once
// The pickers of the whole GUI program: a folder of an existing backup set and a file to open or
// save. The plain folder browsers are in model/FolderBrowser.h (the model's special sources need
// them too). Every picker is modal; cancel leaves the result untouched.

#include "model/FolderBrowser.h"
#include "ui/Wnd.h"

#include <string>

// Accepts a folder that holds the backup set's settings file, whatever the case of its name.
class FolderHasDatabaseFile : public IFolderTest
{
public:
    bool Accept(const char* pszFolder) override;
};

// BrowseForFolder with no start folder and OK only on folders that hold a backup set.
BOOL BrowseForBackupFolder(const char* pszTitle, CWnd* pOwner, std::string* pResult);

// The open (bSave false) or save dialog. pszFilter: description and pattern pairs, each ended by
// a NUL, the list by one more. A current path opens its folder with its name filled in;
// otherwise the dialog opens in pszDefaultFolder (null: the system's choice). Saving over an
// existing file asks first.
BOOL BrowseForFile(bool bSave, CWnd* pOwner, const char* pszTitle, const char* pszCurrentPath,
                   const char* pszDefaultFolder, const char* pszFilter, const char* pszDefExt, std::string* pResult);
