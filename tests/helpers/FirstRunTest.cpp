// The first-install page opener: the page opens once per user through the shell's handler of
// web addresses (a recording stand-in here), the flag decides, and the program's strings make
// the address.
#include "helpers/vkfirstrun/FirstInstallPage.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/SavedRegistryValue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const char* const kPage = "http://www.example.com/firstinstall.shtml";
const char* const kProductKey = "SOFTWARE\\Halvorix\\Vaultkeep";

// A scratch folder with a copy of vkfirstrun.exe and a browser stand-in that the shell starts
// for http addresses while the object lives.
class CFirstRunScene
{
public:
    CFirstRunScene()
        : m_folder("firstrun"),
          m_http(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr),
          m_flag(HKEY_CURRENT_USER, kProductKey, "installed")
    {
        ::CopyFileA((GetTestBinFolder() + "vkfirstrun.exe").c_str(), Program().c_str(), FALSE);
        ::CopyFileA((GetTestBinFolder() + "CommandRecorder.exe").c_str(), Browser().c_str(), FALSE);
        m_http.SetText("\"" + Browser() + "\" \"%1\"");
        m_flag.Remove();
    }

    std::string Program() const { return m_folder / "vkfirstrun.exe"; }
    std::string Browser() const { return m_folder / "browser.exe"; }
    const CSavedRegistryValue& Flag() const { return m_flag; }

    DWORD Run() const { return RunProgramToEnd("\"" + Program() + "\""); }
    std::vector<std::string> Opened() const { return ReadRecordedCommands(Browser()); }

    // A run after the flag was removed always opens the page: once its address is recorded, an
    // earlier run that would have opened it has recorded as well. The addresses opened so far.
    std::vector<std::string> RunControl(size_t nOpenedBefore) const
    {
        m_flag.Remove();
        EXPECT_EQ(0u, Run());
        EXPECT_TRUE(WaitForRecordedCommands(Browser(), nOpenedBefore + 1));
        return Opened();
    }

    // Replaces the program's string block of ids 0-15 in every language it has; an id not given
    // is left empty, which is how a string table says that the string does not exist.
    bool SetProgramStrings(const std::map<UINT, const char*>& strings) const
    {
        std::vector<WORD> languages = ReadStringBlockLanguages();
        if (languages.empty())
            languages.push_back(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
        std::vector<WCHAR> block;
        for (UINT nId = 0; nId < 16; ++nId)
        {
            const auto it = strings.find(nId);
            const std::string strText = it != strings.end() ? it->second : "";
            block.push_back((WCHAR)strText.size());
            block.insert(block.end(), strText.begin(), strText.end());
        }
        HANDLE hUpdate = ::BeginUpdateResourceA(Program().c_str(), FALSE);
        if (!hUpdate)
            return false;
        BOOL bUpdated = TRUE;
        for (WORD nLanguage : languages)
            bUpdated = bUpdated && ::UpdateResourceA(hUpdate, (LPCSTR)RT_STRING, MAKEINTRESOURCEA(1), nLanguage, block.data(),
                                                     (DWORD)(block.size() * sizeof(WCHAR)));
        return ::EndUpdateResourceA(hUpdate, !bUpdated) && bUpdated;
    }

private:
    std::vector<WORD> ReadStringBlockLanguages() const
    {
        std::vector<WORD> languages;
        HMODULE hModule = ::LoadLibraryExA(Program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!hModule)
            return languages;
        ::EnumResourceLanguagesA(hModule, (LPCSTR)RT_STRING, MAKEINTRESOURCEA(1),
                                 [](HMODULE, LPCSTR, LPCSTR, WORD nLanguage, LONG_PTR pList) -> BOOL {
                                     reinterpret_cast<std::vector<WORD>*>(pList)->push_back(nLanguage);
                                     return TRUE;
                                 },
                                 reinterpret_cast<LONG_PTR>(&languages));
        ::FreeLibrary(hModule);
        return languages;
    }

    CTestTempFolder m_folder;
    CSavedRegistryValue m_http;
    CSavedRegistryValue m_flag;
};

DWORD ReadFlag()
{
    DWORD dwValue = 0xDEAD, nSize = sizeof(dwValue);
    if (::RegGetValueA(HKEY_CURRENT_USER, kProductKey, "installed", RRF_RT_REG_DWORD, nullptr, &dwValue, &nSize) != ERROR_SUCCESS)
        return 0xDEAD;
    return dwValue;
}

std::string QuotedPage(const std::string& strAddress)
{
    return "\"" + strAddress + "\"";
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() && strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}
} // namespace

TEST(FirstRunTest, StringsOfAnyLengthLoadWholeAndMissingOnesAreEmpty)
{
    std::string strLong;
    for (int i = 0; i < 140; ++i)
    {
        char szPart[8];
        std::snprintf(szPart, sizeof(szPart), "%04d-", i);
        strLong += szPart;
    }
    const struct
    {
        UINT nId;
        std::string strText;
    } cases[] = {
        { 1, "from=test" },
        { 2, kPage },
        { 5, strLong },                   // three growths of the buffer
        { 6, std::string(254, 'x') },     // fills the first buffer but for its terminator and one more
        { 7, std::string(253, 'y') },
        { 3, "" },                        // missing in an existing block
        { 200, "" },                      // no block at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.strText, FirstRun::LoadResourceString(c.nId)) << c.nId;

    char szBuffer[16] = "stale";
    EXPECT_EQ(0, FirstRun::LoadStringIfPresent(3, szBuffer, sizeof(szBuffer)));
    EXPECT_STREQ("", szBuffer);
    EXPECT_EQ(9, FirstRun::LoadStringIfPresent(1, szBuffer, sizeof(szBuffer)));
    EXPECT_STREQ("from=test", szBuffer);

    // This program carries the optional query text.
    EXPECT_EQ(std::string(kPage) + "?from=test", FirstRun::GetFirstInstallAddress());
}

TEST(FirstRunTest, PageOpensOnFirstRunOnlyAndTheFlagStaysSet)
{
    CFirstRunScene scene;
    ASSERT_EQ(0u, scene.Run());
    ASSERT_TRUE(WaitForRecordedCommands(scene.Browser(), 1));
    EXPECT_TRUE(EndsWith(scene.Opened()[0], QuotedPage(kPage))) << scene.Opened()[0];
    EXPECT_EQ(1u, ReadFlag());

    EXPECT_EQ(0u, scene.Run());
    EXPECT_EQ(1u, ReadFlag());
    EXPECT_EQ(2u, scene.RunControl(1).size());   // the second run opened nothing
}

TEST(FirstRunTest, FlagValuesDecideWhetherThePageOpens)
{
    CFirstRunScene scene;
    const struct
    {
        const char* pszCase;
        bool bDword;
        DWORD dwValue;
        bool bOpens;
    } cases[] = {
        { "missing", false, 0, true },
        { "zero", true, 0, true },
        { "one", true, 1, false },
        { "other than 0 and 1", true, 7, false },
        { "text, unreadable as a number", false, 1, true },
    };
    size_t nOpened = 0;
    for (const auto& c : cases)
    {
        if (c.bDword)
            scene.Flag().SetDword(c.dwValue);
        else if (c.dwValue)
            scene.Flag().SetText("1");
        else
            scene.Flag().Remove();
        EXPECT_EQ(0u, scene.Run()) << c.pszCase;
        EXPECT_EQ(c.bOpens ? 1u : c.dwValue, ReadFlag()) << c.pszCase;
        nOpened += c.bOpens ? 1 : 0;
        EXPECT_EQ(nOpened + 1, scene.RunControl(nOpened).size()) << c.pszCase;
        ++nOpened;
    }
}

TEST(FirstRunTest, ProgramStringsMakeTheAddress)
{
    CFirstRunScene scene;
    // With a query text the address gets "?" and the text.
    ASSERT_TRUE(scene.SetProgramStrings({ { 1, "ref=setup" }, { 2, kPage } }));
    ASSERT_EQ(0u, scene.Run());
    ASSERT_TRUE(WaitForRecordedCommands(scene.Browser(), 1));
    EXPECT_TRUE(EndsWith(scene.Opened()[0], QuotedPage(std::string(kPage) + "?ref=setup"))) << scene.Opened()[0];

    // Without the page string nothing opens, but the flag is set all the same.
    ASSERT_TRUE(scene.SetProgramStrings({}));
    scene.Flag().Remove();
    ASSERT_EQ(0u, scene.Run());
    EXPECT_EQ(1u, ReadFlag());
    ASSERT_TRUE(scene.SetProgramStrings({ { 2, kPage } }));
    const std::vector<std::string> opened = scene.RunControl(1);
    ASSERT_EQ(2u, opened.size());
    EXPECT_TRUE(EndsWith(opened[1], QuotedPage(kPage))) << opened[1];
}
