/*
 * Runs CRegistryValue, CRegistryValueList and the key helpers against the real registry under
 * HKEY_CURRENT_USER. The first two tests only build key paths and touch no key. The others use a
 * fixture that names a scratch key, hands out values below it and deletes the whole tree when the
 * test ends. SetRaw and KeyExists go straight to the Windows API, so stored data and existing keys
 * can be set up and checked without the classes under test.
 */
#include "model/RegistryValue.h"
#include "model/RegistryValueList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A scratch key of this test program and process, deleted with everything under it.
class RegistryValueTest : public ::testing::Test
{
protected:
    // The process id in the name keeps two runs at the same time from sharing, and deleting, one
    // key.
    RegistryValueTest()
        : m_strKey("Software\\VaultkeepTest\\RegistryValueTest_" + std::to_string(::GetCurrentProcessId()))
    {
    }
    // Runs after a failed assertion too. The result is ignored because a test need not have
    // created the key.
    ~RegistryValueTest() override { RegDeleteKeyTree(HKEY_CURRENT_USER, m_strKey.c_str()); }

    // Only builds the address: Value("sort", "Settings") means the value "sort" in
    // m_strKey\Settings. An empty strSubKey stands for the scratch key itself.
    CRegistryValue Value(const char* pszName, const std::string& strSubKey = "") const
    {
        std::string strKey = strSubKey.empty() ? m_strKey : m_strKey + "\\" + strSubKey;
        return CRegistryValue(RegValueInfo(HKEY_CURRENT_USER, strKey.c_str(), pszName));
    }

    // Opens the key for reading and does not create it, so the check leaves the registry as it
    // was. An open that fails for another reason also counts as a missing key.
    bool KeyExists(const std::string& strKey) const
    {
        HKEY hKey;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(hKey);
        return true;
    }

    // Stores bytes of a chosen type and length, which the typed setters cannot do. dwSize counts
    // bytes, including the terminating zero if there is to be one. A failed ASSERT here leaves
    // only this method, and the calling test goes on.
    void SetRaw(const char* pszName, DWORD dwType, const void* pData, DWORD dwSize) const
    {
        HKEY hKey;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, m_strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &hKey, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(hKey, pszName, 0, dwType, (const BYTE*)pData, dwSize));
        ::RegCloseKey(hKey);
    }

    std::string m_strKey;
};
}

TEST(RegValueInfo, ApplicationValuesLieUnderTheMakerAndProduct)
{
    struct KeyCase { const char* pszSection; const char* pszKey; };
    // Slashes, backslashes and blanks at both ends of the section are trimmed, while inner
    // backslashes remain as levels. An empty section adds no trailing backslash.
    const KeyCase cases[] = {
        {"Settings", "SOFTWARE\\Halvorix\\Vaultkeep\\Settings"},
        {"/Settings\\", "SOFTWARE\\Halvorix\\Vaultkeep\\Settings"},
        {" Settings\\Main\\List ", "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\Main\\List"},
        {"", "SOFTWARE\\Halvorix\\Vaultkeep"},
    };
    for (const KeyCase& c : cases)
    {
        RegValueInfo info = GetAppRegValue(c.pszSection, "pwd");
        EXPECT_EQ(HKEY_CURRENT_USER, info.hRoot);
        EXPECT_EQ(c.pszKey, info.strKey) << c.pszSection;
        EXPECT_EQ("pwd", info.strValueName);
    }
    // Maker, product and section are trimmed one by one before they are joined with single
    // backslashes.
    EXPECT_EQ("SOFTWARE\\Maker\\Product\\Sec",
              RegValueInfo(HKEY_CURRENT_USER, " \\Maker/", "/Product ", "Sec", nullptr).strKey);
}

TEST(RegValueInfo, InitTrimsTheKeyPath)
{
    // Trimming works on the ends only and does not convert: " /Software/A/ " keeps its inner
    // forward slash. A path made only of backslashes and blanks becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"\\Software\\A\\", "Software\\A"},
        {" /Software/A/ ", "Software/A"},
        {"Software\\A", "Software\\A"},
        {"\\\\ ", ""},
    };
    for (const auto& c : cases)
    {
        RegValueInfo info;
        // A null value name is stored as an empty string.
        info.Init(HKEY_LOCAL_MACHINE, c.first, nullptr);
        EXPECT_EQ(c.second, info.strKey) << c.first;
        EXPECT_EQ(HKEY_LOCAL_MACHINE, info.hRoot);
        EXPECT_EQ("", info.strValueName);
    }
}

TEST_F(RegistryValueTest, WritesCreateTheKeyAndReadBack)
{
    // The Settings key does not exist yet, so the first SetString has to create it.
    CRegistryValue text = Value("LastPath", "Settings");
    EXPECT_TRUE(text.SetString("C:\\Backup"));
    EXPECT_EQ("C:\\Backup", text.GetString());
    std::string strConverted = text;
    EXPECT_EQ("C:\\Backup", strConverted);

    CRegistryValue number = Value("PassiveMode", "Settings");
    EXPECT_TRUE(number.SetDword(0));
    // Starting from 7 tells a stored 0 that was read from a variable that was left untouched.
    DWORD dwValue = 7;
    EXPECT_TRUE(number.GetDword(dwValue));
    EXPECT_EQ(0u, dwValue);
    // Assignment writes the value and conversion reads it, so these lines do the same work as
    // SetDword and GetDword.
    number = (DWORD)42;
    EXPECT_EQ(42u, (DWORD)number);
    text = std::string("D:\\");
    EXPECT_EQ("D:\\", text.GetString());
    text = "";
    EXPECT_EQ("", text.GetString());
}

TEST_F(RegistryValueTest, MissingValuesReadAsTheirDefaults)
{
    CRegistryValue missing = Value("missing", "nowhere");
    // Without an argument GetDword can report failure only by 0xFFFFFFFF, which a stored value may
    // equal. The form with an argument tells the two apart by its result.
    EXPECT_EQ(0xFFFFFFFFu, missing.GetDword());
    DWORD dwValue = 7;
    // On failure GetDword leaves the variable alone, while ReadDword below puts its default there
    // and still returns false.
    EXPECT_FALSE(missing.GetDword(dwValue));
    EXPECT_EQ(7u, dwValue);
    EXPECT_FALSE(missing.ReadDword(dwValue, 1));
    EXPECT_EQ(1u, dwValue);
    EXPECT_EQ("", missing.GetString());
    std::string strText = "before";
    EXPECT_TRUE(missing.ReadString(strText, "default"));
    EXPECT_EQ("", strText);
    std::string strRaw = "before";
    // The plain function reports the missing value and keeps the caller's text.
    EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, (m_strKey + "\\nowhere").c_str(), "missing", strRaw));
    EXPECT_EQ("before", strRaw);
    // Reading creates nothing.
    EXPECT_FALSE(KeyExists(m_strKey + "\\nowhere"));
}

TEST_F(RegistryValueTest, ValuesOfAnotherTypeDoNotRead)
{
    DWORD dwNumber = 5;
    SetRaw("number", REG_DWORD, &dwNumber, sizeof(dwNumber));
    // The sizes include the terminating zero: 3 + 1 for "abc", 6 + 1 for "%TEMP%".
    SetRaw("text", REG_SZ, "abc", 4);
    SetRaw("expand", REG_EXPAND_SZ, "%TEMP%", 7);

    // A value of another type counts as unreadable and is not converted, so a number gives no
    // text. REG_EXPAND_SZ is refused as well and is not expanded.
    EXPECT_EQ("", Value("number").GetString());
    EXPECT_EQ(0xFFFFFFFFu, Value("text").GetDword());
    EXPECT_EQ("", Value("expand").GetString());
    DWORD dwValue = 0;
    EXPECT_TRUE(Value("number").ReadDword(dwValue, 1));
    EXPECT_EQ(5u, dwValue);
}

TEST_F(RegistryValueTest, LongTextIsReadWholeAndStopsAtItsZero)
{
    std::string strLong(5000, 'p');
    strLong[4999] = 'z';
    EXPECT_TRUE(Value("long").SetString(strLong));
    EXPECT_EQ(strLong, Value("long").GetString());

    // Stored without its terminating zero, or with bytes after an inner zero.
    SetRaw("unterminated", REG_SZ, "abc", 3);
    // The three stored bytes hold no zero, so the end of the text must come from the stored size.
    EXPECT_EQ("abc", Value("unterminated").GetString());
    // Six bytes are stored: a, b, zero, c, d, zero. The text ends at the first zero, after two
    // characters.
    SetRaw("inner", REG_SZ, "ab\0cd", 6);
    EXPECT_EQ("ab", Value("inner").GetString());
}

TEST_F(RegistryValueTest, EmptyNameAddressesTheDefaultValue)
{
    EXPECT_TRUE(Value("").SetString("default text"));
    char szData[64] = {};
    LONG nSize = sizeof(szData);
    // RegQueryValueA reads the default value of a key, which confirms where the text went without
    // using the class. nSize must hold the buffer size on entry.
    ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CURRENT_USER, m_strKey.c_str(), szData, &nSize));
    EXPECT_STREQ("default text", szData);
    EXPECT_EQ("default text", Value(nullptr).GetString());
}

TEST_F(RegistryValueTest, FailedWritesAreReportedExceptByTheAlwaysTrueWriters)
{
    // A key name component over 255 characters cannot be created.
    CRegistryValue impossible = Value("v", std::string(300, 'k'));
    EXPECT_FALSE(impossible.SetString("x"));
    EXPECT_FALSE(impossible.SetDword(1));
    // WriteString and WriteDword return true whatever happens. Code that has to know whether the
    // value was stored must call SetString or SetDword.
    EXPECT_TRUE(impossible.WriteString("x"));
    EXPECT_TRUE(impossible.WriteDword(1));
    EXPECT_EQ("", impossible.GetString());
}

TEST_F(RegistryValueTest, DeleteKeyTreeRemovesSubKeysAndValues)
{
    ASSERT_TRUE(Value("sort", "Settings\\Main\\List").SetDword(1));
    ASSERT_TRUE(Value("0_order", "Settings\\Main\\List\\Deeper").SetDword(2));
    ASSERT_TRUE(Value("wp.left", "Settings\\Main").SetDword(3));
    ASSERT_TRUE(Value("pwd", "Settings").SetString("x"));

    // Takes List and Deeper below it, but leaves the parent key Main with its value wp.left.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyTree(HKEY_CURRENT_USER, (m_strKey + "\\Settings\\Main\\List").c_str()));
    EXPECT_FALSE(KeyExists(m_strKey + "\\Settings\\Main\\List"));
    EXPECT_EQ(3u, Value("wp.left", "Settings\\Main").GetDword());
    // The columns are written again afterwards.
    EXPECT_TRUE(Value("sort", "Settings\\Main\\List").SetDword(1));

    // DeleteKey removes the key that the value lies in with everything under it, not just the one
    // value.
    EXPECT_EQ(ERROR_SUCCESS, Value("", "Settings").DeleteKey());
    EXPECT_FALSE(KeyExists(m_strKey + "\\Settings"));
    // Deleting a key that is already gone is reported as an error.
    EXPECT_NE(ERROR_SUCCESS, RegDeleteKeyTree(HKEY_CURRENT_USER, (m_strKey + "\\Settings").c_str()));
}

TEST_F(RegistryValueTest, ListHoldsTheValuesByLowerCasedName)
{
    // The list covers the values of a whole key, so the value name given here plays no part. Load
    // returns their number, or -1 when the key does not exist.
    CRegistryValueList list(RegValueInfo(HKEY_CURRENT_USER, m_strKey.c_str(), "ignored"));
    EXPECT_FALSE(list.KeyExists());
    EXPECT_EQ(-1, list.Load());

    ASSERT_TRUE(Value("Beta").SetString("b"));
    ASSERT_TRUE(Value("alpha").SetDword(1));
    ASSERT_TRUE(Value("Gamma").SetString("g"));
    EXPECT_TRUE(list.KeyExists());
    EXPECT_EQ(3, list.Load());

    std::vector<std::string> keys, names;
    for (const auto& entry : list)
    {
        keys.push_back(entry.first);
        names.push_back(entry.second.strValueName);
    }
    // Entries are sorted by lower-cased name; by their stored spelling "Beta" and "Gamma" would
    // come before "alpha". Lookups must therefore use lower case, while strValueName keeps the
    // spelling from the registry.
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), keys);
    EXPECT_EQ((std::vector<std::string>{"alpha", "Beta", "Gamma"}), names);
    EXPECT_EQ((DWORD)REG_DWORD, list.GetValues().at("alpha").dwType);
    EXPECT_EQ((DWORD)REG_SZ, list.GetValues().at("beta").dwType);
    EXPECT_EQ("b", list.GetValues().at("beta").GetString());

    // Loading again starts afresh.
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, m_strKey.c_str(), "Gamma");
    EXPECT_EQ(2, list.Load());
    EXPECT_EQ(0u, list.GetValues().count("gamma"));

    // The new value takes its key from the list, and its name keeps the spelling given.
    CRegistryValue made = list.MakeValue("New", REG_SZ);
    EXPECT_EQ(m_strKey, made.strKey);
    EXPECT_EQ("New", made.strValueName);
    EXPECT_EQ((DWORD)REG_SZ, made.dwType);

    EXPECT_EQ(ERROR_SUCCESS, list.DeleteKey());
    EXPECT_FALSE(list.KeyExists());
}
