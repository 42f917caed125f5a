/*
 * Runs the special-source profiles against real folders and registry keys, with the user's side of
 * the dialogue scripted. The fixture builds the profile map, gives it a prompt and replaces the
 * folder browser; a test then lays out folders and keys, calls AddToSource and examines the roots
 * and inclusion marks left in the CBackupSource. Because the registry and the application data
 * folders are shared with the machine, tests delete the keys they wrote before their fatal
 * assertions on the outcome, and CMadeFolders removes only what it created. The last two tests
 * need no fixture and check the splitting of registry paths and the expansion of macros.
 */
#include "model/AppProfiles.h"

#include "model/FolderBrowser.h"
#include "model/RegistryValue.h"

#include "tests/support/TempFolder.h"

#include <shlobj.h>

#include <gtest/gtest.h>

namespace {

// Gives the same answer to every question and keeps the questions in order, so a test can also
// prove that none was asked. The answer is no until a test changes it.
class CScriptedPrompt : public IYesNoPrompt
{
public:
    bool AskYesNo(HWND, const std::string& strQuestion) override
    {
        lstQuestions.push_back(strQuestion);
        return bAnswer;
    }
    bool bAnswer = false;
    std::list<std::string> lstQuestions;
};

class CScriptedBrowser : public IFolderBrowserShell
{
public:
    // The start folder and the folder test are ignored. An empty strAnswer plays a cancelled
    // browser: the result is false and strChosen is left empty.
    bool Browse(HWND, const std::string& strTitle, const std::string&, IFolderTest*, std::string& strChosen) override
    {
        strSeenTitle = strTitle;
        strChosen = strAnswer;
        return !strAnswer.empty();
    }
    std::string strAnswer;
    std::string strSeenTitle;
};

// The folder browser remembers its choice in the application's key: keep the user's value.
class SpecialSourcesTest : public ::testing::Test
{
protected:
    // The stored path is read before any test can browse, since a successful choice overwrites it.
    SpecialSourcesTest() : m_strLastPath(CRegistryValue(GetLastPathValue()).GetString())
    {
        SetFolderBrowserShell(&m_browser);
        BuildSpecialSources(m_map);
        m_map.SetPrompt(&m_prompt);
    }
    ~SpecialSourcesTest() override
    {
        // The shell holds a pointer to m_browser, so it is taken back here, while that member
        // still exists.
        SetFolderBrowserShell(nullptr);
        CRegistryValue(GetLastPathValue()).SetString(m_strLastPath);
    }

    static std::string SpecialFolder(int nFolder)
    {
        char szPath[MAX_PATH] = "";
        ::SHGetSpecialFolderPathA(nullptr, szPath, nFolder, TRUE);
        // The shell returns the folder without a closing backslash; adding one lets callers append
        // a name directly. TRUE in the call above creates the folder if it is missing.
        return std::string(szPath) + "\\";
    }

    static std::string RootPaths(const CBackupSource& source)
    {
        std::string s;
        for (const SourceInfo& root : source.m_lstRoots)
            s += root.strLocalPath + "|";
        return s;
    }

    std::string m_strLastPath;
    CScriptedPrompt m_prompt;
    CScriptedBrowser m_browser;
    CAppProfileMap m_map;
};

// Folders made for a test and removed afterwards, deepest first.
class CMadeFolders
{
public:
    ~CMadeFolders()
    {
        // RemoveDirectoryA takes only empty folders, so a child, made after its parent, has to go
        // before it.
        for (auto it = m_lst.rbegin(); it != m_lst.rend(); ++it)
            ::RemoveDirectoryA(it->c_str());
    }
    void Make(const std::string& strPath)
    {
        // Fails for a folder that already exists, which is therefore not recorded and survives the
        // test. Only the last level is created, so callers make parents first.
        if (::CreateDirectoryA(strPath.c_str(), nullptr))
            m_lst.push_back(strPath);
    }

private:
    std::list<std::string> m_lst;
};

} // namespace

TEST_F(SpecialSourcesTest, UnknownIdIsAnInvalidArgument)
{
    CBackupSource source;
    EXPECT_EQ(ERR_INVALID_ARG, m_map.AddToSource(7, source));
    EXPECT_TRUE(m_prompt.lstQuestions.empty());
}

TEST_F(SpecialSourcesTest, UnregisteredApplicationAsksAndNoChangesNothing)
{
    CBackupSource source;
    EXPECT_EQ(ERR_NOT_OPEN, m_map.AddToSource(SPECIAL_SOURCE_ICQ, source));
    ASSERT_EQ(1u, m_prompt.lstQuestions.size());
    EXPECT_EQ("Vaultkeep could not find path to ICQ Data. Would you like to locate it manually?",
              m_prompt.lstQuestions.front());
    EXPECT_TRUE(source.IsEmpty());
    // A refusal must leave neither roots nor marks behind; the same source is used again below.
    EXPECT_TRUE(source.m_mapMarks.empty());

    // Yes, then a cancelled browser, fails the same way.
    m_prompt.bAnswer = true;
    EXPECT_EQ(ERR_NOT_OPEN, m_map.AddToSource(SPECIAL_SOURCE_ICQ, source));
    EXPECT_EQ("ICQ Data", m_browser.strSeenTitle);
    EXPECT_TRUE(source.IsEmpty());
}

TEST_F(SpecialSourcesTest, LocatedApplicationFolderAndBothKeys)
{
    CTestTempFolder app("icq");
    // Declared after app, so destroyed before it: the subfolders are gone when the temporary
    // folder is removed.
    CMadeFolders made;
    made.Make(app / "PLUGIN");
    made.Make(app / "Plugins");   // listed twice in the profile, found once
    made.Make(app / "DataFiles");
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Software\\Mirabilis\\ICQ", "vktest", "1"));
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mirabilis\\ICQ", "vktest", "1"));

    m_prompt.bAnswer = true;
    // Path() ends in a backslash, which is cut off to give the form a folder browser returns:
    // "C:\T\icq\" becomes "C:\T\icq".
    m_browser.strAnswer = app.Path().substr(0, app.Path().size() - 1);
    CBackupSource source;
    const ErrorID nResult = m_map.AddToSource(SPECIAL_SOURCE_ICQ, source);
    // Deleted before the result is asserted, because a failed ASSERT leaves the test at once and
    // the keys would stay.
    RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\Mirabilis");
    RegDeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mirabilis");
    ASSERT_EQ(ERR_OK, nResult);

    // The three folders share the application folder: it becomes an excluded root with the
    // three included. The two keys share one exported file name, so only the first is a root.
    const std::string strApp = LowerPath(app.Path());
    // One folder root and one registry root.
    EXPECT_EQ(2u, source.m_lstRoots.size()) << RootPaths(source);
    EXPECT_TRUE(source.IsIncluded(strApp + "plugin\\x"));
    EXPECT_TRUE(source.IsIncluded(strApp + "plugins\\x"));
    EXPECT_TRUE(source.IsIncluded(strApp + "datafiles\\x"));
    EXPECT_FALSE(source.IsIncluded(strApp + "other\\x"));
    int nRegistryRoots = 0;
    for (const SourceInfo& root : source.m_lstRoots)
        if (root.nType == SourceInfo::Registry)
        {
            ++nRegistryRoots;
            EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ", root.strPath);
        }
    EXPECT_EQ(1, nRegistryRoots);
    EXPECT_EQ(app.Path().substr(0, app.Path().size() - 1), CRegistryValue(GetLastPathValue()).GetString());
}

TEST_F(SpecialSourcesTest, RegisteredProgramGivesTheApplicationFolder)
{
    CTestTempFolder app("registered");
    CMadeFolders made;
    made.Make(app / "Data");
    // The process id keeps the name apart from registered programs and from a parallel run:
    // process 1234 registers vktest_1234.exe.
    const std::string strExe = "vktest_" + std::to_string(::GetCurrentProcessId()) + ".exe";
    const std::string strKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + strExe;
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, strKey.c_str(), "Path", app.Path().c_str()));
    CAppProfile profile;
    profile.strName = "Test Data";
    // The first name has no App Paths entry, so the lookup has to go on to the second.
    profile.lstExecutables = {"missing_" + strExe, strExe};
    profile.lstFolders = {"%APPPATH%\\Data", "%APPPATH%\\Absent"};
    m_map.Add(10, profile);
    CBackupSource source;
    const ErrorID nResult = m_map.AddToSource(10, source);
    RegDeleteKeyTree(HKEY_LOCAL_MACHINE, strKey.c_str());
    EXPECT_EQ(ERR_OK, nResult);
    EXPECT_TRUE(m_prompt.lstQuestions.empty());
    ASSERT_EQ(1u, source.m_lstRoots.size());
    // A single folder found is its own root; the parent becomes the root only when several share
    // it, as in the Outlook test.
    EXPECT_EQ(LowerPath(app / "Data\\"), source.m_lstRoots.front().strLocalPath);
}

TEST_F(SpecialSourcesTest, OutlookFoldersShareTheirParentAsRoot)
{
    const std::string strMicrosoft = SpecialFolder(CSIDL_APPDATA) + "Microsoft\\";
    CMadeFolders made;
    // Where these folders exist already, Make leaves them unrecorded and they are kept.
    made.Make(strMicrosoft);
    made.Make(strMicrosoft + "Outlook");
    made.Make(strMicrosoft + "Signatures");
    CBackupSource source;
    ASSERT_EQ(ERR_OK, m_map.AddToSource(SPECIAL_SOURCE_OUTLOOK, source));
    EXPECT_TRUE(m_prompt.lstQuestions.empty());
    ASSERT_EQ(1u, source.m_lstRoots.size()) << RootPaths(source);
    EXPECT_EQ(LowerPath(strMicrosoft), source.m_lstRoots.front().strLocalPath);
    EXPECT_FALSE(source.IsIncluded(LowerPath(strMicrosoft) + "windows\\x"));
    EXPECT_TRUE(source.IsIncluded(LowerPath(strMicrosoft) + "outlook\\x"));
    EXPECT_TRUE(source.IsIncluded(LowerPath(strMicrosoft) + "signatures\\x"));
}

TEST_F(SpecialSourcesTest, OutlookExpressNeedsAnIdentity)
{
    CBackupSource source;
    // Without a 38-character identity value nothing is found.
    EXPECT_EQ("", GetOutlookExpressIdentity());
    EXPECT_EQ(ERR_NOT_OPEN, m_map.AddToSource(SPECIAL_SOURCE_OUTLOOK_EXPRESS, source));
    EXPECT_TRUE(source.IsEmpty());

    const std::string strIdentity = "{12345678-1234-1234-1234-123456789ABC}";
    // Five characters are no identity, so this value must be passed over in favour of "Last User
    // ID", whose 36-character GUID and two braces make 38.
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Identities", "Default User ID", "short"));
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Identities", "Last User ID", strIdentity.c_str()));
    EXPECT_EQ(strIdentity, GetOutlookExpressIdentity());
    const std::string strStore = SpecialFolder(CSIDL_LOCAL_APPDATA) + "Identities\\" + strIdentity + "\\Microsoft\\Outlook Express";
    CMadeFolders made;
    made.Make(SpecialFolder(CSIDL_LOCAL_APPDATA) + "Identities");
    made.Make(SpecialFolder(CSIDL_LOCAL_APPDATA) + "Identities\\" + strIdentity);
    made.Make(SpecialFolder(CSIDL_LOCAL_APPDATA) + "Identities\\" + strIdentity + "\\Microsoft");
    made.Make(strStore);
    // The fixture's map was built before the identity was written, so a new one is built now that
    // the value is there.
    CAppProfileMap map;
    BuildSpecialSources(map);
    const ErrorID nResult = map.AddToSource(SPECIAL_SOURCE_OUTLOOK_EXPRESS, source);
    RegDeleteKeyTree(HKEY_CURRENT_USER, "Identities");
    EXPECT_EQ(ERR_OK, nResult);
    ASSERT_EQ(1u, source.m_lstRoots.size());
    EXPECT_EQ(LowerPath(strStore + "\\"), source.m_lstRoots.front().strLocalPath);
}

TEST(SpecialSourceText, RegistryPathsSplitAtTheirRoot)
{
    struct Case
    {
        const char* pszPath;
        bool bResult;
        HKEY hRoot;
        const char* pszRest;
    };
    // Root names match only in full and in upper case. A root with or without its backslash leaves
    // an empty rest, and a refused path must leave a null root.
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ", true, HKEY_CURRENT_USER, "Software\\Mirabilis\\ICQ"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE", true, HKEY_LOCAL_MACHINE, "SOFTWARE"},
        {"HKEY_CLASSES_ROOT", true, HKEY_CLASSES_ROOT, ""},
        {"HKEY_USERS\\", true, HKEY_USERS, ""},
        {"HKEY_CURRENT_CONFIG\\x", true, HKEY_CURRENT_CONFIG, "x"},
        {"hkey_current_user\\Software", false, nullptr, ""},
        {"HKLM\\Software", false, nullptr, ""},
        {"", false, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        HKEY hRoot = nullptr;
        std::string strRest;
        EXPECT_EQ(c.bResult, SplitRegistryPath(c.pszPath, hRoot, strRest)) << c.pszPath;
        EXPECT_EQ(c.hRoot, hRoot) << c.pszPath;
        EXPECT_EQ(c.pszRest, strRest) << c.pszPath;
    }
}

TEST(SpecialSourceText, ReplaceAllAndMacrosDoNotLoop)
{
    std::string s = "a%X%b%X%";
    // The replacement contains the searched text twice. The search has to resume after the
    // inserted text, or it would find its own output for ever; the count is 2, one for each
    // original match.
    EXPECT_EQ(2, ReplaceAll(s, "%X%", "%X%%X%"));
    EXPECT_EQ("a%X%%X%b%X%%X%", s);
    // An empty search text would match at every position, so it counts as no match.
    EXPECT_EQ(0, ReplaceAll(s, "", "y"));
    EXPECT_EQ(0, ReplaceAll(s, "zz", "y"));

    EXPECT_EQ("C:\\Program Files\\ICQ\\PLUGIN", ExpandFolderPattern("%APPPATH%\\PLUGIN", "C:\\Program Files\\ICQ"));
    // A closing backslash on the application folder must not be doubled.
    EXPECT_EQ("C:\\Program Files\\ICQ\\PLUGIN", ExpandFolderPattern("%APPPATH%\\PLUGIN", "C:\\Program Files\\ICQ\\"));
    // A folder whose name holds the macro's own text is not expanded again.
    EXPECT_EQ("C:\\%APPPATH%\\x", ExpandFolderPattern("%APPPATH%\\x", "C:\\%APPPATH%"));
    EXPECT_EQ("no macro", ExpandFolderPattern("no macro", "C:\\App"));
    char szAppData[MAX_PATH] = "";
    ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, szAppData, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(szAppData) + "\\Microsoft\\Proof", ExpandFolderPattern("%APPDATA%\\Microsoft\\Proof", ""));
}
