#pragma once
// The data of a few known applications, added to a backup set with one command each: the
// application's folder is found by its program files, patterns of data folders are resolved on
// this machine, and what exists is added with the application's registry keys.

#include "foundation/ErrorID.h"
#include "model/BackupSource.h"

#include <windows.h>

#include <map>
#include <string>

enum SpecialSourceId
{
    SPECIAL_SOURCE_ICQ = 1,
    SPECIAL_SOURCE_OUTLOOK = 2,
    SPECIAL_SOURCE_OUTLOOK_EXPRESS = 3,
};

struct CAppProfile
{
    StringList lstExecutables;    // looked up among the registered application paths
    StringList lstFolders;        // patterns with %APPPATH%\, %APPDATA%\, %PERSONAL%\, %LOCALDATA%\ .
    StringList lstRegistryKeys;   // beginning with a root name such as HKEY_CURRENT_USER
    std::string strName;
};

// Asks the user a yes-or-no question. The program shows a message box; tests answer themselves.
class IYesNoPrompt
{
public:
    virtual ~IYesNoPrompt() {}
    virtual bool AskYesNo(HWND hOwner, const std::string& strQuestion) = 0;
};

class CAppProfileMap
{
public:
    CAppProfileMap() : m_pPrompt(nullptr), m_hOwner(nullptr) {}
    virtual ~CAppProfileMap() {}

    // A profile already held under the id stays.
    void Add(int nId, const CAppProfile& profile);
    const CAppProfile* Find(int nId) const;

    // Resolves the profile on this machine and adds what exists to the tree. ERR_INVALID_ARG
    // for an unknown id; ERR_NOT_OPEN when the application is neither found nor located, or
    // nothing of it exists here.
    ErrorID AddToSource(int nId, CBackupSource& source);

    // Null puts the message box back.
    void SetPrompt(IYesNoPrompt* pPrompt) { m_pPrompt = pPrompt; }
    // The window that owns the question and the folder browser (the program's main window).
    void SetOwnerWindow(HWND hOwner) { m_hOwner = hOwner; }

private:
    std::map<int, CAppProfile> m_profiles;
    IYesNoPrompt* m_pPrompt;
    HWND m_hOwner;
};

// The working record of one addition.
class CAppProfileResolver
{
public:
    explicit CAppProfileResolver(const CAppProfile* pAppProfile) : pProfile(pAppProfile) {}

    // From the registered application paths; true at once for a profile without program files.
    bool ResolveAppFolders();
    // Asks whether the user will locate the folder, and lets them browse for it.
    bool OfferToLocate(IYesNoPrompt& prompt, HWND hOwner);
    // The existing keys and folders; true when anything was found.
    bool ResolveItems();
    void ApplyTo(CBackupSource& source) const;

    StringList lstFoundFolders;
    StringList lstFoundKeys;
    StringList lstAppFolders;
    const CAppProfile* pProfile;   // not owned
};

// Fills the three known profiles.
void BuildSpecialSources(CAppProfileMap& map);
// The program's single map, built on first use.
CAppProfileMap& GetSpecialSources();
ErrorID AddIcqData(CBackupSource& source);
ErrorID AddOutlookData(CBackupSource& source);
ErrorID AddOutlookExpressData(CBackupSource& source);

// The identity folder name of the mail client's first identity (a braced GUID), or empty.
std::string GetOutlookExpressIdentity();
// Expands the macros of a pattern with the application's folder; a text without "%" stays.
std::string ExpandFolderPattern(const std::string& strPattern, const std::string& strAppFolder);
// The root key named at the start of the path and the rest after its separator.
bool SplitRegistryPath(const std::string& strPath, HKEY& hRoot, std::string& strRest);
// Replaces every occurrence, searching on after each replacement; the count.
int ReplaceAll(std::string& strText, const std::string& strFind, const std::string& strReplacement);
