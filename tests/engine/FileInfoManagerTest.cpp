/*
 * Checks the record a backup set keeps of its files, folders and registry exports: how records are
 * keyed, made, updated by transfer results, listed, marked or dropped when their items are gone,
 * and written and read back. Records come in by two ways. UpdateLocalFileInfo makes them from a
 * Source, reading the disk; ManagerOf sends Record values through a stream, which also allows
 * states and paths that the disk would not give. Several tests keep the CFileInfo pointers they
 * get and read them after later calls, so they rely on a record staying at its address while
 * others are added.
 */
#include "engine/FileInfoManager.h"

#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "model/RegFilePath.h"
#include "tests/foundation/RecordBytes.h"
#include "tests/model/TempTree.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Splits a 64-bit count into the two halves of a FILETIME, and Ticks joins them again: 0x100000002
// becomes low 2 and high 1.
FILETIME FileTimeOf(uint64_t nTicks)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)nTicks;
    ft.dwHighDateTime = (DWORD)(nTicks >> 32);
    return ft;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
// undefined. The bLocal flag is left out, so two times with equal ticks compare equal whatever
// their flags.
uint64_t Ticks(const WinFileTime& time)
{
    return ((uint64_t)time.time.dwHighDateTime << 32) | time.time.dwLowDateTime;
}

// Changes the last write time and leaves the creation and access times alone, as the null pointers
// ask.
void SetLastWrite(const std::string& strPath, uint64_t nTicks)
{
    // FILE_WRITE_ATTRIBUTES is the access that SetFileTime needs, and the backup flag is what lets
    // CreateFile open a folder as well as a file. OPEN_EXISTING creates nothing, so the path must
    // already be there.
    HANDLE hFile = ::CreateFileA(strPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FILETIME ft = FileTimeOf(nTicks);
    ::SetFileTime(hFile, nullptr, nullptr, &ft);
    ::CloseHandle(hFile);
}

SourceInfo Source(int nType, const std::string& strPath, const std::string& strRelative = "")
{
    SourceInfo source;
    source.nType = nType;
    source.strPath = strPath;
    source.strLocalPath = LowerPath(strPath);
    source.strName = GetFileNamePart(RemovePathSeparator(strPath, '\\'));
    source.strRelativePath = strRelative;
    return source;
}

// A record made directly, as a settings file brings it.
CFileInfo Record(int nType, const std::string& strPath, int nState = FILE_STATE_BACKED_UP,
                 const std::string& strRemote = "")
{
    CFileInfo info;
    info.nType = nType;
    info.strLocalPath = strPath;
    info.strRemotePath = strRemote;
    info.nState = nState;
    return info;
}

// Puts the records into a map, writes it and reads it into a new manager, so the records keep the
// states and remote paths given to them and their files need not exist. Version 3 is used because
// versions 1 and 2 bring back no last time stamp, as the test of the record's bytes shows.
CFileInfoManager ManagerOf(const std::vector<CFileInfo>& records, const std::string& strLastTimeStamp = "")
{
    FileInfoMap map;
    for (const CFileInfo& info : records)
        map[MakeFileInfoKey(info.strLocalPath)] = info;
    CBufferStream stream;
    // An ASSERT would not compile here: it returns without a value, and this function returns a
    // manager.
    EXPECT_EQ(ERR_OK, WriteFileInfoMap(&stream, 3, map, strLastTimeStamp));
    stream.Seek(0, FILE_BEGIN);
    CFileInfoManager manager;
    EXPECT_EQ(ERR_OK, ReadFileInfoMap(&stream, 3, manager));
    return manager;
}

// Returns the local paths in the order the manager lists them. It is not a pure query:
// GetFolderContents marks items gone from the disk as missing locally, so a call can change the
// states that a test reads next. The callers pass the folder in lower case with a trailing
// backslash.
std::vector<std::string> Listing(CFileInfoManager& manager, const std::string& strFolder)
{
    std::vector<CFileInfo> contents;
    manager.GetFolderContents(strFolder, contents);
    std::vector<std::string> paths;
    for (const CFileInfo& info : contents)
        paths.push_back(info.strLocalPath);
    return paths;
}

// Lies well in the past, so a file written while a test runs cannot have this time by chance. The
// registry test relies on that to tell a rewritten export from a kept one.
const uint64_t T2007 = 128125000000000000ULL;
// In the 100-nanosecond units of a FILETIME: 3600 seconds times 10,000,000.
const uint64_t HOUR = 36000000000ULL;

} // namespace

TEST(FileInfoManager, KeysIgnoreCaseSlashesAndTrailingSeparators)
{
    // Slashes become backslashes, letters become lower case and trailing separators go, however
    // many there are. A drive's root loses its backslash too, so "C:\" gives "c:", and a path of
    // nothing but separators gives the empty key.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Docs\\", "c:\\docs"}, {"c:/docs", "c:\\docs"}, {"C:/Docs//", "c:\\docs"}, {"C:\\", "c:"},
        {"\\\\", ""},              {"", ""},                {"\\\\Server\\Share\\A.TXT", "\\\\server\\share\\a.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, MakeFileInfoKey(c.first)) << c.first;

    CFileInfoManager manager = ManagerOf({Record(SourceInfo::Folder, "C:\\Docs\\")});
    CFileInfo* pRecord = manager.Find("C:\\Docs\\");
    ASSERT_NE(nullptr, pRecord);
    // The same record is found, not an equal copy: callers change a record through this pointer.
    EXPECT_EQ(pRecord, manager.Find("c:/docs"));
    // Keys are compared whole, so a longer name with the same start does not match.
    EXPECT_EQ(nullptr, manager.Find("c:\\docs2"));
}

TEST(FileInfoManager, NewFileIsReadOnceAndFolderTakesItsRelativePath)
{
    CTempTree tree("FileInfoNew");
    tree.File("Data\\a.txt", "12345");
    SetLastWrite(tree.Path("Data\\a.txt"), T2007);
    CFileInfoManager manager;

    bool bCreated = false;
    // Making the record reads the size and time from the disk at once. The state starts as missing
    // in the backup, because no transfer has reported a copy yet.
    CFileInfo* pFile = manager.UpdateLocalFileInfo(Source(SourceInfo::File, tree.Path("Data\\a.txt")), &bCreated);
    EXPECT_TRUE(bCreated);
    EXPECT_EQ(tree.Path("Data\\a.txt"), pFile->strLocalPath);
    EXPECT_EQ("a.txt", pFile->strName);
    EXPECT_EQ(5u, pFile->nLocalSize);
    EXPECT_EQ(T2007, Ticks(pFile->ftFile));
    EXPECT_TRUE(pFile->ftFile.bLocal);
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, pFile->nState);

    // Grows the file from 5 to 10 bytes, so that the 5 expected below can come only from the first
    // reading.
    tree.File("Data\\a.txt", "1234567890");
    EXPECT_EQ(pFile, manager.UpdateLocalFileInfo(Source(SourceInfo::File, tree.Path("Data\\a.txt")), &bCreated));
    EXPECT_FALSE(bCreated);
    EXPECT_EQ(5u, pFile->nLocalSize);   // an existing record is not read again

    bCreated = true;
    CFileInfo* pFolder = manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("Data\\"), "Data"), &bCreated);
    EXPECT_TRUE(bCreated);   // left as the caller set it
    // A folder has its remote path from the moment its record is made, taken from the source's
    // relative path. No transfer has to report it first.
    EXPECT_EQ("Data", pFolder->strRemotePath);
    EXPECT_EQ(0u, pFolder->nLocalSize);

    // A file that is not there: size all bits set, no time.
    CFileInfo* pGone = manager.UpdateLocalFileInfo(Source(SourceInfo::File, tree.Path("Data\\gone.txt")), nullptr);
    // All bits set tells an unreadable file from an empty one, whose size is 0. Code that adds up
    // sizes has to leave this value out. The record is made all the same, and it is the later
    // refresh that returns the error.
    EXPECT_EQ(UINT64_MAX, pGone->nLocalSize);
    EXPECT_EQ(0u, Ticks(pGone->ftFile));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, manager.RefreshLocalInfo(pGone));
}

TEST(FileInfoManager, RegistryItemKeepsItsExportUntilTheKeyChanges)
{
    // The process id keeps two test programs running at once from sharing a key.
    const std::string strSubKey = "Software\\VaultkeepTest\\FileInfo" + std::to_string(::GetCurrentProcessId());
    const std::string strKeyPath = "HKEY_CURRENT_USER\\" + strSubKey;
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyA(HKEY_CURRENT_USER, strSubKey.c_str(), &hKey));
    ::RegSetValueExA(hKey, "Value", 0, REG_SZ, (const BYTE*)"one", 4);
    const std::string strRegFile = GetRegFilePath(strKeyPath);
    // An export left by an earlier run would otherwise be there before the first update makes one.
    DeleteFileForce(strRegFile);

    SourceInfo source = Source(SourceInfo::Registry, strKeyPath);
    // For a registry item the path names the key, while the local path names the file its export
    // goes to. The record is kept under that file, so the next update with the same source finds
    // it again.
    source.strLocalPath = LowerPath(strRegFile);
    CFileInfoManager manager;
    bool bCreated = false;
    CFileInfo* pInfo = manager.UpdateLocalFileInfo(source, &bCreated);
    EXPECT_TRUE(bCreated);
    EXPECT_EQ(strRegFile, pInfo->strLocalPath);
    EXPECT_EQ(strKeyPath, pInfo->strDisplayName);
    EXPECT_EQ(GetFileNamePart(strRegFile), pInfo->strName);
    // A size above zero that is not the all-bits value shows that the export was written before
    // the record read its file.
    EXPECT_LT(0u, pInfo->nLocalSize);
    EXPECT_NE(UINT64_MAX, pInfo->nLocalSize);

    // Sets the export's time back, so that a rewrite would show as a newer time. Exporting an
    // unchanged key must leave the old file with its old time, or the item would look modified at
    // each backup.
    SetLastWrite(strRegFile, T2007);
    manager.UpdateLocalFileInfo(source, &bCreated);   // exported again, same content
    EXPECT_FALSE(bCreated);
    EXPECT_EQ(ERR_OK, manager.RefreshLocalInfo(pInfo));
    EXPECT_EQ(T2007, Ticks(pInfo->ftFile));
    // Exporting again must leave no second file behind under the export's name with an underscore
    // added.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((strRegFile + "_").c_str()));

    ::RegSetValueExA(hKey, "Value", 0, REG_SZ, (const BYTE*)"two", 4);
    // With another value in the key, the export is replaced and its time moves away from T2007.
    // The refresh is needed to see it, since an update of an existing record does not read the
    // file's data again.
    manager.UpdateLocalFileInfo(source, &bCreated);
    EXPECT_EQ(ERR_OK, manager.RefreshLocalInfo(pInfo));
    EXPECT_NE(T2007, Ticks(pInfo->ftFile));

    ::RegCloseKey(hKey);
    ::RegDeleteTreeA(HKEY_CURRENT_USER, strSubKey.c_str());
    DeleteFileForce(strRegFile);
}

TEST(FileInfoManager, TransferResultsCountBackupsAndCarryTimesUpToTheFolders)
{
    CTempTree tree("FileInfoUpdate");
    tree.File("a\\b\\f.txt", "abc");
    SetLastWrite(tree.Path("a\\b\\f.txt"), T2007 + 5 * HOUR);
    CFileInfoManager manager;
    CFileInfo* pTop = manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("a\\"), "a"), nullptr);
    CFileInfo* pMiddle = manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("a\\b\\"), "a/b"), nullptr);
    // The folder a gets a time four hours later than the file's, while a\b gets none from the
    // test. The two cases of carrying a time upwards are thus both met.
    pTop->ftFile = WinFileTime(FileTimeOf(T2007 + 9 * HOUR), true);   // newer than the file: stays
    manager.UpdateLocalFileInfo(Source(SourceInfo::File, tree.Path("a\\b\\f.txt")), nullptr);

    struct Case
    {
        FileBackupState state;
        int nCount;
    };
    // The rows run in order on one record: a stored file counts 1, the failure after it neither
    // adds nor resets, and the next success makes 2.
    const Case cases[] = {{FILE_STATE_BACKED_UP, 1}, {FILE_STATE_ERROR, 1}, {FILE_STATE_BACKED_UP, 2}};
    for (const Case& c : cases)
    {
        // The path is given in upper case on purpose, since the record is found by its key.
        EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(OPERATION_UPLOAD, tree.Path("A\\B\\F.TXT"), c.state, "a/b/f.txt", 77));
        const CFileInfo* pFile = manager.Find(tree.Path("a\\b\\f.txt"));
        EXPECT_EQ(c.state, pFile->nState);
        EXPECT_EQ(c.nCount, pFile->nBackupCount);
        EXPECT_EQ(77u, pFile->nRemoteSize);
        EXPECT_EQ("a/b/f.txt", pFile->strRemotePath);
        EXPECT_NE(0u, Ticks(pFile->ftLastOperation));
        // The time of the operation goes to the file and to both folders above it, after a failure
        // as well as after a success.
        EXPECT_EQ(Ticks(pFile->ftLastOperation), Ticks(pMiddle->ftLastOperation));
        EXPECT_EQ(Ticks(pFile->ftLastOperation), Ticks(pTop->ftLastOperation));
    }
    // A folder takes the time of a stored file only when its own is older: a\b ends at the file's
    // T2007 + 5 hours, while a keeps T2007 + 9 hours.
    EXPECT_EQ(T2007 + 5 * HOUR, Ticks(pMiddle->ftFile));
    EXPECT_EQ(T2007 + 9 * HOUR, Ticks(pTop->ftFile));

    // An upload must name a local path on record. The remote path given here does belong to a
    // record, but only a download falls back to it.
    EXPECT_EQ(ERR_INVALID_ARG, manager.UpdateFileInfo(OPERATION_UPLOAD, tree.Path("x.txt"), FILE_STATE_BACKED_UP, "a/b/f.txt", 1));
    // A restore that reports another local path finds the record by its remote path.
    EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(OPERATION_DOWNLOAD, tree.Path("elsewhere.txt"), FILE_STATE_BACKED_UP, "a/b/f.txt", 5));
    // The count goes from 2 to 3, so a successful restore counts just as an upload does.
    EXPECT_EQ(3, manager.Find(tree.Path("a\\b\\f.txt"))->nBackupCount);
    // Neither the local nor the remote path is on record, so the download is refused and no record
    // is made for it.
    EXPECT_EQ(ERR_INVALID_ARG, manager.UpdateFileInfo(OPERATION_DOWNLOAD, tree.Path("elsewhere.txt"), FILE_STATE_BACKED_UP, "a/b/none", 5));
}

// While a backup stores a folder's items, the folders above a stored one no longer say that
// nothing (or everything) is still to be stored; a restore leaves them to the refresh.
TEST(FileInfoManager, AStoredFileMakesItsPlannedFoldersPartlyBackedUp)
{
    CTempTree tree("FileInfoPartly");
    tree.File("a\\b\\one.txt", "1");
    tree.File("a\\b\\two.txt", "2");
    tree.File("a\\c\\three.txt", "3");
    CFileInfoManager manager;
    CFileInfo* pTop = manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("a\\"), "a"), nullptr);
    CFileInfo* pStored = manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("a\\b\\"), "a/b"), nullptr);
    CFileInfo* pOther = manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("a\\c\\"), "a/c"), nullptr);
    for (const char* pszFile : {"a\\b\\one.txt", "a\\b\\two.txt", "a\\c\\three.txt"})
        manager.UpdateLocalFileInfo(Source(SourceInfo::File, tree.Path(pszFile)), nullptr);
    // The folders start in different states, so that the checks below can tell a folder that was
    // changed from one that was left alone.
    pStored->nState = FILE_STATE_MODIFIED;
    pOther->nState = FILE_STATE_MISSING_LOCALLY;

    // A failed transfer stored nothing, so the folders above it keep what they said.
    EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(OPERATION_UPLOAD, tree.Path("a\\b\\one.txt"), FILE_STATE_ERROR, "a/b/one.txt", 1));
    EXPECT_EQ(FILE_STATE_MISSING_IN_BACKUP, pTop->nState);
    EXPECT_EQ(FILE_STATE_MODIFIED, pStored->nState);

    // The success reaches both folders on the file's path, a and a\b. The folder a\c is not above
    // the file and keeps its state, although it is also below a.
    EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(OPERATION_UPLOAD, tree.Path("a\\b\\two.txt"), FILE_STATE_BACKED_UP, "a/b/two.txt", 1));
    EXPECT_EQ(FILE_STATE_PARTIALLY_BACKED_UP, pTop->nState);
    EXPECT_EQ(FILE_STATE_PARTIALLY_BACKED_UP, pStored->nState);
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, pOther->nState);

    // Puts a into a state that an upload below it would be free to replace, so that any change
    // made by the restore would show.
    pTop->nState = FILE_STATE_MISSING_LOCALLY;
    EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(OPERATION_DOWNLOAD, tree.Path("a\\c\\three.txt"), FILE_STATE_BACKED_UP, "a/c/three.txt", 1));
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, pTop->nState);
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, pOther->nState);
}

// Once a backup has stored what it could, a folder it marked partly backed up shows the one state
// its items share, the deepest folders first; a folder with items in two states, or nothing
// counted in it, stays marked.
TEST(FileInfoManager, APartlyBackedUpFolderTakesTheStateItsItemsShare)
{
    CTempTree tree("FileInfoCombined");
    // One row for each record, with its state before and after the call. The folders that start as
    // modified or empty are there to show that only those marked partly backed up are worked on.
    const struct
    {
        const char* pszPath;
        int nType;
        int nState;
        int nStateAfter;
    } cases[] = {
        {"a\\", SourceInfo::Folder, FILE_STATE_PARTIALLY_BACKED_UP, FILE_STATE_PARTIALLY_BACKED_UP},
        {"a\\all stored\\", SourceInfo::Folder, FILE_STATE_PARTIALLY_BACKED_UP, FILE_STATE_BACKED_UP},
        {"a\\all stored\\one.txt", SourceInfo::File, FILE_STATE_BACKED_UP, FILE_STATE_BACKED_UP},
        {"a\\all stored\\deeper\\", SourceInfo::Folder, FILE_STATE_PARTIALLY_BACKED_UP, FILE_STATE_BACKED_UP},
        {"a\\all stored\\deeper\\two.txt", SourceInfo::File, FILE_STATE_BACKED_UP, FILE_STATE_BACKED_UP},
        {"a\\all stored\\empty\\", SourceInfo::Folder, FILE_STATE_EMPTY, FILE_STATE_EMPTY},
        {"a\\one failed\\", SourceInfo::Folder, FILE_STATE_PARTIALLY_BACKED_UP, FILE_STATE_PARTIALLY_BACKED_UP},
        {"a\\one failed\\stored.txt", SourceInfo::File, FILE_STATE_BACKED_UP, FILE_STATE_BACKED_UP},
        {"a\\one failed\\failed.txt", SourceInfo::File, FILE_STATE_ERROR, FILE_STATE_ERROR},
        {"a\\nothing counted\\", SourceInfo::Folder, FILE_STATE_PARTIALLY_BACKED_UP, FILE_STATE_PARTIALLY_BACKED_UP},
        {"a\\nothing counted\\empty\\", SourceInfo::Folder, FILE_STATE_EMPTY, FILE_STATE_EMPTY},
        {"b\\", SourceInfo::Folder, FILE_STATE_MODIFIED, FILE_STATE_MODIFIED},
        {"b\\stored.txt", SourceInfo::File, FILE_STATE_BACKED_UP, FILE_STATE_BACKED_UP},
    };
    CFileInfoManager manager;
    std::vector<CFileInfo*> records;
    for (const auto& item : cases)
    {
        const std::string strPath = tree.Path(item.pszPath);
        if (item.nType == SourceInfo::Folder)
            tree.Folder(item.pszPath);
        else
            tree.File(item.pszPath, item.pszPath);
        // The pointers are kept in the order of the rows, so that one index serves both lists
        // further down.
        records.push_back(manager.UpdateLocalFileInfo(Source(item.nType, strPath, item.pszPath), nullptr));
        ASSERT_NE(nullptr, records.back()) << item.pszPath;
    }
    // The states are set once all records exist, because making a record gives it a state of its
    // own.
    for (size_t nCase = 0; nCase < records.size(); ++nCase)
        records[nCase]->nState = cases[nCase].nState;

    // The order from the deepest folder up matters. The folder "deeper" first becomes backed up
    // from two.txt; only then do the items of "all stored" agree, its empty folder not being
    // counted. Taken the other way round, "all stored" would still see "deeper" as partly backed
    // up and stay so itself. The folder a stays marked because its folders end in different
    // states, and b is left as modified although its one file is stored.
    manager.CombinePartlyBackedUpFolders();
    for (size_t nCase = 0; nCase < records.size(); ++nCase)
        EXPECT_EQ(cases[nCase].nStateAfter, records[nCase]->nState) << cases[nCase].pszPath;
}

TEST(FileInfoManager, FolderListingShowsDirectChildrenAndMarksMissingOnes)
{
    CTempTree tree("FileInfoList");
    tree.File("Docs\\a.txt");
    tree.File("Docs\\Sub\\deep.txt");
    tree.File("Docs2\\other.txt");
    const std::string strRoot = tree.Root();
    // B-gone.txt is on record with a stored copy but not on the disk. Docs2 shares the first
    // letters of Docs, to catch a listing that compares only the start of a path.
    CFileInfoManager manager = ManagerOf({
        Record(SourceInfo::Folder, strRoot + "Docs\\"),
        Record(SourceInfo::File, strRoot + "Docs\\a.txt"),
        Record(SourceInfo::File, strRoot + "Docs\\B-gone.txt", FILE_STATE_BACKED_UP, "Docs\\B-gone.txt"),
        Record(SourceInfo::Folder, strRoot + "Docs\\Sub\\"),
        Record(SourceInfo::File, strRoot + "Docs\\Sub\\deep.txt"),
        Record(SourceInfo::Folder, strRoot + "Docs2\\"),
        Record(SourceInfo::File, strRoot + "Docs2\\other.txt"),
    });
    const std::string strDocs = LowerPath(strRoot + "Docs\\");
    // The order ignores case: by character codes B-gone.txt would come before a.txt. The file in
    // Sub is not a direct child, so only its folder shows.
    EXPECT_EQ((std::vector<std::string>{strRoot + "Docs\\a.txt", strRoot + "Docs\\B-gone.txt", strRoot + "Docs\\Sub\\"}),
              Listing(manager, strDocs));
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, manager.Find(strRoot + "Docs\\B-gone.txt")->nState);
    // Marking the gone file also marks the folder that holds it, because a copy of that file was
    // stored.
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, manager.Find(strRoot + "Docs")->nState);   // was backed up
    EXPECT_EQ(FILE_STATE_BACKED_UP, manager.Find(strRoot + "Docs\\a.txt")->nState);
    EXPECT_EQ(std::vector<std::string>{strRoot + "Docs\\Sub\\deep.txt"}, Listing(manager, strDocs + "sub\\"));
    EXPECT_EQ(std::vector<std::string>{}, Listing(manager, strDocs + "nothing\\"));

    // Records dropped and made afterwards leave the listing right.
    CBackupSource none;
    // A source without roots covers nothing, so every record counts as excluded and is dropped.
    manager.RemoveExcluded(none);
    EXPECT_EQ(0u, manager.GetCount());
    EXPECT_EQ(std::vector<std::string>{}, Listing(manager, strDocs));
    // One record made after the drop has to show alone: neither the old children nor an outdated
    // empty listing may come back.
    manager.UpdateLocalFileInfo(Source(SourceInfo::File, strRoot + "Docs\\a.txt"), nullptr);
    EXPECT_EQ(std::vector<std::string>{strRoot + "Docs\\a.txt"}, Listing(manager, strDocs));
    manager.Clear();
    EXPECT_EQ(std::vector<std::string>{}, Listing(manager, strDocs));
}

TEST(FileInfoManager, MissingItemsAreDroppedOrMarkedWithTheirFolders)
{
    CTempTree tree("FileInfoMissing");
    tree.File("a\\kept.txt");
    const std::string strRoot = tree.Root();
    CFileInfoManager manager = ManagerOf({
        Record(SourceInfo::Folder, strRoot + "a\\"),
        Record(SourceInfo::File, strRoot + "a\\kept.txt"),
        Record(SourceInfo::File, strRoot + "a\\never.txt", FILE_STATE_MISSING_IN_BACKUP),
        Record(SourceInfo::Folder, strRoot + "a\\gone\\", FILE_STATE_MODIFIED),
        Record(SourceInfo::File, strRoot + "a\\gone\\was.txt", FILE_STATE_BACKED_UP, "a\\gone\\was.txt"),
    });
    // The lookup forgets never.txt, as nothing of it could be restored. It marks was.txt as
    // missing locally, and with it the folders gone and a above it, which leaves four of the five
    // records.
    EXPECT_EQ(ERR_OK, manager.LookupMissingLocallyItems());
    EXPECT_EQ(nullptr, manager.Find(strRoot + "a\\never.txt"));
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, manager.Find(strRoot + "a\\gone\\was.txt")->nState);
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, manager.Find(strRoot + "a\\gone")->nState);
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, manager.Find(strRoot + "a")->nState);
    EXPECT_EQ(FILE_STATE_BACKED_UP, manager.Find(strRoot + "a\\kept.txt")->nState);
    EXPECT_EQ(4u, manager.GetCount());
    // A folder gone from the disk is still listed as long as its record is kept, so that its
    // stored copies can be found and restored.
    EXPECT_EQ((std::vector<std::string>{strRoot + "a\\gone\\", strRoot + "a\\kept.txt"}),
              Listing(manager, LowerPath(strRoot + "a\\")));
}

// Whether a gone item counts as missing locally depends on a copy of it being stored, not on its
// state: a file whose every transfer failed, or that a folder listing already found gone, has
// none, and neither has a folder with nothing stored below it.
TEST(FileInfoManager, GoneItemsWithoutAStoredCopyAreDroppedWhateverTheirState)
{
    CTempTree tree("FileInfoNoCopy");
    tree.File("a\\kept.txt");
    tree.File("b\\kept.txt");
    const std::string strRoot = tree.Root();
    // A remote path on a file stands for a stored copy. On a folder it proves nothing, since
    // folders get one when their record is made: "none stored" has one and is dropped all the
    // same.
    const struct
    {
        const char* pszPath;
        int nType;
        int nState;
        const char* pszRemote;
        int nStateAfter;   // -1: dropped
    } cases[] = {
        {"a\\", SourceInfo::Folder, FILE_STATE_BACKED_UP, "a\\", FILE_STATE_MISSING_LOCALLY},
        {"a\\kept.txt", SourceInfo::File, FILE_STATE_BACKED_UP, "a\\kept.txt", FILE_STATE_BACKED_UP},
        {"a\\failed.txt", SourceInfo::File, FILE_STATE_ERROR, "", -1},
        {"a\\listed gone.txt", SourceInfo::File, FILE_STATE_MISSING_LOCALLY, "", -1},
        {"a\\stored then failed.txt", SourceInfo::File, FILE_STATE_ERROR, "a\\stored then failed.txt",
         FILE_STATE_MISSING_LOCALLY},
        {"a\\none stored\\", SourceInfo::Folder, FILE_STATE_ERROR, "a\\none stored\\", -1},
        {"a\\none stored\\failed.txt", SourceInfo::File, FILE_STATE_ERROR, "", -1},
        {"a\\none stored\\deeper\\", SourceInfo::Folder, FILE_STATE_EMPTY, "a\\none stored\\deeper\\", -1},
        {"a\\one stored\\", SourceInfo::Folder, FILE_STATE_PARTIALLY_BACKED_UP, "a\\one stored\\",
         FILE_STATE_MISSING_LOCALLY},
        {"a\\one stored\\failed.txt", SourceInfo::File, FILE_STATE_ERROR, "", -1},
        {"a\\one stored\\deeper\\", SourceInfo::Folder, FILE_STATE_BACKED_UP, "a\\one stored\\deeper\\",
         FILE_STATE_MISSING_LOCALLY},
        {"a\\one stored\\deeper\\stored.txt", SourceInfo::File, FILE_STATE_BACKED_UP,
         "a\\one stored\\deeper\\stored.txt", FILE_STATE_MISSING_LOCALLY},
        {"b\\", SourceInfo::Folder, FILE_STATE_BACKED_UP, "b\\", FILE_STATE_BACKED_UP},
        {"b\\kept.txt", SourceInfo::File, FILE_STATE_BACKED_UP, "b\\kept.txt", FILE_STATE_BACKED_UP},
        {"b\\failed.txt", SourceInfo::File, FILE_STATE_ERROR, "", -1},
    };
    std::vector<CFileInfo> records;
    for (const auto& c : cases)
        records.push_back(Record(c.nType, strRoot + c.pszPath, c.nState, c.pszRemote));

    // A folder listing shows a gone item missing at once, but the folders above only when a copy
    // of it was stored: the next refresh forgets the others.
    CFileInfoManager listed = ManagerOf(records);
    std::vector<CFileInfo> contents;
    // The folder b holds one gone file that has no copy. The listing marks that file but must
    // leave b as backed up, because the next lookup drops the file and nothing would then explain
    // a mark on b.
    listed.GetFolderContents(LowerPath(strRoot + "b\\"), contents);
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, listed.Find(strRoot + "b\\failed.txt")->nState);
    EXPECT_EQ(FILE_STATE_BACKED_UP, listed.Find(strRoot + "b")->nState);
    // In a, the file "stored then failed.txt" is gone but has a copy from before its failure, so
    // here the mark does reach the folder.
    listed.GetFolderContents(LowerPath(strRoot + "a\\"), contents);
    EXPECT_EQ(FILE_STATE_MISSING_LOCALLY, listed.Find(strRoot + "a")->nState);

    // Starts again from the same records, because the listings above have already changed states
    // in the other manager.
    CFileInfoManager manager = ManagerOf(records);
    // Copies count at any depth: "one stored" is kept for a file two levels below it, though its
    // own failed file is dropped. In "none stored" there is only a failed file and an empty
    // folder, so the whole branch goes.
    EXPECT_EQ(ERR_OK, manager.LookupMissingLocallyItems());
    for (const auto& c : cases)
    {
        const CFileInfo* pRecord = manager.Find(strRoot + c.pszPath);
        EXPECT_EQ(c.nStateAfter, pRecord != nullptr ? pRecord->nState : -1) << c.pszPath;
    }
}

// A transfer that failed stored nothing: the record keeps the copy it named, or none.
TEST(FileInfoManager, AFailedTransferLeavesTheStoredCopyAsItWas)
{
    CTempTree tree("FileInfoFailed");
    tree.File("a\\f.txt", "abc");
    CFileInfoManager manager;
    manager.UpdateLocalFileInfo(Source(SourceInfo::Folder, tree.Path("a\\"), "a"), nullptr);
    manager.UpdateLocalFileInfo(Source(SourceInfo::File, tree.Path("a\\f.txt")), nullptr);
    const std::string strFile = tree.Path("a\\f.txt");

    // The rows build on each other, as they all act on one record. The first failure finds nothing
    // stored and leaves an empty path and size 0. After the success, a failure that reports
    // another name and 90 bytes must not replace a/f.txt with its 3 bytes, and a failed download
    // reporting 0 bytes must not clear them.
    const struct
    {
        OperationType operation;
        FileBackupState state;
        const char* pszRemote;
        uint64_t nSize;
        const char* pszRemoteAfter;
        uint64_t nSizeAfter;
        int nCountAfter;
    } cases[] = {
        {OPERATION_UPLOAD, FILE_STATE_ERROR, "a/f.txt.zip", 90, "", 0, 0},
        {OPERATION_UPLOAD, FILE_STATE_BACKED_UP, "a/f.txt", 3, "a/f.txt", 3, 1},
        {OPERATION_UPLOAD, FILE_STATE_ERROR, "a/f.txt.zip", 90, "a/f.txt", 3, 1},
        {OPERATION_DOWNLOAD, FILE_STATE_ERROR, "a/f.txt", 0, "a/f.txt", 3, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ERR_OK, manager.UpdateFileInfo(c.operation, strFile, c.state, c.pszRemote, c.nSize));
        const CFileInfo* pFile = manager.Find(strFile);
        EXPECT_EQ(c.state, pFile->nState);
        EXPECT_EQ(c.pszRemoteAfter, pFile->strRemotePath);
        EXPECT_EQ(c.nSizeAfter, pFile->nRemoteSize);
        EXPECT_EQ(c.nCountAfter, pFile->nBackupCount);
        EXPECT_NE(0u, Ticks(pFile->ftLastOperation));
    }
}

// A path names its folders with the destination's one separator, whichever the record holds.
TEST(FileInfoManager, RemotePathsCarryTheLastTimeStampFolderWithTheDestinationsSeparator)
{
    struct Case
    {
        HostInfo::ProtocolType nProtocol;
        const char* pszFolder;
        const char* pszTimeStamp;
        const char* pszExpected;
    };
    // The path is the folder, the time stamp and the stored path in that order. An empty part adds
    // no separator, so a set without folder and stamp gives a relative path and not one that
    // starts at the root.
    const Case cases[] = {
        {HostInfo::PROTOCOL_FTP, "/backup/", "2007-01-05", "/backup/2007-01-05/Docs/sub/a.txt"},
        {HostInfo::PROTOCOL_SFTP, "/backup/", "", "/backup/Docs/sub/a.txt"},
        {HostInfo::PROTOCOL_FTP, "", "2007-01-05", "2007-01-05/Docs/sub/a.txt"},
        {HostInfo::PROTOCOL_SFTP, "", "", "Docs/sub/a.txt"},
        {HostInfo::PROTOCOL_LOCAL, "D:\\Backup\\", "2007-01-05", "D:\\Backup\\2007-01-05\\Docs\\sub\\a.txt"},
        {HostInfo::PROTOCOL_LOCAL, "", "2007-01-05", "2007-01-05\\Docs\\sub\\a.txt"},
        {HostInfo::PROTOCOL_LOCAL, "", "", "Docs\\sub\\a.txt"},
    };
    for (const Case& c : cases)
    {
        // The record may hold either separator, and both spellings must give the same path. A path
        // with mixed separators would name another file on a server, where a backslash can be part
        // of a name.
        for (const char* pszStored : {"Docs/sub/a.txt", "Docs\\sub\\a.txt"})
        {
            SCOPED_TRACE(std::string(c.pszFolder) + " " + c.pszTimeStamp + " " + pszStored);
            CFileInfoManager manager;
            manager.SetLastTimeStamp(c.pszTimeStamp);
            HostInfo host;
            host.nProtocol = c.nProtocol;
            host.strFolder = c.pszFolder;
            EXPECT_EQ(c.pszExpected,
                      GetRemotePath(Record(SourceInfo::File, "C:\\Docs\\sub\\a.txt", 3, pszStored), host, manager));
        }
    }
}

TEST(FileInfoManager, DroppedRecordsHandBackTheirRemotePathsSorted)
{
    // Two files share the copy drop.zip, and the registry export lies under neither of the two
    // folders.
    CFileInfoManager manager = ManagerOf({
        Record(SourceInfo::Folder, "c:\\keep\\", 3, "keep"),
        Record(SourceInfo::File, "c:\\keep\\k.txt", 3, "keep/k.txt"),
        Record(SourceInfo::Folder, "c:\\drop\\", 3, "drop"),
        Record(SourceInfo::File, "c:\\drop\\z.txt", 3, "drop.zip"),
        Record(SourceInfo::File, "c:\\drop\\a.txt", 3, "drop.zip"),
        Record(SourceInfo::Registry, "c:\\regfiles\\run.reg", 3, "Registry/run.reg"),
    }, "v1");
    CBackupSource source;
    source.m_lstRoots.push_back(Source(SourceInfo::Folder, "c:\\keep\\", "keep"));
    source.m_mapMarks["c:\\keep\\"] = true;
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_FTP;
    host.strFolder = "/b/";
    StringList lstFiles, lstFolders;
    // The call both collects the remote paths and drops the records they come from: of the six
    // records, two remain. The paths have to be used from these lists, as the manager can no
    // longer give them.
    EXPECT_EQ(ERR_OK, manager.GetRemoteFileList(&source, lstFiles, lstFolders, host));
    // The order goes by character codes, so the capital R comes before the d. A copy shared by two
    // records is named twice, so code that deletes by this list meets the second name when the
    // file is already gone.
    EXPECT_EQ((StringList{"/b/v1/Registry/run.reg", "/b/v1/drop.zip", "/b/v1/drop.zip"}), lstFiles);
    EXPECT_EQ(StringList{"/b/v1/drop"}, lstFolders);
    EXPECT_EQ(2u, manager.GetCount());
    EXPECT_EQ(std::vector<std::string>{}, Listing(manager, "c:\\drop\\"));

    lstFiles.clear();
    lstFolders.clear();
    // Without a source nothing is kept, and the paths of all remaining records are handed back.
    EXPECT_EQ(ERR_OK, manager.GetRemoteFileList(nullptr, lstFiles, lstFolders, host));
    EXPECT_EQ(StringList{"/b/v1/keep/k.txt"}, lstFiles);
    EXPECT_EQ(0u, manager.GetCount());
}

TEST(FileInfoManager, StatisticsAndStatesOfSubtrees)
{
    CFileInfoManager manager = ManagerOf({
        Record(SourceInfo::Folder, "c:\\docs\\"),
        Record(SourceInfo::File, "c:\\docs\\a.txt"),
        Record(SourceInfo::File, "c:\\docs\\sub\\b.txt"),
        Record(SourceInfo::Registry, "c:\\regfiles\\run.reg", FILE_STATE_MODIFIED),
        Record(SourceInfo::File, "c:\\docs2\\c.txt"),
        Record(SourceInfo::File, "c:\\bad.txt", 99),   // as a damaged settings file may bring it
    });
    FileStatistics stats;
    manager.GetStatistics(stats);
    // Folders are not counted: of the six records, the total takes the four files and the registry
    // export. The file with state 99 is in that total but in neither of the two state counts
    // checked below.
    EXPECT_EQ(5, stats[FileStatistics::ALL_FILES]);
    EXPECT_EQ(3, stats[FILE_STATE_BACKED_UP]);
    EXPECT_EQ(1, stats[FILE_STATE_MODIFIED]);

    // A folder's state reaches everything below it, and not a neighbour that shares its name's start.
    manager.SetSubtreeState(manager.Find("c:\\docs"), FILE_STATE_ERROR);
    EXPECT_EQ(FILE_STATE_ERROR, manager.Find("c:\\docs")->nState);
    // There is no record for the folder sub, so the file below it is reached by its path and not
    // from one folder record to the next.
    EXPECT_EQ(FILE_STATE_ERROR, manager.Find("c:\\docs\\sub\\b.txt")->nState);
    EXPECT_EQ(FILE_STATE_BACKED_UP, manager.Find("c:\\docs2\\c.txt")->nState);
    // On a file the call sets just that file; the records under c:\docs keep the state from the
    // call before.
    manager.SetSubtreeState(manager.Find("c:\\docs2\\c.txt"), FILE_STATE_EMPTY);
    EXPECT_EQ(FILE_STATE_EMPTY, manager.Find("c:\\docs2\\c.txt")->nState);
    EXPECT_EQ(FILE_STATE_ERROR, manager.Find("c:\\docs\\a.txt")->nState);

    manager.Find("c:\\docs\\a.txt")->nBackupCount = 4;
    manager.ResetBackupCounts();
    EXPECT_EQ(0, manager.Find("c:\\docs\\a.txt")->nBackupCount);
}

TEST(FileInfoManager, RecordBytesAtEveryVersionAndDamagedInputChangesNothing)
{
    const CFileInfoManager source = ManagerOf({
        Record(SourceInfo::Folder, "C:\\Docs\\", 3, "Docs"),
        Record(SourceInfo::File, "C:\\Docs\\a.txt", 2, "Docs/a.txt"),
    }, "2007-01-05");
    // WriteFileInfoMap also has a form that takes a map and a stamp; this lambda picks the one
    // that takes a manager.
    auto write = [](ISerialStream64Out* p, int v, const CFileInfoManager& m) { return WriteFileInfoMap(p, v, m); };
    auto read = [](ISerialStream64In* p, int v, CFileInfoManager& m) { return ReadFileInfoMap(p, v, m); };
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        FileInfoMap map;
        map["c:\\docs"] = Record(SourceInfo::Folder, "C:\\Docs\\", 3, "Docs");
        map["c:\\docs\\a.txt"] = Record(SourceInfo::File, "C:\\Docs\\a.txt", 2, "Docs/a.txt");
        // The expected bytes come from a plain map with the same two records. The manager has to
        // write them in the same order and with the same stamp, whatever else it keeps in memory.
        const std::string strExpected = WrittenBytes(
            [](ISerialStream64Out* p, int v, const FileInfoMap& m) { return WriteFileInfoMap(p, v, m, "2007-01-05"); },
            nVersion, map);
        const std::string strBytes = WrittenBytes(write, nVersion, source);
        EXPECT_EQ(strExpected, strBytes);

        CFileInfoManager manager;
        ASSERT_EQ(ERR_OK, ReadBytesInto(read, nVersion, strBytes, manager));
        // The last time stamp is part of the record from version 3 on. Reading an older version
        // leaves it empty, which is also how a set without version folders looks.
        EXPECT_EQ(nVersion >= 3 ? "2007-01-05" : "", manager.GetLastTimeStamp());
        EXPECT_EQ(std::vector<std::string>{"C:\\Docs\\a.txt"}, Listing(manager, "c:\\docs\\"));
        ExpectDamagedInputRefused<CFileInfoManager>(read, nVersion, strBytes);

        // A record cut anywhere leaves the manager's records as they were.
        for (size_t nLength = 0; nLength < strBytes.size(); ++nLength)
        {
            CFileInfoManager kept = ManagerOf({Record(SourceInfo::File, "d:\\old.txt")}, "old");
            // Each length from 0 to one byte short of the whole must be refused. To keep the old
            // record and stamp, the reading has to finish before anything in the manager is
            // replaced, because a cut near the end comes after complete records.
            EXPECT_NE(ERR_OK, ReadBytesInto(read, nVersion, strBytes.substr(0, nLength), kept));
            EXPECT_EQ(1u, kept.GetCount());
            EXPECT_NE(nullptr, kept.Find("D:\\OLD.TXT"));
            EXPECT_EQ("old", kept.GetLastTimeStamp());
        }
    }
    ExpectWriteFailuresReported(write, 3, source);
}

TEST(FileInfoManager, CopiesAreIndependentAndListable)
{
    CFileInfoManager original = ManagerOf({Record(SourceInfo::File, "c:\\d\\a.txt")}, "ts");
    CFileInfoManager copy;
    copy = original;
    EXPECT_TRUE(copy == original);
    // Clearing the original must not reach the copy. Its listing has to lead to its own records,
    // not to those of the manager it was assigned from.
    original.Clear();
    EXPECT_EQ(std::vector<std::string>{"c:\\d\\a.txt"}, Listing(copy, "c:\\d\\"));
    EXPECT_EQ("ts", copy.GetLastTimeStamp());
    EXPECT_FALSE(copy == original);
    // An assignment that emptied the target before copying would lose the one record here.
    copy = copy;
    EXPECT_EQ(1u, copy.GetCount());
}

// The request thread lists folders while the worker makes and drops records.
TEST(FileInfoManager, ListingWhileAnotherThreadChangesTheRecord)
{
    CFileInfoManager manager;
    std::thread worker([&manager]() {
        for (int nRound = 0; nRound < 20; ++nRound)
        {
            // Spreads 200 folders over ten parents, 20 under each: number 37 becomes q:\f7\n37\.
            for (int i = 0; i < 200; ++i)
            {
                SourceInfo source = Source(SourceInfo::Folder, "q:\\f" + std::to_string(i % 10) + "\\n" + std::to_string(i) + "\\");
                manager.UpdateLocalFileInfo(source, nullptr);
            }
            // Drops all records at the end of the round, so the listings of the other thread also
            // run while records vanish.
            manager.RemoveExcluded(CBackupSource());
        }
    });
    size_t nListed = 0;
    for (int n = 0; n < 2000; ++n)
    {
        // The listing hands out copies, so they stay valid after the worker has dropped the
        // records they were made from.
        std::vector<CFileInfo> contents;
        manager.GetFolderContents("q:\\f" + std::to_string(n % 10) + "\\", contents);
        // A listing may catch a round at any point, so the number of items varies from run to run
        // and is not checked; what must hold is that each item lies below the folder asked for.
        nListed += contents.size();
        for (const CFileInfo& info : contents)
            ASSERT_EQ(0u, LowerPath(info.strLocalPath).find("q:\\f" + std::to_string(n % 10) + "\\"));
    }
    // The count is final only after the worker has ended. Its last act is to drop everything,
    // hence 0.
    worker.join();
    EXPECT_EQ(0u, manager.GetCount());
    (void)nListed;
}
