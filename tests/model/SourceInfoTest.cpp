/*
 * Checks how a SourceInfo is made from a path, a registry key or a directory entry, and how
 * EnumChildren lists the items below it. The fixture lays out a small folder tree on disk for each
 * test, so paths are resolved against real files. An item keeps several forms of its path: strPath
 * as shown to the user, the lower-cased strLocalPath for comparing, and strRelativePath, which is
 * built from the roots of the owning CBackupSource. Tests that need roots, masks or inclusion
 * marks set up a CBackupSource first and list from its roots.
 */
#include "model/BackupSource.h"
#include "model/RegFilePath.h"
#include "model/SourceInfo.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class SourceInfoTest : public ::testing::Test
{
protected:
    // Data holds a.txt and Docs, Docs holds b.txt and the empty folder Sub, and Empty has nothing
    // in it. The expected lists below rest on this layout.
    SourceInfoTest() : tree("SourceInfoTest")
    {
        tree.Folder("Data\\Docs\\Sub");
        tree.Folder("Empty");
        tree.File("Data\\a.txt");
        tree.File("Data\\Docs\\b.txt");
    }

    // The owner is set before Create because Create looks at its roots to work out the relative
    // path. EXPECT is used since ASSERT cannot leave a function that returns a value.
    SourceInfo Make(const std::string& strPath, CBackupSource* pOwner = nullptr)
    {
        SourceInfo item;
        item.pOwner = pOwner;
        EXPECT_EQ(ERR_OK, item.Create(strPath)) << strPath;
        return item;
    }

    static std::string Slashes(std::string strPath)
    {
        for (char& ch : strPath)
            if (ch == '\\')
                ch = '/';
        return strPath;
    }

    CTestTempFolder tree;
};

// Joins the names in list order with ";" after each, so one comparison covers number, order and
// names, and an empty list gives "".
std::string Names(const SourceList& lst)
{
    std::string strNames;
    for (const SourceInfo& item : lst)
        strNames += item.strName + ";";
    return strNames;
}
}

TEST_F(SourceInfoTest, FolderFromPathInAnySpelling)
{
    SourceInfo item = Make(Slashes(tree.Path("Data/Docs")));
    EXPECT_EQ(SourceInfo::Folder, item.nType);
    // A folder path ends with a backslash even if the caller gave none, and forward slashes are
    // turned round. strPath keeps the letter case, strLocalPath does not.
    EXPECT_EQ(tree.Path("Data\\Docs\\"), item.strPath);
    EXPECT_EQ(LowerPath(tree.Path("Data\\Docs\\")), item.strLocalPath);
    EXPECT_EQ("Docs", item.strName);
    EXPECT_EQ("Docs", item.strRelativePath);
    EXPECT_EQ(item.strPath, item.GetSourcePath());
}

TEST_F(SourceInfoTest, FileFromSlashedPathGetsBackslashes)
{
    SourceInfo item = Make(Slashes(tree.Path("Data\\a.txt")));
    EXPECT_EQ(SourceInfo::File, item.nType);
    EXPECT_EQ(tree.Path("Data\\a.txt"), item.strPath);
    EXPECT_EQ(LowerPath(tree.Path("Data\\a.txt")), item.strLocalPath);
    EXPECT_EQ("a.txt", item.strName);
}

TEST_F(SourceInfoTest, DriveRootIsNamedAfterTheDrive)
{
    // A drive root has no last path component to serve as a name, so the name is built from the
    // drive letter.
    SourceInfo item = Make("C:\\");
    EXPECT_EQ("disk_C", item.strName);
    EXPECT_EQ("c:\\", item.strLocalPath);
    EXPECT_EQ("disk_C", item.strRelativePath);
}

TEST_F(SourceInfoTest, MissingPathFailsAndLeavesTheItemAlone)
{
    SourceInfo item = Make(tree.Path("Data"));
    const SourceInfo before = item;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, item.Create(tree.Path("Data\\missing.txt")));
    // 0x80070003 is the HRESULT form of the Windows error "path not found". It comes when a folder
    // on the way is missing, while a missing last component gives ERR_FILE_NOT_FOUND.
    EXPECT_EQ((ErrorID)0x80070003, item.Create(tree.Path("Nowhere\\deeper\\x.txt")));
    EXPECT_EQ(before, item);
    // Equality does not look at strPath, so it needs a check of its own.
    EXPECT_EQ(before.strPath, item.strPath);
    // Only the exact prefix "HKEY_" names a registry key.
    EXPECT_NE(ERR_OK, item.Create("hkey_current_user\\Software\\Mirabilis\\ICQ"));
    EXPECT_EQ(before, item);
}

TEST_F(SourceInfoTest, RegistryItemNamesItsExportedFile)
{
    SourceInfo item;
    ASSERT_EQ(ERR_OK, item.Create("HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ"));
    EXPECT_EQ(SourceInfo::Registry, item.nType);
    // The name is the last component of the key plus ".reg". strPath keeps the key itself, while
    // strLocalPath and GetSourcePath lead to the file that holds its export.
    EXPECT_EQ("ICQ.reg", item.strName);
    EXPECT_EQ("ICQ.reg", item.strRelativePath);
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ", item.strPath);
    EXPECT_EQ(LowerPath(GetRegFilePath(item.strPath)), item.strLocalPath);
    const std::string strTail = "\\regfiles\\icq.reg";
    ASSERT_GT(item.strLocalPath.size(), strTail.size());
    EXPECT_EQ(strTail, item.strLocalPath.substr(item.strLocalPath.size() - strTail.size()));
    EXPECT_EQ(item.strLocalPath, item.GetSourcePath());

    SourceInfo machine;
    ASSERT_EQ(ERR_OK, machine.CreateReg("HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabilis\\ICQ"));
    // The file name does not include the root key, so keys under two roots that end in the same
    // component share a local path.
    EXPECT_EQ(item.strLocalPath, machine.strLocalPath);

    // A registry item has no folder to list.
    SourceList lstFiles, lstFolders;
    EXPECT_NE(ERR_OK, item.EnumChildren(lstFiles, lstFolders, false));
}

TEST_F(SourceInfoTest, ChildrenCarryTheirRootsRelativePath)
{
    CBackupSource source;
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    SourceInfo root = source.m_lstRoots.front();

    SourceList lstFiles, lstFolders;
    ASSERT_EQ(ERR_OK, root.EnumChildren(lstFiles, lstFolders, false));
    ASSERT_EQ(1u, lstFolders.size());
    ASSERT_EQ(1u, lstFiles.size());
    const SourceInfo docs = lstFolders.front();
    EXPECT_EQ("Docs", docs.strName);
    // A child's relative path is the parent's, a forward slash and the child's name, while strPath
    // stays a Windows path with backslashes.
    EXPECT_EQ("Data/Docs", docs.strRelativePath);
    EXPECT_EQ(tree.Path("Data\\Docs\\"), docs.strPath);
    EXPECT_EQ(LowerPath(tree.Path("Data\\Docs\\")), docs.strLocalPath);
    EXPECT_EQ(&source, docs.pOwner);
    EXPECT_EQ("Data/a.txt", lstFiles.front().strRelativePath);

    SourceList lstDocsFiles, lstDocsFolders;
    ASSERT_EQ(ERR_OK, docs.EnumChildren(lstDocsFiles, lstDocsFolders, false));
    EXPECT_EQ("Data/Docs/b.txt", lstDocsFiles.front().strRelativePath);
    EXPECT_EQ("Data/Docs/Sub", lstDocsFolders.front().strRelativePath);

    // Made from a path below a root: the part below the root, as the caller spelled it.
    SourceInfo below = Make(tree.Path("Data\\Docs\\b.txt"), &source);
    // Unlike the listed children, this item has no root name in front and keeps the caller's
    // backslash.
    EXPECT_EQ("Docs\\b.txt", below.strRelativePath);
}

TEST_F(SourceInfoTest, EnumChildrenOfEmptyFolderAndOfFile)
{
    SourceList lstFiles, lstFolders;
    EXPECT_EQ(ERR_OK, Make(tree.Path("Empty")).EnumChildren(lstFiles, lstFolders, false));
    EXPECT_TRUE(lstFiles.empty());
    EXPECT_TRUE(lstFolders.empty());
    // A file has no children, which counts as success with empty lists and not as an error.
    EXPECT_EQ(ERR_OK, Make(tree.Path("Data\\a.txt")).EnumChildren(lstFiles, lstFolders, false));
    EXPECT_TRUE(lstFiles.empty());
    EXPECT_TRUE(lstFolders.empty());
}

TEST_F(SourceInfoTest, IncludedOnlyDropsUnselectedItemsButKeepsFoldersLeadingToIncludedOnes)
{
    tree.File("Data\\skip.tmp");
    tree.File("Data\\Docs\\Sub\\keep.txt");
    CBackupSource source;
    ASSERT_EQ(ERR_OK, source.AddRoot(tree.Path("Data"), false));
    // Three rules work together here: the mask drops skip.tmp, Docs is excluded, and Sub below it
    // is included again. The more deeply placed mark decides for Sub.
    source.m_filter.SetMasks("*.tmp");
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Docs\\"), false, false));
    ASSERT_EQ(ERR_OK, source.Include(tree.Path("Data\\Docs\\Sub\\"), true, false));

    SourceList lstFiles, lstFolders;
    ASSERT_EQ(ERR_OK, source.m_lstRoots.front().EnumChildren(lstFiles, lstFolders, true));
    EXPECT_EQ("a.txt;", Names(lstFiles));
    // Docs is excluded but must stay in the list, or a walk from the root could not reach Sub.
    EXPECT_EQ("Docs;", Names(lstFolders));

    SourceList lstDocsFiles, lstDocsFolders;
    ASSERT_EQ(ERR_OK, lstFolders.front().EnumChildren(lstDocsFiles, lstDocsFolders, true));
    // Inside the excluded Docs the file b.txt is dropped, and only the way to Sub remains.
    EXPECT_EQ("", Names(lstDocsFiles));
    EXPECT_EQ("Sub;", Names(lstDocsFolders));

    WIN32_FIND_DATAA dot = {};
    strcpy(dot.cFileName, "..");
    dot.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    SourceInfo child;
    child.pOwner = &source;
    // A directory search also returns "..", and accepting it as a child would lead a walk back up
    // to the parent.
    EXPECT_EQ(ERR_INVALID_ARG, child.Create(source.m_lstRoots.front(), dot, false));
}

TEST(SourceInfo, TypeNames)
{
    EXPECT_EQ("Folder", GetSourceTypeName(0));
    EXPECT_EQ("File", GetSourceTypeName(1));
    EXPECT_EQ("Registry", GetSourceTypeName(2));
    EXPECT_EQ("Unknown", GetSourceTypeName(7));
    EXPECT_EQ("Unknown", GetSourceTypeName(-1));
}

TEST(SourceInfo, OrderIsBytewiseAndEqualityIgnoresSpellingAndOwner)
{
    SourceInfo a, b;
    a.strLocalPath = "c:\\data\\";
    b.strLocalPath = "c:\\data\\x";
    // A folder's path is a prefix of the paths below it, so the folder sorts before its contents.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    b.strLocalPath = "c:\\data\xe9";   // a high byte sorts after every ASCII byte
    a.strLocalPath = "c:\\data~";
    // Compared as signed characters, 0xE9 would be negative and sort before "~", which is 126.
    EXPECT_TRUE(a < b);

    SourceInfo c, d;
    c.strName = d.strName = "Docs";
    c.strLocalPath = d.strLocalPath = "c:\\docs\\";
    c.strRelativePath = d.strRelativePath = "Docs";
    c.strPath = "C:\\Docs\\";
    d.strPath = "c:/docs/";
    CBackupSource owner;
    d.pOwner = &owner;
    // The items differ in strPath and in their owner and are still equal; a different type alone
    // makes them unequal.
    EXPECT_EQ(c, d);
    d.nType = SourceInfo::File;
    EXPECT_NE(c, d);
}

TEST(SourceInfo, LowerPathLowersAnsiLetters)
{
    // Bytes above 127 are lowered as well: 0xC9 becomes 0xE9.
    EXPECT_EQ("c:\\data\\\xe9t\xe9", LowerPath("C:\\DATA\\\xc9T\xc9"));
    EXPECT_EQ("", LowerPath(""));
}

// A folder on a share may hold entries named like devices ("aux.c" from another system); a path
// to one opens the device, so they are no items of the set and never reach its record.
TEST_F(SourceInfoTest, EntriesNamedLikeDevicesAreNoItems)
{
    // The long form reaches the file system without the translation of device names.
    auto longForm = [&](const char* pszName) {
        // The prefix turns off path normalization, so the rest must be a full path with
        // backslashes. Widening byte by byte is right only for ASCII characters.
        const std::string strPath = "\\\\?\\" + tree.Path("Data\\") + pszName;
        return std::wstring(strPath.begin(), strPath.end());
    };
    // An extension does not stop Windows from taking such a name for a device, so "aux.c" and
    // "CON.txt" belong here along with the bare names.
    for (const char* pszName : {"aux.c", "nul", "CON.txt", "lpt1"})
    {
        HANDLE hFile = ::CreateFileW(longForm(pszName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << pszName;
        ::CloseHandle(hFile);
    }
    ASSERT_TRUE(::CreateDirectoryW(longForm("com2").c_str(), nullptr));

    SourceList lstFiles, lstFolders;
    ASSERT_EQ(ERR_OK, Make(tree.Path("Data")).EnumChildren(lstFiles, lstFolders, false));
    std::vector<std::string> names;
    for (const SourceList* pList : {&lstFiles, &lstFolders})
        for (const SourceInfo& item : *pList)
            names.push_back(item.strName);
    // Sorting makes the result independent of the listing order. Capitals come first bytewise, so
    // "Docs" stands before "a.txt".
    std::sort(names.begin(), names.end());
    // Only the long form removes them again.
    for (const char* pszName : {"aux.c", "nul", "CON.txt", "lpt1"})
        ::DeleteFileW(longForm(pszName).c_str());
    ::RemoveDirectoryW(longForm("com2").c_str());
    EXPECT_EQ((std::vector<std::string>{"Docs", "a.txt"}), names);
}
