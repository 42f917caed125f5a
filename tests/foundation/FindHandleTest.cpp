/*
 * Walks folder listings by wildcard and compares the names found with the expected set. FindFirst
 * delivers the first entry, FindNext the following ones, and false ends the loop.
 */
#include "foundation/FindHandle.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(FindHandle, ListsEveryEntryOnceAndFailsForNoMatch)
{
    CTestTempFolder folder("FindHandle");
    for (const char* pszName : {"a.txt", "b.txt", "c.dat"})
        CTestTempFolder::WriteFile(folder / pszName, pszName);

    struct
    {
        const char* pszPattern;
        std::set<std::string> expected;
    } cases[] = {{"*.txt", {"a.txt", "b.txt"}}, {"*.dat", {"c.dat"}}, {"c.*", {"c.dat"}}};
    for (const auto& c : cases)
    {
        CFindHandle find;
        WIN32_FIND_DATAA data;
        std::set<std::string> found;
        for (bool bMore = find.FindFirst((folder / c.pszPattern).c_str(), data); bMore; bMore = find.FindNext(data))
            found.insert(data.cFileName);
        EXPECT_EQ(c.expected, found) << c.pszPattern;
        // False from FindNext can mean the end or an error, and only the last error tells which.
        // Nothing between the loop and this check may overwrite it.
        EXPECT_EQ((DWORD)ERROR_NO_MORE_FILES, ::GetLastError()) << c.pszPattern;
    }

    CFindHandle none;
    WIN32_FIND_DATAA data;
    EXPECT_FALSE(none.FindFirst((folder / "*.none").c_str(), data));
    EXPECT_FALSE(none.IsValid());
    // FindNext on a search that never started must fail cleanly rather than use an invalid handle.
    EXPECT_FALSE(none.FindNext(data));
}
