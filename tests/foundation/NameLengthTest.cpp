#include "foundation/NameLength.h"

#include <gtest/gtest.h>

#include <string>

// The drive of the tests' prefix takes names of 255 characters, as NTFS does; a path whose volume
// cannot be asked is measured against the same length.
TEST(NameLength, ANameLongerThanItsVolumeTakesIsTooLong)
{
    const std::string strLongest(255, 'n');
    const struct
    {
        const char* pszName;
        std::string strPath;
        bool bTooLong;
    } cases[] = {
        {"short name on a drive", "C:\\windows\\win.ini", false},
        {"255 characters on a drive", "C:\\windows\\" + strLongest, false},
        {"256 characters on a drive", "C:\\windows\\" + strLongest + "n", true},
        {"256 characters with a closing separator", "C:\\windows\\" + strLongest + "n\\", true},
        {"259 characters deep below a long folder", "C:\\" + strLongest + "\\" + strLongest + ".enc", true},
        {"a too long folder above a short name", "C:\\" + strLongest + "nn\\a.txt", false},
        {"256 characters in a relative path", "folder\\" + strLongest + "n", true},
        {"255 characters in a relative path", "folder\\" + strLongest, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bTooLong, IsNameTooLong(c.strPath)) << c.pszName;
    EXPECT_EQ(255u, GetMaxNameLength("C:\\windows\\"));
}
