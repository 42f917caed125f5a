/*
 * Checks the conversion of paths to their long form and the file calls that accept paths beyond
 * MAX_PATH. The first test compares conversions with literal results and asks when the long form
 * is needed. The second leads one file through its life in a deep folder on the real disk, and its
 * steps build on each other: the temporary file becomes the named file, and that one is written,
 * copied, listed and deleted.
 */
#include "foundation/LongPath.h"
#include "foundation/FileUtils.h"
#include "foundation/FindHandle.h"
#include "foundation/PathUtils.h"
#include "foundation/TempFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

TEST(LongPath, TheLongFormOfEachKindOfPath)
{
    const struct
    {
        const char* pszPath;
        const wchar_t* pszExpected;
    } cases[] = {
        {"C:\\data\\a.txt", L"\\\\?\\C:\\data\\a.txt"},
        // The long form takes every name as it stands: "." and ".." go, and "/" becomes "\".
        {"C:/data/./old/../a.txt", L"\\\\?\\C:\\data\\a.txt"},
        {"\\\\server\\share\\data\\a.txt", L"\\\\?\\UNC\\server\\share\\data\\a.txt"},
        {"\\\\?\\C:\\data\\a.txt", L"\\\\?\\C:\\data\\a.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.pszExpected), ToLongPathForm(c.pszPath)) << c.pszPath;
    EXPECT_FALSE(NeedsLongPathForm("C:\\data\\a.txt"));
    // Three characters for the drive and 250 for the name make 253, which is still below MAX_PATH
    // (260): the long form is asked for before the limit is reached.
    EXPECT_TRUE(NeedsLongPathForm("C:\\" + std::string(250, 'a')));
}

// Below a folder whose path alone passes MAX_PATH, every file call does what it does for a short
// path: a temporary name, a write, its size, a copy, a move, a listing, and the removal of all.
TEST(LongPath, FileCallsWorkBeyondMaxPath)
{
    CTestTempFolder scratch("longpath");
    // The two names and their separators add 120 + 1 + 150 + 1 = 272 characters, so the folder
    // passes MAX_PATH however short the scratch path is, while each single name stays below 255.
    const std::string strFolder = scratch.Path(std::string(120, 'f') + "\\" + std::string(150, 'g') + "\\");
    ASSERT_GT(strFolder.size(), (size_t)MAX_PATH);
    ASSERT_EQ(ERR_OK, CreateFolderPath(strFolder));
    EXPECT_TRUE(IsFolder(strFolder));

    std::string strTemp;
    ASSERT_TRUE(GetTempFileNameAnyLength(strFolder, "vkt", strTemp));
    EXPECT_EQ(strFolder, strTemp.substr(0, strFolder.size()));
    EXPECT_EQ(0u, QueryFileSize(strTemp));

    const std::string strFile = strFolder + std::string(200, 'n') + ".bin";
    {
        CTempFile file;
        file.Adopt(strTemp);
        ASSERT_EQ(ERR_OK, file.PutInPlace(strFile));
    }
    // OPEN_EXISTING creates nothing, so a valid handle shows that the moved file outlived the
    // CTempFile object of the block above.
    HANDLE hFile =
        CreateFileAnyLength(strFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
    DWORD nWritten = 0;
    EXPECT_TRUE(::WriteFile(hFile, "12345", 5, &nWritten, nullptr));
    ::CloseHandle(hFile);
    EXPECT_EQ(5u, QueryFileSize(strFile));

    const std::string strCopy = strFolder + "copy.bin";
    ASSERT_EQ(ERR_OK, CopyFileCreatingPath(strFile, strCopy, nullptr));
    EXPECT_EQ(5u, QueryFileSize(strCopy));
    ASSERT_TRUE(SetAttributesAnyLength(strCopy, FILE_ATTRIBUTE_READONLY));
    // Windows refuses a plain delete of a read-only file, so success here means that the attribute
    // did not stop the call.
    EXPECT_EQ(ERR_OK, DeleteFileForce(strCopy));

    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    CFindHandle find;
    for (bool bFound = find.FindFirst((strFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
        names.insert(data.cFileName);
    find.Close();
    // The temporary name and copy.bin must both be gone by now. The set makes the order of the
    // listing irrelevant.
    EXPECT_EQ((std::set<std::string>{".", "..", std::string(200, 'n') + ".bin"}), names);

    EXPECT_TRUE(DeleteFileAnyLength(strFile));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetAttributesAnyLength(strFile));
    // Windows removes a folder only when it is empty, hence the order: the file, the inner folder,
    // then its parent.
    EXPECT_TRUE(RemoveFolderAnyLength(strFolder));
    EXPECT_TRUE(RemoveFolderAnyLength(scratch.Path(std::string(120, 'f'))));
}
