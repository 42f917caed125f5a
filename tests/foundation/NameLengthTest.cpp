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

// A temporary name made of a user's long name and a suffix or prefix of its own still fits in a
// name: the middle goes, the folder and the end with the extensions stay, and two names that
// differ only in the part that went stay apart.
TEST(NameLength, ALongLastNameIsCutInItsMiddleToFit)
{
    const std::string strLong(246, 'n');
    const std::string strOther = std::string(120, 'n') + "x" + std::string(125, 'n');
    const struct
    {
        const char* pszName;
        std::string strPath;
        std::string strFolder;
        std::string strEnd;
    } cases[] = {
        {"local partial", "C:\\restore\\data\\" + strLong + ".txt.vkpart", "C:\\restore\\data\\", ".txt.vkpart"},
        {"remote partial", "/store/data/" + strLong + ".txt.enc.vkpart", "/store/data/", ".txt.enc.vkpart"},
        {"temporary copy", "C:\\temp\\123456-" + strLong + ".zip.enc", "C:\\temp\\123456-nnn", ".zip.enc"},
        {"no folder", strLong + ".zip.enc.vkpart", "nnn", ".zip.enc.vkpart"},
    };
    for (const auto& c : cases)
    {
        const std::string strFit = FitLastName(c.strPath);
        const size_t nNameStart = strFit.find_last_of("\\/") + 1;
        EXPECT_EQ(255u, strFit.size() - nNameStart) << c.pszName;
        EXPECT_EQ(0u, strFit.find(c.strFolder)) << c.pszName << ": " << strFit;
        EXPECT_EQ(strFit.size() - c.strEnd.size(), strFit.rfind(c.strEnd)) << c.pszName << ": " << strFit;
    }
    EXPECT_NE(FitLastName("C:\\" + strLong + ".txt.vkpart"), FitLastName("C:\\" + strOther + ".txt.vkpart"));
    for (const std::string& strFits : {std::string("C:\\a\\b.txt"), "C:\\a\\" + std::string(255, 'n'), std::string()})
        EXPECT_EQ(strFits, FitLastName(strFits));
}
