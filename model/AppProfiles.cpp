/*
 * Turns an application profile into entries of a backup source. AddToSource runs the steps in a
 * fixed order: application folders come from the registry or the user, keys and folder patterns
 * are narrowed to what exists on this machine, and only then is the source touched. One resolver
 * serves one such run and carries the results from step to step. The shared profile map is filled
 * on first use, so the Outlook Express identity is read at that moment and not again.
 */
#include "model/AppProfiles.h"

#include "foundation/PathUtils.h"
#include "model/FolderBrowser.h"
#include "model/PathSelection.h"
#include "model/RegistryValue.h"
#include "model/RegistryValueList.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A GUID in text form has 32 hex digits, 4 hyphens and 2 braces: 38 characters.
const size_t BRACED_GUID_LENGTH = 38;
const char APP_PATHS_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

class CMessageBoxPrompt : public IYesNoPrompt
{
public:
    bool AskYesNo(HWND hOwner, const std::string& strQuestion) override
    {
        return ::MessageBoxA(hOwner, strQuestion.c_str(), "Vaultkeep", MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
};

// Kept for the life of the process; asked again only while the shell gave nothing.
const std::string& GetSpecialFolder(int nFolder, std::string& strKept)
{
    if (strKept.empty())
    {
        char szPath[MAX_PATH] = "";
        // The last argument, TRUE, asks the shell to create the folder when it is missing. The
        // kept text ends in a separator because the macros it replaces include theirs.
        if (::SHGetSpecialFolderPathA(nullptr, szPath, nFolder, TRUE) && szPath[0] != '\0')
            strKept = AppendPathSeparator(szPath, '\\');
    }
    return strKept;
}

const std::string& AppDataFolder()
{
    static std::string s_str;
    return GetSpecialFolder(CSIDL_APPDATA, s_str);
}

const std::string& PersonalFolder()
{
    static std::string s_str;
    return GetSpecialFolder(CSIDL_PERSONAL, s_str);
}

const std::string& LocalDataFolder()
{
    static std::string s_str;
    return GetSpecialFolder(CSIDL_LOCAL_APPDATA, s_str);
}

void SortUnique(StringList& lst)
{
    // unique() drops only neighbouring duplicates, so the list has to be sorted first.
    lst.sort();
    lst.unique();
}

bool KeyExists(const std::string& strPath)
{
    HKEY hRoot = nullptr;
    std::string strRest;
    if (!SplitRegistryPath(strPath, hRoot, strRest))
        return false;
    return CRegistryValueList(RegValueInfo(hRoot, strRest.c_str(), nullptr)).KeyExists();
}

CAppProfile MakeProfile(const char* pszName, std::initializer_list<const char*> executables,
                        std::initializer_list<const char*> folders, std::initializer_list<const char*> keys)
{
    CAppProfile profile;
    profile.strName = pszName;
    profile.lstExecutables.assign(executables.begin(), executables.end());
    profile.lstFolders.assign(folders.begin(), folders.end());
    profile.lstRegistryKeys.assign(keys.begin(), keys.end());
    return profile;
}

} // namespace

int ReplaceAll(std::string& strText, const std::string& strFind, const std::string& strReplacement)
{
    // An empty search text would be found at every position, and the loop below would never end.
    if (strFind.empty())
        return 0;
    int nCount = 0;
    size_t nPosition = 0;
    while ((nPosition = strText.find(strFind, nPosition)) != std::string::npos)
    {
        strText.replace(nPosition, strFind.size(), strReplacement);
        // Going on behind the inserted text keeps a replacement from being searched itself: "a"
        // replaced by "aa" in "ba" gives "baa" and a count of 1.
        nPosition += strReplacement.size();
        ++nCount;
    }
    return nCount;
}

bool SplitRegistryPath(const std::string& strPath, HKEY& hRoot, std::string& strRest)
{
    static const struct
    {
        const char* pszName;
        HKEY hKey;
    } s_roots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                   {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                   {"HKEY_USERS", HKEY_USERS},
                   {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
    for (const auto& root : s_roots)
    {
        const size_t nLength = std::strlen(root.pszName);
        // Letter case counts here, so a root name written in lower case is not recognised.
        if (strPath.compare(0, nLength, root.pszName) != 0)
            continue;
        hRoot = root.hKey;
        // In "HKEY_CURRENT_USER\Software" the root name has 17 characters, so the rest starts at
        // index 18 and is "Software". A bare root name, with or without its trailing separator,
        // gives an empty rest.
        strRest = strPath.size() > nLength + 1 ? strPath.substr(nLength + 1) : std::string();
        return true;
    }
    return false;
}

std::string ExpandFolderPattern(const std::string& strPattern, const std::string& strAppFolder)
{
    std::string strResult = strPattern;
    if (strResult.find('%') == std::string::npos)
        return strResult;
    // With "C:\ICQ" as the folder, "%APPPATH%\CL" becomes "C:\ICQ\CL". With no folder the macro
    // simply vanishes and leaves the relative "CL", which ResolveItems then skips.
    ReplaceAll(strResult, "%APPPATH%\\", strAppFolder.empty() ? std::string() : AppendPathSeparator(strAppFolder, '\\'));
    ReplaceAll(strResult, "%APPDATA%\\", AppDataFolder());
    ReplaceAll(strResult, "%PERSONAL%\\", PersonalFolder());
    ReplaceAll(strResult, "%LOCALDATA%\\", LocalDataFolder());
    return strResult;
}

std::string GetOutlookExpressIdentity()
{
    CRegistryValueList values(RegValueInfo(HKEY_CURRENT_USER, "Identities", nullptr));
    if (values.Load() < 0)
        return std::string();
    // An identity is recognised by the length of its text, not by the value's name; the first
    // fitting value in list order wins.
    for (const auto& entry : values)
    {
        std::string strText;
        entry.second.ReadString(strText, "");
        if (strText.size() == BRACED_GUID_LENGTH)
            return strText;
    }
    return std::string();
}

bool CAppProfileResolver::ResolveAppFolders()
{
    // Starting from an empty list keeps a repeated call from collecting the same folders twice.
    lstAppFolders.clear();
    if (pProfile->lstExecutables.empty())
        return true;
    for (const std::string& strExecutable : pProfile->lstExecutables)
    {
        const std::string strKey = std::string(APP_PATHS_KEY) + strExecutable;
        std::string strPath;
        CRegistryValue(RegValueInfo(HKEY_LOCAL_MACHINE, strKey.c_str(), "Path")).ReadString(strPath, "");
        if (!strPath.empty())
            lstAppFolders.push_back(strPath);
    }
    // One registered program is enough: when only ICQLite.exe has a path, the ICQ profile goes on
    // with that single folder.
    return !lstAppFolders.empty();
}

bool CAppProfileResolver::OfferToLocate(IYesNoPrompt& prompt, HWND hOwner)
{
    char szQuestion[512];
    // snprintf cuts an overlong name to fit the buffer and still ends the text with a null.
    std::snprintf(szQuestion, sizeof(szQuestion),
                  "Vaultkeep could not find path to %s. Would you like to locate it manually?",
                  pProfile->strName.c_str());
    if (!prompt.AskYesNo(hOwner, szQuestion))
        return false;
    std::string strFolder;
    // Any result but 1 counts as no folder chosen and leaves lstAppFolders unchanged.
    if (BrowseForFolderLastPath(pProfile->strName.c_str(), hOwner, strFolder, nullptr) != 1)
        return false;
    lstAppFolders.push_back(AppendPathSeparator(strFolder, '\\'));
    return true;
}

bool CAppProfileResolver::ResolveItems()
{
    for (const std::string& strKey : pProfile->lstRegistryKeys)
        if (KeyExists(strKey))
            lstFoundKeys.push_back(strKey);

    // The patterns are expanded once per application folder. A profile without program files has
    // none, so an empty entry stands in to give its patterns one pass; the Outlook patterns use no
    // %APPPATH% and resolve fully that way.
    StringList lstFolders = lstAppFolders;
    if (lstFolders.empty())
        lstFolders.push_back(std::string());
    for (const std::string& strAppFolder : lstFolders)
    {
        for (const std::string& strPattern : pProfile->lstFolders)
        {
            const std::string strPath = ExpandFolderPattern(strPattern, strAppFolder);
            // A macro without its folder leaves a relative path, which would name something
            // in whatever the current folder happens to be.
            if (strPath.empty() || ::PathIsRelativeA(strPath.c_str()))
                continue;
            if (::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES)
                lstFoundFolders.push_back(strPath);
        }
    }
    // Duplicates are expected: with two application folders, a pattern without %APPPATH% such as
    // "%PERSONAL%\ICQ LITE" is found twice, and the ICQ profile lists its Plugins folder twice.
    SortUnique(lstFoundKeys);
    SortUnique(lstFoundFolders);
    return !lstFoundKeys.empty() || !lstFoundFolders.empty();
}

void CAppProfileResolver::ApplyTo(CBackupSource& source) const
{
    CPathSelection(source).Apply(lstFoundFolders);
    // A key that the tree refuses (already covered) is left out without a word.
    for (const std::string& strKey : lstFoundKeys)
        source.AddRoot(strKey, true);
}

void CAppProfileMap::Add(int nId, const CAppProfile& profile)
{
    m_profiles.insert(std::make_pair(nId, profile));
}

const CAppProfile* CAppProfileMap::Find(int nId) const
{
    // std::map does not move its entries, so the returned pointer stays valid through later calls
    // of Add.
    auto it = m_profiles.find(nId);
    return it == m_profiles.end() ? nullptr : &it->second;
}

ErrorID CAppProfileMap::AddToSource(int nId, CBackupSource& source)
{
    const CAppProfile* pProfile = Find(nId);
    if (pProfile == nullptr)
        return ERR_INVALID_ARG;
    CAppProfileResolver resolver(pProfile);
    static CMessageBoxPrompt s_messageBox;
    // The user is asked only after the registry lookup has failed; declining ends the run with the
    // source unchanged.
    if (!resolver.ResolveAppFolders() && !resolver.OfferToLocate(m_pPrompt ? *m_pPrompt : s_messageBox, m_hOwner))
        return ERR_NOT_OPEN;
    if (!resolver.ResolveItems())
        return ERR_NOT_OPEN;
    resolver.ApplyTo(source);
    return ERR_OK;
}

void BuildSpecialSources(CAppProfileMap& map)
{
    map.Add(SPECIAL_SOURCE_ICQ,
            MakeProfile("ICQ Data", {"icq.exe", "ICQLite.exe"},
                        {"%APPPATH%\\PLUGIN", "%APPPATH%\\SKIN", "%APPPATH%\\PLUGINSPREFS", "%APPPATH%\\LITEDATAFILES",
                         "%APPPATH%\\2003a", "%APPPATH%\\2003b", "%APPPATH%\\Contact List", "%APPPATH%\\CL",
                         "%APPPATH%\\UIN", "%APPPATH%\\Sounds", "%APPPATH%\\Received Files", "%APPPATH%\\Plugins",
                         "%APPPATH%\\DataFiles", "%APPPATH%\\ICQFiles", "%APPPATH%\\Plugins",
                         "%APPDATA%\\ICQLite\\HistoryDB", "%PERSONAL%\\ICQ LITE"},
                        {"HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabilis\\ICQ"}));
    map.Add(SPECIAL_SOURCE_OUTLOOK,
            MakeProfile("Microsoft Outlook Data", {},
                        {"%LOCALDATA%\\Microsoft\\Outlook", "%APPDATA%\\Microsoft\\Outlook", "%APPDATA%\\Microsoft\\Proof",
                         "%APPDATA%\\Microsoft\\Signatures", "%APPDATA%\\Microsoft\\Stationery",
                         "%APPDATA%\\Microsoft\\Templates"},
                        {}));
    // The identity's folder name is known only at run time, so this pattern is put together here
    // instead of being passed to MakeProfile as a literal.
    CAppProfile outlookExpress = MakeProfile("Microsoft Outlook Express Data", {}, {}, {});
    outlookExpress.lstFolders.push_back("%LOCALDATA%\\Identities\\" + GetOutlookExpressIdentity() +
                                        "\\Microsoft\\Outlook Express");
    map.Add(SPECIAL_SOURCE_OUTLOOK_EXPRESS, outlookExpress);
}

CAppProfileMap& GetSpecialSources()
{
    // The GUI thread alone asks, so building on first use needs no lock.
    static CAppProfileMap s_map;
    static bool s_bBuilt = false;
    if (!s_bBuilt)
    {
        // The flag is set after the build, so an exception on the way leaves it clear and the next
        // call builds again; Add then skips the profiles already held.
        BuildSpecialSources(s_map);
        s_bBuilt = true;
    }
    return s_map;
}

ErrorID AddIcqData(CBackupSource& source)
{
    return GetSpecialSources().AddToSource(SPECIAL_SOURCE_ICQ, source);
}

ErrorID AddOutlookData(CBackupSource& source)
{
    return GetSpecialSources().AddToSource(SPECIAL_SOURCE_OUTLOOK, source);
}

ErrorID AddOutlookExpressData(CBackupSource& source)
{
    return GetSpecialSources().AddToSource(SPECIAL_SOURCE_OUTLOOK_EXPRESS, source);
}
