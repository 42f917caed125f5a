/*
 * Exercises CRegistryKey on the real registry below HKEY_CURRENT_USER. The fixture supplies a path
 * and deletes the tree below it after each test, so that the tests do not see each other's keys.
 * Each test creates the keys it needs and compares the results with the system's own error codes,
 * for reading back, for failed reads, and for enumeration and deletion.
 */
#include "foundation/RegistryKey.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
class RegistryKeyTest : public ::testing::Test
{
protected:
    // The process id keeps two test runs at the same time out of each other's keys. Nothing is
    // created yet; that is left to the tests.
    RegistryKeyTest()
        : m_strPath("Software\\vk_RegistryKeyTest_" + std::to_string(::GetCurrentProcessId()))
    {
    }
    // This also runs after a failed ASSERT, which merely returns from the test body. The result is
    // ignored because a test may have deleted the tree itself.
    ~RegistryKeyTest() override { CRegistryKey::DeleteTree(HKEY_CURRENT_USER, m_strPath.c_str()); }

    std::string m_strPath;
};
}

TEST_F(RegistryKeyTest, CreateTellsNewFromExistingAndValuesReadBack)
{
    CRegistryKey key;
    bool bCreated = false;
    // Neither "a" nor "b" exists yet, so this one call has to make several levels.
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, (m_strPath + "\\a\\b").c_str(), KEY_ALL_ACCESS, &bCreated));
    EXPECT_TRUE(bCreated);
    ASSERT_EQ(ERROR_SUCCESS, key.SetString("text", "hello"));
    ASSERT_EQ(ERROR_SUCCESS, key.SetDword("number", 17));
    ASSERT_EQ(ERROR_SUCCESS, key.SetString(nullptr, "default"));

    CRegistryKey again;
    // bCreated is still true from the first call, so the check below also proves that this call
    // writes it.
    ASSERT_EQ(ERROR_SUCCESS, again.Create(HKEY_CURRENT_USER, (m_strPath + "\\a\\b").c_str(), KEY_READ, &bCreated));
    EXPECT_FALSE(bCreated);
    std::string strText;
    DWORD dwType = 0;
    EXPECT_EQ(ERROR_SUCCESS, again.QueryString("text", strText, &dwType));
    EXPECT_EQ("hello", strText);
    EXPECT_EQ((DWORD)REG_SZ, dwType);
    // The value was written under a null name and is read under an empty one: both mean the
    // default value of the key. It is one of the three values counted below.
    EXPECT_EQ(ERROR_SUCCESS, again.QueryString("", strText));
    EXPECT_EQ("default", strText);
    DWORD dwValue = 0;
    EXPECT_EQ(ERROR_SUCCESS, again.QueryDword("number", dwValue));
    EXPECT_EQ(17u, dwValue);
    DWORD dwCount = 0;
    EXPECT_EQ(ERROR_SUCCESS, again.QueryValueCount(dwCount));
    EXPECT_EQ(3u, dwCount);
}

// A caller may preset a default: a failed read leaves it as it was.
TEST_F(RegistryKeyTest, FailedReadsReturnTheSystemResultAndLeaveOutputsAlone)
{
    CRegistryKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, m_strPath.c_str()));
    ASSERT_EQ(ERROR_SUCCESS, key.SetString("text", "hello"));
    ASSERT_EQ(ERROR_SUCCESS, key.SetDword("number", 5));
    std::string strText = "kept";
    DWORD dwValue = 99;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryString("missing", strText));
    // A value of the wrong type has an error code different from that of a missing one, and the
    // number is not converted to text.
    EXPECT_EQ(ERROR_UNSUPPORTED_TYPE, key.QueryString("number", strText));
    EXPECT_EQ("kept", strText);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.QueryDword("missing", dwValue));
    EXPECT_EQ(ERROR_UNSUPPORTED_TYPE, key.QueryDword("text", dwValue));
    EXPECT_EQ(99u, dwValue);
    std::string strName = "kept";
    // The key has values but no sub-keys, so index 0 is already past the end.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, key.EnumKey(0, strName));
    EXPECT_EQ("kept", strName);

    CRegistryKey missing;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, missing.Open(HKEY_CURRENT_USER, (m_strPath + "\\none").c_str()));
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(RegistryKeyTest, EnumeratesAndDeletesWholeTrees)
{
    CRegistryKey root;
    ASSERT_EQ(ERROR_SUCCESS, root.Create(HKEY_CURRENT_USER, m_strPath.c_str()));
    for (const char* pszSub : {"one\\deep\\deeper", "two", "three"})
    {
        CRegistryKey sub;
        ASSERT_EQ(ERROR_SUCCESS, sub.Create(root, pszSub));
        ASSERT_EQ(ERROR_SUCCESS, sub.SetDword("v", 1));
    }
    ASSERT_EQ(ERROR_SUCCESS, root.SetDword("first", 1));
    ASSERT_EQ(ERROR_SUCCESS, root.SetString("second", "2"));

    // The registry promises no order of enumeration, so the names are compared as sets. Of
    // "one\deep\deeper" only "one" may appear, since just the direct sub-keys are listed.
    std::set<std::string> keys, values;
    std::string strName;
    for (DWORD i = 0; root.EnumKey(i, strName) == ERROR_SUCCESS; ++i)
        keys.insert(strName);
    DWORD dwType = 0;
    for (DWORD i = 0; root.EnumValue(i, strName, dwType) == ERROR_SUCCESS; ++i)
        values.insert(strName + (dwType == REG_DWORD ? ":dword" : ":sz"));
    EXPECT_EQ((std::set<std::string>{"one", "three", "two"}), keys);
    EXPECT_EQ((std::set<std::string>{"first:dword", "second:sz"}), values);

    EXPECT_EQ(ERROR_SUCCESS, root.DeleteValue("first"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, root.DeleteValue("first"));
    EXPECT_EQ(ERROR_SUCCESS, root.DeleteSubKey("two"));
    EXPECT_NE(ERROR_SUCCESS, root.DeleteSubKey("one"));   // it has sub-keys
    // Windows keeps a deleted key alive until its last handle is closed, so the handle goes before
    // the tree does. The object is then used again to show that the key is gone.
    root.Close();
    EXPECT_EQ(ERROR_SUCCESS, CRegistryKey::DeleteTree(HKEY_CURRENT_USER, m_strPath.c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, root.Open(HKEY_CURRENT_USER, m_strPath.c_str()));
}
