/*
 * Checks the file helpers for size, folder creation, forced deletion and copying against a real
 * temporary folder. Copying builds on the other behaviours: it makes missing folders and replaces
 * a read-only file. The copy tests look at the destination folder afterwards as well as at the
 * result code, because a copy that fails must leave the old file, and a copy of either outcome
 * must leave no extra file.
 */
#include "foundation/FileUtils.h"

#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>


namespace
{
// The code a cancelled copy must return, derived from the Win32 error by the same conversion the
// tests use for other system failures.
const ErrorID ERR_REQUEST_ABORTED = ErrorFromWin32(ERROR_REQUEST_ABORTED);

bool IsReadOnly(const std::string& strPath)
{
    DWORD dwAttributes = ::GetFileAttributesA(strPath.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first comparison a missing file
    // would pass for a read-only one.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY);
}

}

TEST(FileUtils, QueryFileSize)
{
    CTestTempFolder folder("FileUtils");
    CTestTempFolder::WriteFile(folder / "five.bin", "12345");
    ::CreateDirectoryA((folder / "sub").c_str(), nullptr);
    EXPECT_EQ(5u, QueryFileSize(folder / "five.bin"));
    // The largest value marks failure, which leaves 0 free for real sizes. A folder also gives 0,
    // so a result of 0 does not prove that a file is there.
    EXPECT_EQ(UINT64_MAX, QueryFileSize(folder / "missing.bin"));
    EXPECT_EQ(0u, QueryFileSize(folder / "sub"));
}

TEST(FileUtils, CreateFolderPathMakesEveryMissingFolder)
{
    CTestTempFolder folder("FileUtils");
    // The paths cover backslashes, forward slashes and a closing separator of either kind. The
    // third shares a\b with the first, so only its last folder is new.
    const char* paths[] = {"a\\b\\c", "x/y/z/", "a\\b\\d\\"};
    for (const char* pszPath : paths)
    {
        std::string strPath = folder / pszPath;
        EXPECT_EQ(ERR_OK, CreateFolderPath(strPath)) << pszPath;
        EXPECT_TRUE(CTestTempFolder::Exists(strPath)) << pszPath;
        // The second call finds everything in place, and that counts as success.
        EXPECT_EQ(ERR_OK, CreateFolderPath(strPath)) << "existing: " << pszPath;
    }
}

TEST(FileUtils, CreateFolderPathRefusals)
{
    CTestTempFolder folder("FileUtils");
    CTestTempFolder::WriteFile(folder / "file", "x");
    EXPECT_EQ(ERR_INVALID_ARG, CreateFolderPath(""));
    // A server without a share names no place where a folder could be made.
    EXPECT_EQ(ERR_INVALID_ARG, CreateFolderPath("\\\\server"));
    EXPECT_EQ(ERR_INVALID_ARG, CreateFolderPath("\\\\server\\"));
    // The server and share are never created: naming only them creates nothing.
    EXPECT_EQ(ERR_OK, CreateFolderPath("\\\\vk-no-such-server\\share"));
    // A file in the way is the system's failure, passed on.
    EXPECT_EQ(ErrorFromWin32(ERROR_ALREADY_EXISTS), CreateFolderPath(folder / "file\\sub"));
}

TEST(FileUtils, DeleteFileForce)
{
    CTestTempFolder folder("FileUtils");
    std::string strPlain = folder / "plain.txt", strLocked = folder / "readonly.txt";
    CTestTempFolder::WriteFile(strPlain, "x");
    CTestTempFolder::WriteFile(strLocked, "x");
    ::SetFileAttributesA(strLocked.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(ERR_OK, DeleteFileForce(strPlain));
    // The system's own DeleteFile refuses a read-only file, so success here means the attribute
    // has been dealt with.
    EXPECT_EQ(ERR_OK, DeleteFileForce(strLocked));
    EXPECT_FALSE(CTestTempFolder::Exists(strPlain));
    EXPECT_FALSE(CTestTempFolder::Exists(strLocked));
    // The goal is that the file is gone, so one that never existed is a success. An empty path is
    // a caller's mistake instead.
    EXPECT_EQ(ERR_OK, DeleteFileForce(folder / "missing.txt"));
    EXPECT_EQ(ERR_INVALID_ARG, DeleteFileForce(""));
}

TEST(FileUtils, CopyCreatesTheFoldersAndReplacesAReadOnlyDestination)
{
    CTestTempFolder folder("FileUtils");
    std::string strSource = folder / "source.txt";
    CTestTempFolder::WriteFile(strSource, "new contents");

    std::string strFresh = folder / "deep\\er\\copy.txt";
    EXPECT_EQ(ERR_OK, CopyFileCreatingPath(strSource, strFresh, nullptr));
    EXPECT_EQ("new contents", CTestTempFolder::ReadFile(strFresh));

    std::string strOld = folder / "old\\copy.txt";
    ::CreateDirectoryA((folder / "old").c_str(), nullptr);
    CTestTempFolder::WriteFile(strOld, "old contents");
    ::SetFileAttributesA(strOld.c_str(), FILE_ATTRIBUTE_READONLY);
    BOOL bCancel = FALSE;
    // The closing backslash on the destination is tolerated: the copy lands in old\copy.txt and
    // creates no folder of that name. A cancel flag that is present but FALSE lets the copy run.
    EXPECT_EQ(ERR_OK, CopyFileCreatingPath(strSource, strOld + "\\", &bCancel));
    EXPECT_EQ("new contents", CTestTempFolder::ReadFile(strOld));
    EXPECT_FALSE(IsReadOnly(strOld));
    // Only the copy itself may remain, with no temporary file or renamed old version beside it.
    EXPECT_EQ(1, CountFiles(folder / "old\\"));
}

TEST(FileUtils, FailedCopyKeepsTheOldDestination)
{
    CTestTempFolder folder("FileUtils");
    std::string strDestination = folder / "keep.txt";
    CTestTempFolder::WriteFile(strDestination, "old contents");
    ::SetFileAttributesA(strDestination.c_str(), FILE_ATTRIBUTE_READONLY);

    EXPECT_EQ(ERR_FILE_NOT_FOUND, CopyFileCreatingPath(folder / "missing.txt", strDestination, nullptr));
    EXPECT_EQ("old contents", CTestTempFolder::ReadFile(strDestination));
    // The attribute must survive as well as the contents, so a copy may not strip it for good
    // before it knows that the source can be read.
    EXPECT_TRUE(IsReadOnly(strDestination));
    EXPECT_EQ(1, CountFiles(folder.Path()));
}

TEST(FileUtils, CancelledCopyKeepsTheOldDestination)
{
    CTestTempFolder folder("FileUtils");
    std::string strSource = folder / "big.bin", strDestination = folder / "out\\keep.bin";
    CTestTempFolder::WriteFile(strSource, std::string(1 << 20, 'n'));
    ::CreateDirectoryA((folder / "out").c_str(), nullptr);
    CTestTempFolder::WriteFile(strDestination, "old contents");

    // Cancelled before it starts; a copy stopped while it runs is the file copy's own test.
    BOOL bCancel = TRUE;
    EXPECT_EQ(ERR_REQUEST_ABORTED, CopyFileCreatingPath(strSource, strDestination, &bCancel));
    // Comparing inside EXPECT_TRUE keeps up to 1 MiB of text out of the failure message.
    EXPECT_TRUE(CTestTempFolder::ReadFile(strDestination) == "old contents");

    EXPECT_EQ(1, CountFiles(folder / "out\\"));
}

TEST(FileUtils, CopyRefusesADestinationWithoutFolder)
{
    CTestTempFolder folder("FileUtils");
    CTestTempFolder::WriteFile(folder / "source.txt", "x");
    // A bare file name would depend on the working folder, so it is refused just like an empty
    // path.
    EXPECT_EQ(ERR_INVALID_ARG, CopyFileCreatingPath(folder / "source.txt", "copy.txt", nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, CopyFileCreatingPath(folder / "source.txt", "", nullptr));
}
