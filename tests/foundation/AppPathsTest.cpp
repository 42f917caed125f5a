/*
 * Pins the fixed product names and the per-user paths built from them. The expected base comes
 * from Windows itself, so the checks hold for whichever account runs them.
 */
#include "foundation/AppPaths.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>

TEST(AppPaths, FixedNames)
{
    EXPECT_STREQ("Halvorix", GetCompanyName());
    EXPECT_STREQ("Vaultkeep", GetProductName());
    EXPECT_STREQ("backup.vkd", GetDataFileName());
    EXPECT_STREQ("vke.exe", GetEngineFileName());
    EXPECT_STREQ("vk.exe", GetGuiFileName());
    EXPECT_STREQ("Vaultkeep v2.5", GetProductTitle());
    // The compiler's date form: English month, day, four-digit year.
    ASSERT_EQ(11u, std::strlen(GetBuildDate()));
    EXPECT_NE(nullptr, std::strstr("JanFebMarAprMayJunJulAugSepOctNovDec", std::string(GetBuildDate(), 3).c_str()));
}

TEST(AppPaths, PerUserFoldersLieInTheApplicationDataFolder)
{
    char szAppData[MAX_PATH];
    // TRUE lets Windows create the folder if it is missing.
    ASSERT_TRUE(::SHGetSpecialFolderPathA(nullptr, szAppData, CSIDL_APPDATA, TRUE));
    std::string strBase = std::string(szAppData) + "\\Vaultkeep\\";
    EXPECT_EQ(strBase, GetAppDataFolder());
    EXPECT_EQ(strBase + "Temp\\", GetTempFolder());
    EXPECT_EQ(strBase + "RegFiles\\", GetRegFilesFolder());
    // Folder names end in a backslash, so file names are appended directly.
    EXPECT_EQ(strBase + "backup.vkd", GetDataFilePath());
    EXPECT_EQ(strBase + "backup.log", GetLogFilePath());

    for (const std::string* pFolder : {&GetAppDataFolder(), &GetTempFolder(), &GetRegFilesFolder()})
    {
        DWORD dwAttributes = ::GetFileAttributesA(pFolder->c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, so the directory check below would pass for a
        // missing folder without this one.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, dwAttributes) << *pFolder;
        EXPECT_TRUE(dwAttributes & FILE_ATTRIBUTE_DIRECTORY) << *pFolder;
    }
    // Kept: the same object every time.
    EXPECT_EQ(&GetTempFolder(), &GetTempFolder());
}
