/*
 * Checks where restored files go, how selected items are kept, and the stored form of a
 * CRestoreTarget. AddItem sorts selections into files and folders, and the folder list then
 * decides the answers of IsInFolders and GetRestoreFolder, together with the destination. The last
 * test compares the written bytes of each version with a layout built by hand, then reads them
 * back and passes them to the shared checks for damaged input and failing writes.
 */
#include "foundation/RestoreTarget.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace {

// Type 0 makes a folder for AddItem, while 1 and 2 go to the list of files. The remaining fields
// keep their defaults.
CFileInfo Item(const std::string& strLocalPath, int nType)
{
    CFileInfo info;
    info.strLocalPath = strLocalPath;
    info.nType = nType;
    return info;
}

auto g_write = [](ISerialStream64Out* p, int v, const CRestoreTarget& r) { return WriteRestoreTarget(p, v, r); };
auto g_read = [](ISerialStream64In* p, int v, CRestoreTarget& r) { return ReadRestoreTarget(p, v, r); };

} // namespace

TEST(RestoreTarget, RestoreFolderFollowsTheSelectedFolder)
{
    struct Case
    {
        const char* pszDestination;
        const char* pszFolder;   // null: no folder selected
        const char* pszPath;
        const char* pszExpected;
    };
    // The last step of the selected folder is kept below the destination, followed by the
    // subfolders of the file: "C:\Data\Sub\a.txt" selected through "C:\Data\" goes to "D:\R\" +
    // "Data\" + "Sub\". A drive root contributes "Disk_C". A file outside the selection goes
    // straight into the destination, and with an empty destination the file's own folder is the
    // answer.
    const Case cases[] = {
        {"D:\\R\\", "C:\\Data\\", "C:\\Data\\Sub\\a.txt", "D:\\R\\Data\\Sub\\"},
        {"D:\\R\\", "C:\\", "C:\\Data\\a.txt", "D:\\R\\Disk_C\\Data\\"},
        {"D:\\R\\", "C:\\", "C:\\a.txt", "D:\\R\\Disk_C\\"},
        {"", "C:\\Data\\", "C:\\Data\\a.txt", "C:\\Data\\"},
        {"", nullptr, "C:\\Data\\a.txt", "C:\\Data\\"},
        {"D:\\R\\", "C:\\Other\\", "C:\\Data\\a.txt", "D:\\R\\"},
        {"D:\\R\\", nullptr, "C:\\Data\\a.txt", "D:\\R\\"},
        {"D:\\R\\", "C:\\Data\\Docs\\", "C:\\Data\\Docs\\a\\b\\c.txt", "D:\\R\\Docs\\a\\b\\"},
        // A neighbour whose name begins with the chosen folder's is not in it.
        {"D:\\R\\", "C:\\Data\\Docs", "C:\\Data\\Docs\\a.txt", "D:\\R\\Docs\\"},
        {"D:\\R\\", "C:\\Data\\Docs", "C:\\Data\\Docs2\\a.txt", "D:\\R\\"},
        // A record from a downloaded configuration must not lead the restore out of the target.
        {"D:\\R\\", "C:\\Data\\", "C:\\Data\\..\\..\\Windows\\evil.dll", "D:\\R\\Data\\Windows\\"},
        {"D:\\R\\", "C:\\", "C:\\..\\..\\x.txt", "D:\\R\\Disk_C\\"},
        {"D:\\R\\", "C:\\Data\\", "C:\\Data\\\\\\server\\share\\x.txt", "D:\\R\\Data\\server\\share\\"},
        {"D:\\R\\", "C:\\Data\\", "C:\\Data\\E:\\x.txt", "D:\\R\\Data\\"},
        {"D:\\R\\", "C:\\Data\\", "C:\\Data\\.\\sub/x.txt", "D:\\R\\Data\\sub\\"},
    };
    // In the last five rows the steps "..", "." and "E:" and the empty ones are dropped, not
    // resolved: "Data\..\..\Windows" becomes "Data\Windows", which stays below the target.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszPath);
        CRestoreTarget target;
        // The field is set directly, past SetDestination, so the rows must bring their own closing
        // separator.
        target.strDestination = c.pszDestination;
        if (c.pszFolder)
            target.AddItem(Item(c.pszFolder, 0));
        EXPECT_EQ(c.pszExpected, target.GetRestoreFolder(c.pszPath));
    }
}

TEST(RestoreTarget, FirstMatchingFolderWins)
{
    CRestoreTarget target;
    target.SetDestination("D:\\R");
    // Both folders hold the file, and the one added first decides. The second would give
    // "D:\R\Data\Docs\".
    target.AddItem(Item("C:\\Data\\Docs\\", 0));
    target.AddItem(Item("C:\\Data\\", 0));
    EXPECT_EQ("D:\\R\\Docs\\", target.GetRestoreFolder("C:\\Data\\Docs\\a.txt"));
    EXPECT_TRUE(target.IsInFolders("C:\\Data\\x"));
    EXPECT_FALSE(target.IsInFolders("c:\\data\\x"));   // case counts
    target.AddItem(Item("C:\\Music", 0));   // a folder as records name it, without a final separator
    EXPECT_TRUE(target.IsInFolders("C:\\Music\\a.mp3"));
    EXPECT_FALSE(target.IsInFolders("C:\\Musical\\a.mp3"));
}

// AddItem returns the new size of the list that took the item, not a total, so the first folder
// gives 1 after two files. HasFilesOnly is false for an empty target as well, so it cannot be read
// as "no folders".
TEST(RestoreTarget, ItemsAndFoldersAreSortedByType)
{
    CRestoreTarget target;
    EXPECT_FALSE(target.HasFilesOnly());
    EXPECT_EQ(1u, target.AddItem(Item("C:\\a.txt", 1)));
    EXPECT_EQ(2u, target.AddItem(Item("C:\\x\\regfiles\\foo.reg", 2)));
    EXPECT_TRUE(target.HasFilesOnly());
    EXPECT_EQ(1u, target.AddItem(Item("C:\\Data\\", 0)));
    EXPECT_FALSE(target.HasFilesOnly());
    EXPECT_EQ(2u, target.lstItems.size());
    EXPECT_EQ(1u, target.lstFolders.size());
}

TEST(RestoreTarget, DestinationEndsWithASeparatorUnlessEmpty)
{
    CRestoreTarget target;
    // Forward slashes are converted too. AppendPathSeparator alone would turn an empty text into
    // "\", so the empty destination needs a case of its own.
    target.SetDestination("D:/Restore");
    EXPECT_EQ("D:\\Restore\\", target.strDestination);
    target.SetDestination("D:\\Restore\\");
    EXPECT_EQ("D:\\Restore\\", target.strDestination);
    // Empty means back to the original places; it must not become the drive root.
    target.SetDestination("");
    EXPECT_EQ("", target.strDestination);
}

TEST(RestoreTarget, EveryVersionHasItsExactBytesAndReadsBack)
{
    CRestoreTarget target;
    target.SetDestination("D:\\R\\");
    CFileInfo item = Item("C:\\a.txt", 1);
    item.strDisplayName = "shown";
    item.nBackupCount = 2;
    target.AddItem(item);
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_write, nVersion, target);
        // The item's bytes come from WriteFileInfo in the same version, so this test fixes only
        // what surrounds them: the destination, the number of files, the number of folders and a
        // closing text, empty here.
        CBufferStream itemBytes;
        ASSERT_EQ(ERR_OK, WriteFileInfo(&itemBytes, nVersion, item));
        EXPECT_EQ(CByteBuilder().Str("D:\\R\\").Int(1).Bytes(StreamBytes(itemBytes)).Int(0).Str("").Get(), strBytes);

        CRestoreTarget read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, nVersion, strBytes, read));
        EXPECT_EQ(target.strDestination, read.strDestination);
        ASSERT_EQ(1u, read.lstItems.size());
        // The display name is stored from version 3 on, and older versions read back an empty one.
        EXPECT_EQ(nVersion >= 3 ? "shown" : "", read.lstItems.front().strDisplayName);
        ExpectDamagedInputRefused<CRestoreTarget>(g_read, nVersion, strBytes);
    }
    // Password and folder are added only now, because the expected bytes above count on no folder
    // and an empty closing text. Full equality is asked for at version 3, as the older versions
    // lose the display name.
    target.strPassword = "secret";
    target.AddItem(Item("C:\\Data\\", 0));
    const std::string strBytes = WrittenBytes(g_write, 3, target);
    CRestoreTarget read;
    EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, 3, strBytes, read));
    EXPECT_TRUE(target == read);
    ExpectWriteFailuresReported(g_write, 3, target);
}
