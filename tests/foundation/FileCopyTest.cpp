/*
 * Checks CopyFileInChunks on real files in a temporary folder. Its arguments are the source, the
 * destination, an optional stop flag, whether an existing destination is refused and, in one
 * overload, a buffer the caller keeps between copies. The tests compare the copied bytes, the time
 * stamp and the attributes, then look at what is left at the destination when a copy is refused,
 * cannot start or is stopped halfway.
 */
#include "foundation/FileCopy.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
// Windows error numbers brought into ErrorID form, so that they compare directly with the results
// of the copy.
const ErrorID ERR_REQUEST_ABORTED = ErrorFromWin32(ERROR_REQUEST_ABORTED);
const ErrorID ERR_FILE_EXISTS = ErrorFromWin32(ERROR_FILE_EXISTS);
// The sizes below test the boundary between pieces only while this equals the piece size used by
// the copy.
const size_t CHUNK = 1024 * 1024;

// The i / 251 term makes the pieces differ: byte 0 is 0, while the first byte of the second CHUNK
// is 4177 cut to 81. Pieces that are swapped or written twice therefore show.
std::string Pattern(size_t nSize)
{
    std::string strData(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i)
        strData[i] = (char)(i * 7 + i / 251);
    return strData;
}

// A missing file counts as size 0, which lets the stopping thread poll before the copy has been
// created.
uint64_t SizeOf(const std::string& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // For 4 GiB the halves are 1 and 0.
    return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// ASSERT returns from this function alone, so a caller has to wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void SetLastWriteTime(const std::string& strPath, const FILETIME& ftWritten)
{
    HANDLE hFile = ::CreateFileA(strPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    ::SetFileTime(hFile, nullptr, nullptr, &ftWritten);
    ::CloseHandle(hFile);
}
}   // namespace

// Sizes around the chunk, where a copy in pieces goes wrong first.
TEST(FileCopy, CopiesEveryByteOfFilesOfAnySize)
{
    CTestTempFolder folder("FileCopy");
    for (size_t nSize : {(size_t)0, (size_t)1, CHUNK - 1, CHUNK, CHUNK + 1, 3 * CHUNK + 5})
    {
        SCOPED_TRACE(nSize);
        const std::string strData = Pattern(nSize), strSource = folder / "source.bin", strCopy = folder / "copy.bin";
        CTestTempFolder::WriteFile(strSource, strData);
        ASSERT_EQ(ERR_OK, CopyFileInChunks(strSource, strCopy, nullptr, false));
        EXPECT_TRUE(CTestTempFolder::ReadFile(strCopy) == strData);
        // The second copy finds the first one in place and must replace it, since the last
        // argument is false.
        ASSERT_EQ(ERR_OK, CopyFileInChunks(strSource, strCopy, nullptr, false)) << "over the copy";
        EXPECT_TRUE(CTestTempFolder::ReadFile(strCopy) == strData);
    }
}

// A caller's one buffer serves every copy in turn: nothing of a larger file copied before
// reaches a smaller one, or an empty one, copied after it.
TEST(FileCopy, OneBufferServesFilesOfEverySizeInTurn)
{
    CTestTempFolder folder("FileCopy");
    CCopyBuffer buffer;
    char nSeed = 0;
    for (size_t nSize : {3 * CHUNK + 5, (size_t)1000, (size_t)0, CHUNK + 1, (size_t)1, CHUNK, CHUNK - 1, (size_t)17})
    {
        SCOPED_TRACE(nSize);
        std::string strData = Pattern(nSize);
        // The seed runs on from file to file, so leftovers in the buffer cannot pass for new data.
        // After the first file it stands at 5, and the second file starts with 0 ^ 6 where the
        // first started with 0 ^ 1.
        for (char& c : strData)
            c = (char)(c ^ ++nSeed);
        const std::string strSource = folder / "source.bin", strCopy = folder / "copy.bin";
        CTestTempFolder::WriteFile(strSource, strData);
        ASSERT_EQ(ERR_OK, CopyFileInChunks(strSource, strCopy, nullptr, false, buffer));
        EXPECT_TRUE(CTestTempFolder::ReadFile(strCopy) == strData);
    }
}

TEST(FileCopy, KeepsTheLastWriteTimeAndAttributes)
{
    CTestTempFolder folder("FileCopy");
    const std::string strSource = folder / "source.txt", strCopy = folder / "copy.txt";
    CTestTempFolder::WriteFile(strSource, "written long ago");
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so 0 does no
    // harm.
    SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 6, 0};
    FILETIME ftOld;
    ::SystemTimeToFileTime(&st, &ftOld);
    // The time has to be set before the read-only attribute, which would make opening the file for
    // writing fail.
    ASSERT_NO_FATAL_FAILURE(SetLastWriteTime(strSource, ftOld));
    ::SetFileAttributesA(strSource.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    ASSERT_EQ(ERR_OK, CopyFileInChunks(strSource, strCopy, nullptr, true));
    WIN32_FILE_ATTRIBUTE_DATA copy;
    ASSERT_TRUE(::GetFileAttributesExA(strCopy.c_str(), GetFileExInfoStandard, &copy));
    EXPECT_EQ(0, ::CompareFileTime(&ftOld, &copy.ftLastWriteTime));
    // Masked to the two bits under test, because the file system may set others, such as the
    // archive bit.
    EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              copy.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ::SetFileAttributesA(strSource.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesA(strCopy.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// What is there stays when the copy may not replace it or cannot read its source; a copy that
// is stopped before it begins makes nothing.
TEST(FileCopy, LeavesTheDestinationAloneWhenItCannotCopy)
{
    CTestTempFolder folder("FileCopy");
    const std::string strSource = folder / "source.txt", strOld = folder / "old.txt";
    CTestTempFolder::WriteFile(strSource, "new");
    CTestTempFolder::WriteFile(strOld, "old");

    // The last argument true means that an existing destination is refused.
    EXPECT_EQ(ERR_FILE_EXISTS, CopyFileInChunks(strSource, strOld, nullptr, true));
    EXPECT_EQ("old", CTestTempFolder::ReadFile(strOld));
    // Replacing is allowed here, so the old text survives only if the destination is left
    // untouched until the source has been opened.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, CopyFileInChunks(folder / "missing.txt", strOld, nullptr, false));
    EXPECT_EQ("old", CTestTempFolder::ReadFile(strOld));
    BOOL bStop = TRUE;
    EXPECT_EQ(ERR_REQUEST_ABORTED, CopyFileInChunks(strSource, strOld, &bStop, false));
    EXPECT_EQ("old", CTestTempFolder::ReadFile(strOld));
    EXPECT_EQ(ERR_REQUEST_ABORTED, CopyFileInChunks(strSource, folder / "new.txt", &bStop, false));
    EXPECT_FALSE(CTestTempFolder::Exists(folder / "new.txt"));
}

// A stop from another thread while a large file is being copied ends the copy where it stands,
// and the part written is gone.
TEST(FileCopy, AStopDuringTheCopyEndsItAndRemovesThePartWritten)
{
    CTestTempFolder folder("FileCopy");
    const std::string strSource = folder / "large.bin", strCopy = folder / "copy.bin";
    // Far more than is copied in the moment the stop takes; a sparse file costs no time to make.
    const uint64_t nLarge = 4ull * 1024 * 1024 * 1024;
    {
        HANDLE hFile = ::CreateFileA(strSource.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
        LARGE_INTEGER end;
        // 4 GiB needs 33 bits, so the position goes through the 64-bit LARGE_INTEGER.
        end.QuadPart = (LONGLONG)nLarge;
        EXPECT_TRUE(::SetFilePointerEx(hFile, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(hFile));
        ::CloseHandle(hFile);
    }
    volatile BOOL bStop = FALSE;
    // Lets the stopping thread leave its loop if the copy ends before CHUNK bytes are there;
    // without it join would wait for ever.
    std::atomic<bool> bCopyEnded{false};
    std::atomic<uint64_t> nSizeAtStop{0};
    std::thread stopper([&] {
        while (!bCopyEnded && SizeOf(strCopy) < CHUNK)
            ::Sleep(1);
        // Measured before the flag is set, because the stopped copy removes its file and the size
        // would then read as 0.
        nSizeAtStop = SizeOf(strCopy);
        bStop = TRUE;
    });
    const ErrorID nResult = CopyFileInChunks(strSource, strCopy, &bStop, false);
    bCopyEnded = true;
    stopper.join();
    EXPECT_EQ(ERR_REQUEST_ABORTED, nResult);
    // Shows that the stop was requested while part of the file was still to be copied.
    EXPECT_LT(nSizeAtStop.load(), nLarge);
    EXPECT_FALSE(CTestTempFolder::Exists(strCopy));
}
