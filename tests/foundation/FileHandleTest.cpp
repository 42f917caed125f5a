/*
 * Checks who owns a Windows file handle held by CFileHandle and when it is closed: on Close, on
 * destruction, on a new Create and on Attach of another handle. Files are opened without sharing,
 * so CanOpenExclusively can tell from outside whether a handle is still open. Expecting it to fail
 * proves the file is held; expecting it to succeed proves it was released.
 */
#include "foundation/FileHandle.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// An exclusive open succeeds only when no other handle to the file is open.
bool CanOpenExclusively(const std::string& strPath)
{
    HANDLE hFile = ::CreateFileA(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(hFile);
    return true;
}
}

TEST(FileHandle, MissingFileGivesNotFoundAndHoldsNothing)
{
    CTestTempFolder folder("FileHandle");
    CFileHandle file;
    EXPECT_EQ(ERR_FILE_NOT_FOUND,
              file.Create((folder / "missing.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A failed open must leave the object closed, not holding INVALID_HANDLE_VALUE as if it were a
    // file.
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileHandle, CloseAndDestructionReleaseTheFile)
{
    CTestTempFolder folder("FileHandle");
    std::string strPath = folder / "held.bin";
    {
        CFileHandle file;
        ASSERT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(file.IsOpen());
        EXPECT_FALSE(CanOpenExclusively(strPath));
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(CanOpenExclusively(strPath));

        // Opened again after Close so that the destructor has a handle to release at the end of
        // the scope.
        ASSERT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    EXPECT_TRUE(CanOpenExclusively(strPath));
}

TEST(FileHandle, CreateClosesTheFileHeldBefore)
{
    CTestTempFolder folder("FileHandle");
    std::string strFirst = folder / "first.bin", strSecond = folder / "second.bin";
    // Declared after the folder and so destroyed before it, which closes the handle first.
    CFileHandle file;
    ASSERT_EQ(ERR_OK, file.Create(strFirst.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Even a failing open lets go of the old file.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, file.Create(strSecond.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(CanOpenExclusively(strFirst));
}

TEST(FileHandle, AttachTakesOwnership)
{
    CTestTempFolder folder("FileHandle");
    std::string strFirst = folder / "first.bin", strSecond = folder / "second.bin";
    // Opened directly, as ownership passes to the object below; the test must not close these
    // handles itself once they are attached.
    HANDLE hFirst = ::CreateFileA(strFirst.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    HANDLE hSecond = ::CreateFileA(strSecond.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFirst);
    ASSERT_NE(INVALID_HANDLE_VALUE, hSecond);
    {
        CFileHandle file;
        file.Attach(hFirst);
        // Closing the old handle without comparing the two would shut the very handle being
        // attached.
        file.Attach(hFirst);   // the same handle stays open
        EXPECT_FALSE(CanOpenExclusively(strFirst));
        // A different handle replaces the first one, which the object then has to close.
        file.Attach(hSecond);
        EXPECT_TRUE(CanOpenExclusively(strFirst));
        EXPECT_FALSE(CanOpenExclusively(strSecond));
    }
    EXPECT_TRUE(CanOpenExclusively(strSecond));
}
