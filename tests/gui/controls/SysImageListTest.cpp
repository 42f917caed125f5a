// The shell's system image lists: attached while a user lives, shared by every user, handed back
// to the shell after the last one; and the names an icon lookup asks the shell about.

#include "gui/controls/SysImageList.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
TEST(SysImageListTest, UsersShareOnePairOfListsThatTheLastOneHandsBack)
{
    EXPECT_EQ(nullptr, g_SystemImageLists[0].GetSafeHandle());
    EXPECT_EQ(nullptr, g_SystemImageLists[1].GetSafeHandle());
    auto pFirst = std::make_unique<CSysImageListRef>();
    const HIMAGELIST hLarge = g_SystemImageLists[0].GetSafeHandle();
    const HIMAGELIST hSmall = g_SystemImageLists[1].GetSafeHandle();
    ASSERT_NE(nullptr, hLarge);
    ASSERT_NE(nullptr, hSmall);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(g_SystemImageLists[1].GetIconSize(cx, cy));
    EXPECT_EQ(16, cx);

    {
        CSysImageListRef second;
        EXPECT_EQ(hLarge, g_SystemImageLists[0].GetSafeHandle());
        EXPECT_EQ(hSmall, g_SystemImageLists[1].GetSafeHandle());
    }
    EXPECT_EQ(hSmall, g_SystemImageLists[1].GetSafeHandle());

    pFirst.reset();
    EXPECT_EQ(nullptr, g_SystemImageLists[0].GetSafeHandle());
    EXPECT_EQ(nullptr, g_SystemImageLists[1].GetSafeHandle());
    // The shell's list still works: the program destroyed nothing of it.
    EXPECT_GT(::ImageList_GetImageCount(hSmall), 0);

    // A later user attaches them again.
    CSysImageListRef later;
    EXPECT_EQ(hSmall, g_SystemImageLists[1].GetSafeHandle());
}

// The program has the shell build the lists on a thread of their own while it starts: the first
// user then gets the very lists the shell hands out, with their stock icons.
TEST(SysImageListTest, ListsPreparedAheadAreTheShellsOwn)
{
    PrepareSystemImageLists();
    PrepareSystemImageLists();   // a second call while the first runs starts nothing more
    CSysImageListRef ref;
    SHFILEINFOA info = {};
    const HIMAGELIST hSmall =
        (HIMAGELIST)::SHGetFileInfoA("a.", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                                     SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
    EXPECT_EQ(hSmall, g_SystemImageLists[1].GetSafeHandle());
    ASSERT_NE(nullptr, g_SystemImageLists[0].GetSafeHandle());
    EXPECT_GT(::ImageList_GetImageCount(g_SystemImageLists[0].GetSafeHandle()), 0);
    EXPECT_GE(CSysImageListRef::GetSystemIconIndex(SYSICON_SMALL | SYSICON_FOLDER, nullptr), 0);
    PrepareSystemImageLists();   // with a user alive: nothing to do
}

TEST(SysImageListTest, LookupNamesFollowTheKindAndTheNameSource)
{
    const struct
    {
        DWORD dwSpec;
        const char* pszName;
        const char* pszExpected;
    } cases[] = {
        {0x00000, "D:\\x", "C:\\Program Files"},
        {0x00001, "D:\\x", "a."},
        {0x00002, nullptr, "a.reg"},
        {0x10001, "report.txt", "report.txt"},
        {0x20000, "C:\\Data\\Sub\\", "C:\\Data\\Sub"},
        {0x20000, "C:\\", "C:\\"},
        {0x20000, "C:", "C:\\"},
        {0x20000, "\\\\server", "\\\\server\\"},
        {0x20000, "\\\\server\\share\\", "\\\\server\\share\\"},
        {0x20000, "\\\\server\\share\\dir\\", "\\\\server\\share\\dir"},
        {0x20001, "C:\\Docs\\report.txt", ".txt"},
        {0x20001, "README", "a."},
        {0x20002, "HKEY_CURRENT_USER\\Software", "a.reg"},
        {0x20005, "x.doc", "a."},
        {0x30000, "C:\\Data", "a."},
        {0x70000, "C:\\Data", "a."},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.pszExpected, CSysImageListRef::GetIconLookupName(test.dwSpec, test.pszName))
            << std::hex << test.dwSpec << " " << (test.pszName ? test.pszName : "(null)");
}

TEST(SysImageListTest, IconsComeFromTheShellWithoutTheFilesExisting)
{
    CSysImageListRef user;
    const int nFolder = CSysImageListRef::GetSystemIconIndex(0x70000, "Q:\\nowhere\\at all");
    EXPECT_GE(nFolder, 0);
    EXPECT_EQ(nFolder, CSysImageListRef::GetSystemIconIndex(0x70000, nullptr));
    const int nText = CSysImageListRef::GetSystemIconIndex(0x50001, "Q:\\nowhere\\report.txt");
    EXPECT_GE(nText, 0);
    EXPECT_EQ(nText, CSysImageListRef::GetSystemIconIndex(0x50001, "other.txt"));
    EXPECT_LT(nText, ::ImageList_GetImageCount(g_SystemImageLists[1]));
    EXPECT_GE(CSysImageListRef::GetSystemIconIndex(0xF0000, nullptr), 0);
}
}
