/*
 * Runs the local and network-share transfer engine against real temporary folders and then reads
 * the disk back, so that a right return code with wrong file contents still fails. A typical test
 * creates its folders, passes a HostInfo from Folder() to Create, runs its transfers and checks
 * files, listings and error codes. Some tests call CLocalTransferEngine directly, others go
 * through CTransferEngine with the same kind of HostInfo. The connection tests hand the engine the
 * two functions of FakeNetwork, whose static log outlives the engine, so calls made during
 * destruction can be checked as well. Connector() empties that log and must therefore run before
 * anything else is set on FakeNetwork.
 */
#include "transfer/LocalTransferEngine.h"
#include "transfer/TransferEngine.h"
#include "tests/foundation/TestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Expected codes go through ErrorFromWin32 too, so the tests compare one ErrorID with another and
// don't depend on how the conversion is done.
const ErrorID ERR_REQUEST_ABORTED = ErrorFromWin32(ERROR_REQUEST_ABORTED);
const ErrorID ERR_PATH_NOT_FOUND = ErrorFromWin32(ERROR_PATH_NOT_FOUND);
const ErrorID ERR_DIR_NOT_EMPTY = ErrorFromWin32(ERROR_DIR_NOT_EMPTY);

// The user and password default to empty. For a share path the user name decides the outcome: the
// connection tests expect no network call when it is empty, even if a password is given.
HostInfo Folder(const std::string& strFolder, const char* szUser = "", const char* szPassword = "")
{
    HostInfo info;
    info.nProtocol = HostInfo::PROTOCOL_LOCAL;
    info.strFolder = strFolder;
    info.strUser = szUser;
    info.strPassword = szPassword;
    return info;
}

// Sorted because the order in which a file system returns its entries is not fixed. Expected lists
// in the tests must therefore be written in ascending byte order.
std::vector<std::string> Names(const std::list<CFTPListing::FileInfo>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.strName);
    std::sort(names.begin(), names.end());
    return names;
}

// Files left in a folder, so a test can see that no temporary copy stayed behind.
std::vector<std::string> FilesIn(const std::string& strFolder)
{
    // The listing comes from a fresh engine on which Create was never called, so it also works
    // while the engine under test is closed. The result of GetList is not checked: a folder that
    // can't be read gives an empty list, which then fails against the expected names.
    CFTPListing listing;
    CLocalTransferEngine engine;
    engine.GetList(strFolder, listing);
    return Names(listing.lstFiles);
}

// The network calls as the engine makes them, recorded instead of sent to a provider.
struct FakeNetwork
{
    // Static, because the connector takes plain function pointers that have no object to write to.
    // The log stays readable after the engine is gone and until the next Connector() call.
    static std::vector<std::string> s_calls;
    // The code Add returns. Set it after Connector(), which puts it back to NO_ERROR.
    static DWORD s_dwAddResult;

    static DWORD APIENTRY Add(LPNETRESOURCEA p, LPCSTR pszPassword, LPCSTR pszUser, DWORD dwFlags)
    {
        // The remote name is the one field the engine is expected to fill. If any of the fields
        // tested here is set, the logged text gets a suffix and no longer equals the expected
        // string.
        bool bOnlyRemoteName = p->dwType == 0 && p->lpLocalName == nullptr && p->lpProvider == nullptr &&
                               p->lpComment == nullptr && p->dwScope == 0 && p->dwUsage == 0;
        // The password stands before the user name, in the argument order of WNetAddConnection2A.
        // A call for \\nas\a by bob is logged as "add \\nas\a pw bob 0".
        s_calls.push_back(std::string("add ") + p->lpRemoteName + " " + pszPassword + " " + pszUser + " " +
                          std::to_string(dwFlags) + (bOnlyRemoteName ? "" : " extra-fields"));
        return s_dwAddResult;
    }
    static DWORD APIENTRY Cancel(LPCSTR pszName, DWORD dwFlags, BOOL bForce)
    {
        // The last number is bForce. The tests expect 0, with which Windows refuses to drop a
        // connection that still has open files instead of cutting them off.
        s_calls.push_back(std::string("cancel ") + pszName + " " + std::to_string(dwFlags) + " " + std::to_string(bForce));
        return NO_ERROR;
    }
    static NetworkConnector Connector()
    {
        // Resetting both statics here keeps the calls and the failure code of an earlier engine
        // out of the next check.
        s_calls.clear();
        s_dwAddResult = NO_ERROR;
        return NetworkConnector{Add, Cancel};
    }
};
std::vector<std::string> FakeNetwork::s_calls;
DWORD FakeNetwork::s_dwAddResult = NO_ERROR;

} // namespace

// Path() ends in a separator, so tests may append a name with a plain +. The / operator of the
// temp folder is the other way to build a path.
TEST(LocalTransferEngine, UploadCreatesFoldersAndDownloadReplacesReadOnlyFiles)
{
    CTestTempFolder remote("lte_remote"), local("lte_local");
    CTestTempFolder::WriteFile(local / "source.txt", "backup data");
    CTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));

    // Mixed separators and trailing ones, as callers build remote paths.
    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "source.txt", remote.Path() + "a/b\\copy.txt\\"));
    EXPECT_EQ("backup data", CTestTempFolder::ReadFile(remote / "a\\b\\copy.txt"));

    // Windows refuses to overwrite a file with the read-only attribute, so the download passes
    // only if the engine deals with that attribute itself.
    CTestTempFolder::WriteFile(local / "restored.txt", "old");
    ::SetFileAttributesA((local / "restored.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, local / "restored.txt", remote.Path() + "a/b/copy.txt"));
    EXPECT_EQ("backup data", CTestTempFolder::ReadFile(local / "restored.txt"));

    // Neither new nor deep exists locally, so a download has to create the target's folders just
    // as an upload does.
    ASSERT_EQ(ERR_OK, engine.DownloadFile(nullptr, local / "new\\deep\\file.txt", remote.Path() + "a/b/copy.txt"));
    EXPECT_EQ("backup data", CTestTempFolder::ReadFile(local / "new\\deep\\file.txt"));
    // A local name with no folder part is refused as an argument error, although the remote file
    // exists.
    EXPECT_EQ(ERR_INVALID_ARG, engine.DownloadFile(nullptr, "bare-name.txt", remote.Path() + "a/b/copy.txt"));
}

// A restore that fails must not destroy the file it was meant to replace; a stop ends uploads
// as well as downloads, and keeps the copy that was there.
TEST(LocalTransferEngine, FailedOrCancelledDownloadKeepsTheOriginal)
{
    CTestTempFolder remote("lte_remote"), local("lte_local");
    CTestTempFolder::WriteFile(remote / "backup.txt", "backup copy");
    CTestTempFolder::WriteFile(local / "precious.txt", "good original");
    CLocalTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));

    // The source's folder exists and just the file is absent, which gives "file not found". A
    // missing folder has a code of its own, as the file info test shows.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.DownloadFile(nullptr, local / "precious.txt", remote / "missing.txt"));
    EXPECT_EQ("good original", CTestTempFolder::ReadFile(local / "precious.txt"));

    // Close acts as the stop. From here on transfers return ERROR_REQUEST_ABORTED, although the
    // source files are there and the targets could be written.
    ASSERT_EQ(ERR_OK, engine.Close());
    EXPECT_EQ(ERR_REQUEST_ABORTED, engine.DownloadFile(nullptr, local / "precious.txt", remote / "backup.txt"));
    EXPECT_EQ("good original", CTestTempFolder::ReadFile(local / "precious.txt"));
    // The whole list is compared, so a leftover temporary file would show up as a second name.
    EXPECT_EQ(std::vector<std::string>{"precious.txt"}, FilesIn(local.Path()));

    // A closed engine uploads nothing, new or over a copy; a new Create lets both run again.
    EXPECT_EQ(ERR_REQUEST_ABORTED, engine.UploadFile(nullptr, local / "precious.txt", remote / "up.txt"));
    EXPECT_EQ(ERR_REQUEST_ABORTED, engine.UploadFile(nullptr, local / "precious.txt", remote / "backup.txt"));
    EXPECT_EQ("backup copy", CTestTempFolder::ReadFile(remote / "backup.txt"));
    EXPECT_EQ(std::vector<std::string>{"backup.txt"}, FilesIn(remote.Path()));
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));
    EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "precious.txt", remote / "up.txt"));
    EXPECT_EQ("good original", CTestTempFolder::ReadFile(remote / "up.txt"));
    // This is the same call that was refused after Close. Its success shows that the closed state
    // caused the refusal and not the paths or the files.
    EXPECT_EQ(ERR_OK, engine.DownloadFile(nullptr, local / "precious.txt", remote / "backup.txt"));
    EXPECT_EQ("backup copy", CTestTempFolder::ReadFile(local / "precious.txt"));
}

// The failing upload comes first on purpose: the old copy has to hold its first text when that
// failure is checked, and the next upload then replaces it despite its read-only attribute.
TEST(LocalTransferEngine, UploadReplacesOldCopiesAndLeavesNothingWhenTheSourceIsMissing)
{
    CTestTempFolder remote("lte_remote"), local("lte_local");
    CTestTempFolder::WriteFile(local / "v2.txt", "second version");
    CTestTempFolder::WriteFile(remote / "doc.txt", "first version");
    ::SetFileAttributesA((remote / "doc.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    CLocalTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));

    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.UploadFile(nullptr, local / "gone.txt", remote / "doc.txt"));
    EXPECT_EQ("first version", CTestTempFolder::ReadFile(remote / "doc.txt"));
    EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "v2.txt", remote / "doc.txt"));
    EXPECT_EQ("second version", CTestTempFolder::ReadFile(remote / "doc.txt"));

    // The folder new doesn't exist beforehand. The checks cover files alone: whether an empty
    // folder new stays behind is left open, since FilesIn looks at the files of the top folder.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.UploadFile(nullptr, local / "gone.txt", remote / "new\\gone.txt"));
    EXPECT_FALSE(CTestTempFolder::Exists(remote / "new\\gone.txt"));
    EXPECT_EQ(std::vector<std::string>{"doc.txt"}, FilesIn(remote.Path()));
    // A target made of a separator alone names no file, so it is an argument error.
    EXPECT_EQ(ERR_INVALID_ARG, engine.UploadFile(nullptr, local / "v2.txt", "\\"));
}

// A copy to a new name is made without a look for the name first: the copy must still carry the
// source's attributes and times, and one that cannot read its source must leave the old copy.
TEST(LocalTransferEngine, CopyKeepsTimesAndAttributesAndAnUnreadableSourceLeavesTheOldCopy)
{
    CTestTempFolder remote("lte_remote"), local("lte_local");
    CTestTempFolder::WriteFile(local / "old.txt", "written long ago");
    // The third field is the day of the week, which SystemTimeToFileTime ignores. The value is 3
    // February 2001, 04:05:06.
    SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME ftOld;
    ::SystemTimeToFileTime(&st, &ftOld);
    {
        // The time has to be set before the file is made read-only further down, because a
        // read-only file can't be opened for writing. The handle is closed at once, since share
        // mode 0 would keep the engine from reading the source.
        HANDLE h = ::CreateFileA((local / "old.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        ::SetFileTime(h, nullptr, nullptr, &ftOld);
        ::CloseHandle(h);
    }
    ::SetFileAttributesA((local / "old.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    CTestTempFolder::WriteFile(local / "held.txt", "second version");
    CTestTempFolder::WriteFile(remote / "doc.txt", "first version");
    CLocalTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));

    ASSERT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "old.txt", remote / "sub\\copy.txt"));
    EXPECT_EQ("written long ago", CTestTempFolder::ReadFile(remote / "sub\\copy.txt"));
    WIN32_FILE_ATTRIBUTE_DATA copy;
    ASSERT_TRUE(::GetFileAttributesExA((remote / "sub\\copy.txt").c_str(), GetFileExInfoStandard, &copy));
    // Compares the full FILETIME, so a copy stamped with the moment of copying fails.
    EXPECT_EQ(0, ::CompareFileTime(&ftOld, &copy.ftLastWriteTime));
    EXPECT_TRUE(copy.dwFileAttributes & FILE_ATTRIBUTE_READONLY);

    // Another program holds the source without sharing it.
    HANDLE hHeld = ::CreateFileA((local / "held.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
    // Which code comes back is left open, as the three calls need not fail at the same step. What
    // counts is that none of them reports success.
    EXPECT_NE(ERR_OK, engine.UploadFile(nullptr, local / "held.txt", remote / "doc.txt"));
    // The two folders swap roles here: the held file is the remote source and doc.txt is the local
    // target, so the download has an old copy to lose too.
    EXPECT_NE(ERR_OK, engine.DownloadFile(nullptr, remote / "doc.txt", local / "held.txt"));
    // With no old copy at the target, the failure must leave no new.txt either. The listing below
    // checks that.
    EXPECT_NE(ERR_OK, engine.UploadFile(nullptr, local / "held.txt", remote / "new.txt"));
    ::CloseHandle(hHeld);
    EXPECT_EQ("first version", CTestTempFolder::ReadFile(remote / "doc.txt"));
    EXPECT_EQ((std::vector<std::string>{"doc.txt"}), FilesIn(remote.Path()));
}

TEST(LocalTransferEngine, FileInfoGivesKindSizeAndLastWriteTimeInUtc)
{
    CTestTempFolder remote("lte_remote");
    CTestTempFolder::WriteFile(remote / "f.bin", std::string(12345, 'x'));
    {
        HANDLE h = ::CreateFileA((remote / "f.bin").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        // 24 December 2005, 23:45:30 in UTC. The late hour helps: shown as local time one hour
        // east of UTC it would be 00:45 on the 25th, so day and hour would both be wrong.
        SYSTEMTIME st = {2005, 12, 0, 24, 23, 45, 30, 0};
        FILETIME ft;
        ::SystemTimeToFileTime(&st, &ft);
        ::SetFileTime(h, nullptr, nullptr, &ft);
        ::CloseHandle(h);
    }
    CLocalTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));
    CFTPListing::FileInfo info;
    // A marker value. GetFileInfo must leave this field as the caller set it, which is checked
    // after the other fields.
    info.time.nReserved = 7;
    // The trailing separator is cut before the lookup, and strName comes back without it.
    ASSERT_EQ(ERR_OK, engine.GetFileInfo(remote.Path() + "f.bin\\", info));
    EXPECT_EQ("f.bin", info.strName);
    // Type 2 is a file; the listing test expects 1 for a folder.
    EXPECT_EQ(2, info.nType);
    EXPECT_EQ(12345u, info.nSize);
    EXPECT_EQ(2005, info.date.nYear);
    EXPECT_EQ(12, info.date.nMonth);
    EXPECT_EQ(24, info.date.nDay);
    EXPECT_EQ(23, info.time.nHour);
    EXPECT_EQ(45, info.time.nMinute);
    EXPECT_EQ(30, info.time.nSecond);
    EXPECT_EQ(7, info.time.nReserved);

    // A missing file and a missing folder on the way to it give different codes, so a caller can
    // tell them apart. An existing folder gives access denied, because this call answers for
    // files.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.GetFileInfo(remote / "none.bin", info));
    EXPECT_EQ(ERR_PATH_NOT_FOUND, engine.GetFileInfo(remote / "no\\none.bin", info));
    EXPECT_EQ(ERR_ACCESS_DENIED, engine.GetFileInfo(remote.Path(), info));
}

TEST(LocalTransferEngine, ListAppendsEntriesAndReportsMissingFolders)
{
    CTestTempFolder remote("lte_remote");
    CLocalTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));
    CFTPListing listing;
    EXPECT_EQ(ERR_OK, engine.GetList(remote.Path(), listing));
    // An empty folder is a success with two empty lists, so the "." and ".." entries that Windows
    // reports must have been filtered out.
    EXPECT_TRUE(listing.lstFiles.empty() && listing.lstFolders.empty());
    EXPECT_EQ(ERR_PATH_NOT_FOUND, engine.GetList(remote / "missing", listing));

    ::CreateDirectoryA((remote / "sub").c_str(), nullptr);
    CTestTempFolder::WriteFile(remote / "a.txt", "12");
    CTestTempFolder::WriteFile(remote / "b.txt", "");
    // Stands for a result the caller already has. GetList must add to the lists without clearing
    // them, so "kept" has to appear beside the new names.
    CFTPListing::FileInfo earlier;
    earlier.strName = "kept";
    listing.lstFiles.push_back(earlier);
    // Cuts the last separator off the path: a folder may be named with or without it.
    ASSERT_EQ(ERR_OK, engine.GetList(remote.Path().substr(0, remote.Path().size() - 1), listing));
    EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "kept"}), Names(listing.lstFiles));
    EXPECT_EQ(std::vector<std::string>{"sub"}, Names(listing.lstFolders));
    EXPECT_EQ(1, listing.lstFolders.front().nType);
}

TEST(LocalTransferEngine, DeleteRefusesReadOnlyFilesAndFoldersWithContents)
{
    CTestTempFolder remote("lte_remote");
    ::CreateDirectoryA((remote / "full").c_str(), nullptr);
    CTestTempFolder::WriteFile(remote / "full\\f.txt", "x");
    CTestTempFolder::WriteFile(remote / "ro.txt", "x");
    ::SetFileAttributesA((remote / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    CLocalTransferEngine engine;
    ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(remote.Path())));

    // Uploads and downloads replace read-only files, but DeleteFile respects the attribute and
    // leaves the file in place.
    EXPECT_EQ(ERR_ACCESS_DENIED, engine.DeleteFile(remote / "ro.txt"));
    EXPECT_TRUE(CTestTempFolder::Exists(remote / "ro.txt"));
    // DeleteFolder doesn't empty a folder first. The caller has to delete the contents and then
    // the folder, in the order used next.
    EXPECT_EQ(ERR_DIR_NOT_EMPTY, engine.DeleteFolder(remote / "full"));
    EXPECT_EQ(ERR_OK, engine.DeleteFile(remote.Path() + "full/f.txt"));
    EXPECT_EQ(ERR_OK, engine.DeleteFolder(remote.Path() + "full"));
    EXPECT_FALSE(CTestTempFolder::Exists(remote / "full"));
    EXPECT_EQ(ERR_FILE_NOT_FOUND, engine.DeleteFile(remote / "full.txt"));

    // Starts with some text, so the check fails if GetHomeFolder reports success without writing
    // to the string.
    std::string strHome = "x";
    EXPECT_EQ(ERR_OK, engine.GetHomeFolder(strHome));
    EXPECT_EQ("", strHome);
}

TEST(LocalTransferEngine, ConnectsSharesWithTheSetsCredentialsOnly)
{
    {
        CLocalTransferEngine engine(FakeNetwork::Connector());
        ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder("\\\\server\\share\\backup\\", "alice", "s3cret")));
        EXPECT_EQ("\\\\server\\share\\backup", engine.GetConnectedName());
        EXPECT_EQ(ERR_OK, engine.Close());
        // The second Close and the destructor after it find nothing to cancel: the log below holds
        // a single cancel.
        EXPECT_EQ(ERR_OK, engine.Close());
    }
    EXPECT_EQ((std::vector<std::string>{"add \\\\server\\share\\backup s3cret alice 0",
                                         "cancel \\\\server\\share\\backup 0 0"}),
              FakeNetwork::s_calls);

    // Create succeeds for each of these without a network call: a drive path, a share without a
    // user name, two backslashes with nothing after them, and a share written with forward
    // slashes.
    const HostInfo noConnection[] = {Folder("C:\\Backup\\", "alice", "pw"), Folder("\\\\server\\share", "", "pw"),
                                     Folder("\\\\", "alice", "pw"), Folder("//server/share", "alice", "pw")};
    for (const HostInfo& info : noConnection)
    {
        {
            // The inner braces end the engine's life before the log is read, so a stray cancel
            // from the destructor would be caught too.
            CLocalTransferEngine engine(FakeNetwork::Connector());
            EXPECT_EQ(ERR_OK, engine.Create(nullptr, info));
        }
        EXPECT_TRUE(FakeNetwork::s_calls.empty()) << info.strFolder;
    }

    // A share path of separators alone still asks, with the empty remote name.
    {
        CLocalTransferEngine engine(FakeNetwork::Connector());
        // Has to follow the construction above, because Connector() resets the result to NO_ERROR.
        FakeNetwork::s_dwAddResult = ERROR_BAD_NET_NAME;
        EXPECT_EQ(ErrorFromWin32(ERROR_BAD_NET_NAME), engine.Create(nullptr, Folder("\\\\\\/", "alice", "pw")));
        EXPECT_EQ("", engine.GetConnectedName());
    }
    // The two blanks after "add" enclose the empty remote name. No cancel follows, since a
    // connection that failed is not recorded as connected.
    EXPECT_EQ((std::vector<std::string>{"add  pw alice 0"}), FakeNetwork::s_calls);
}

// A connection made with the set's credentials must not stay for other programs to use.
TEST(LocalTransferEngine, DestroyingTheEngineCancelsItsConnection)
{
    {
        CLocalTransferEngine* pEngine = new CLocalTransferEngine(FakeNetwork::Connector());
        std::unique_ptr<CLocalTransferEngine> owner(pEngine);
        // Nothing here calls Close, so the cancel in the log can come only from the destructor.
        ASSERT_EQ(ERR_OK, pEngine->Create(nullptr, Folder("\\\\nas\\backups", "bob", "pw")));
    }
    EXPECT_EQ((std::vector<std::string>{"add \\\\nas\\backups pw bob 0", "cancel \\\\nas\\backups 0 0"}),
              FakeNetwork::s_calls);

    // A second Create does not leave the first connection behind either.
    {
        CLocalTransferEngine engine(FakeNetwork::Connector());
        ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder("\\\\nas\\a", "bob", "pw")));
        ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder("\\\\nas\\b", "bob", "pw")));
    }
    // The old connection is cancelled before the new one is added, and the destructor then cancels
    // just the second. A cancel for the first share at the end would mean that Create had kept it.
    EXPECT_EQ((std::vector<std::string>{"add \\\\nas\\a pw bob 0", "cancel \\\\nas\\a 0 0", "add \\\\nas\\b pw bob 0",
                                         "cancel \\\\nas\\b 0 0"}),
              FakeNetwork::s_calls);
}

// Wine has no network provider: the connection fails with the system's own code.
TEST(LocalTransferEngine, RealNetworkConnectionFailureIsReportedWithItsCode)
{
    NETRESOURCEA resource = {};
    // A writable array, because lpRemoteName is not a pointer to const.
    char szName[] = "\\\\vk-no-such-server\\share";
    resource.lpRemoteName = szName;
    // Asks the system first and takes its answer as the expected code. The failure differs between
    // systems, so a fixed code would tie the test to one of them.
    DWORD dwExpected = ::WNetAddConnection2A(&resource, "pw", "user", 0);
    if (dwExpected == NO_ERROR)
    {
        ::WNetCancelConnection2A(szName, 0, TRUE);
        GTEST_SKIP() << "this system connected to a server that does not exist";
    }
    CTransferEngine engine;
    // This path ends in a backslash and the name above doesn't. The engine cuts it, so both calls
    // ask for the same share.
    EXPECT_EQ(ErrorFromWin32((long)dwExpected), engine.Create(nullptr, Folder("\\\\vk-no-such-server\\share\\", "user", "pw")));
}

// Wine maps \\server\share to dosdevices\unc\server\share inside its prefix.
TEST(LocalTransferEngine, NetworkPathsWorkThroughTheUncMapping)
{
    const char* szPrefix = std::getenv("WINEPREFIX");
    // Needs an absolute Unix path, because it is put behind Z:, the drive Wine normally maps to
    // the Unix root. Anywhere else the test is skipped.
    if (szPrefix == nullptr || *szPrefix != '/')
        GTEST_SKIP() << "not running under wine";
    // The process id keeps test runs at the same time from sharing a server folder.
    const std::string strServer = "vkunc" + std::to_string(::GetCurrentProcessId());
    std::string strUncRoot = std::string("Z:") + szPrefix + "\\dosdevices\\unc";
    for (char& c : strUncRoot)
        if (c == '/') c = '\\';
    // A new prefix has no unc folder yet; servers appear as folders inside it.
    ASSERT_TRUE(::CreateDirectoryA(strUncRoot.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string strUnix = strUncRoot + "\\" + strServer;
    ASSERT_TRUE(::CreateDirectoryA(strUnix.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    ::CreateDirectoryA((strUnix + "\\share").c_str(), nullptr);
    CTestTempFolder local("lte_local");
    CTestTempFolder::WriteFile(local / "doc.txt", "over the share");
    // The same folder as the one just made, now named as a share. The engine gets this form alone,
    // while setup and cleanup use the Z: form.
    const std::string strShare = "\\\\" + strServer + "\\share\\";
    {
        CTransferEngine engine;
        // No user name is given, so the engine uses the share without asking for a connection.
        ASSERT_EQ(ERR_OK, engine.Create(nullptr, Folder(strShare)));
        EXPECT_EQ(ERR_OK, engine.UploadFile(nullptr, local / "doc.txt", strShare + "set/doc.txt"));
        CFTPListing listing;
        EXPECT_EQ(ERR_OK, engine.GetList(strShare + "set/", listing));
        EXPECT_EQ(std::vector<std::string>{"doc.txt"}, Names(listing.lstFiles));
        EXPECT_EQ(ERR_OK, engine.DownloadFile(nullptr, local / "back.txt", strShare + "set/doc.txt"));
        EXPECT_EQ("over the share", CTestTempFolder::ReadFile(local / "back.txt"));
        CFTPListing::FileInfo info;
        EXPECT_EQ(ERR_OK, engine.GetFileInfo(strShare + "set/doc.txt", info));
        // "over the share" has 14 characters.
        EXPECT_EQ(14u, info.nSize);
        // The file goes before its folder, as DeleteFolder refuses one with contents. Both must be
        // gone for the RemoveDirectoryA calls below to work, since these remove empty folders
        // only. The unc folder itself stays.
        EXPECT_EQ(ERR_OK, engine.DeleteFile(strShare + "set/doc.txt"));
        EXPECT_EQ(ERR_OK, engine.DeleteFolder(strShare + "set"));
        EXPECT_EQ(ERR_OK, engine.Close());
    }
    ::RemoveDirectoryA((strUnix + "\\share").c_str());
    ::RemoveDirectoryA(strUnix.c_str());
}
