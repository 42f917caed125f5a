#include "engine/RegistryEditor.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
// Test cases run as parallel processes: each owns the scratch key named after its process.
std::string ScratchKey()
{
    return "Software\\VaultkeepTest\\RegistryEditorTest\\" + std::to_string(::GetCurrentProcessId());
}

std::string ReadAll(const std::string& strPath)
{
    std::string strData;
    HANDLE hFile = ::CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD dwRead = 0;
    while (::ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead)
        strData.append(buffer, dwRead);
    ::CloseHandle(hFile);
    return strData;
}

bool Exists(const std::string& strPath)
{
    return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FILETIME LastWrite(const std::string& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ::GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// The scratch key of this program under HKCU, removed before and after.
class RegistryEditorTest : public ::testing::Test
{
protected:
    RegistryEditorTest()
        : tree("RegistryEditorTest"),
          strScratch(ScratchKey()),
          strSubKey(strScratch + "\\Settings"),
          strKeyPath("HKEY_CURRENT_USER\\" + strSubKey)
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, strScratch.c_str());
    }
    ~RegistryEditorTest() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, strScratch.c_str());
        // Only succeeds once the last process's key is gone.
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VaultkeepTest\\RegistryEditorTest");
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VaultkeepTest");
    }

    void SetValue(const char* pszName, const std::string& strValue)
    {
        HKEY hKey;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, strSubKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &hKey, nullptr));
        ::RegSetValueExA(hKey, pszName, 0, REG_SZ, (const BYTE*)strValue.c_str(), (DWORD)strValue.size() + 1);
        ::RegCloseKey(hKey);
    }

    std::string GetValue(const char* pszName)
    {
        char buffer[256] = {};
        DWORD dwSize = sizeof(buffer);
        if (::RegGetValueA(HKEY_CURRENT_USER, strSubKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, buffer, &dwSize))
            return "<missing>";
        return buffer;
    }

    CTestTempFolder tree;
    std::string strScratch;
    std::string strSubKey;
    std::string strKeyPath;
};
}

TEST(RegFilePath, IsTheKeysLastComponentInTheRegFilesFolder)
{
    std::string strPath = GetRegFilePath("HKEY_CURRENT_USER\\Software\\Foo");
    const std::string strTail = "\\Vaultkeep\\RegFiles\\Foo.reg";
    ASSERT_GT(strPath.size(), strTail.size());
    EXPECT_EQ(strTail, strPath.substr(strPath.size() - strTail.size()));
    EXPECT_EQ(GetRegFilePath("HKEY_CURRENT_USER\\A\\Settings"), GetRegFilePath("HKEY_LOCAL_MACHINE\\B\\Settings"));
}

// The way the engine keeps an exported key: export beside the old file with "_", keep the old
// file when the new export is equal, replace it when not, and import it after a restore.
TEST_F(RegistryEditorTest, ExportReexportChangeAndImportWithTheRealEditor)
{
    SetValue("Colour", "blue");
    SetValue("Size", "10");
    const std::string strFile = tree.Path("Settings.reg");
    ASSERT_EQ(ERR_OK, ExportRegKey(strKeyPath, strFile));
    ASSERT_TRUE(Exists(strFile));
    const std::string strFirst = ReadAll(strFile);
    // UTF-16 text: look for the key name with zero bytes between the characters.
    std::string strWide;
    for (char ch : std::string("blue"))
        strWide += std::string(1, ch) + '\0';
    EXPECT_NE(std::string::npos, strFirst.find(strWide));

    // Unchanged key: the new export equals the old file, which stays untouched.
    const FILETIME ftBefore = LastWrite(strFile);
    ::Sleep(20);
    ASSERT_EQ(ERR_OK, ExportRegKey(strKeyPath, strFile + "_"));
    ASSERT_TRUE(FilesEqual(strFile, strFile + "_"));
    ASSERT_TRUE(::DeleteFileA((strFile + "_").c_str()));
    const FILETIME ftAfter = LastWrite(strFile);
    EXPECT_EQ(0, ::CompareFileTime(&ftBefore, &ftAfter));
    EXPECT_EQ(strFirst, ReadAll(strFile));

    // Changed key: the new export differs and replaces the old file.
    SetValue("Colour", "green");
    ASSERT_EQ(ERR_OK, ExportRegKey(strKeyPath, strFile + "_"));
    ASSERT_FALSE(FilesEqual(strFile, strFile + "_"));
    ASSERT_EQ(ERR_OK, PutFileInPlace(strFile, strFile + "_"));
    EXPECT_FALSE(Exists(strFile + "_"));
    EXPECT_NE(strFirst, ReadAll(strFile));

    // Restore: the key is gone, the import brings back the last export.
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeA(HKEY_CURRENT_USER, strScratch.c_str()));
    EXPECT_EQ("<missing>", GetValue("Colour"));
    ASSERT_EQ(ERR_OK, ImportRegFile(strFile));
    EXPECT_EQ("green", GetValue("Colour"));
    EXPECT_EQ("10", GetValue("Size"));
}

TEST_F(RegistryEditorTest, ExportOfAMissingKeyLeavesTheOldFileComparingUnequal)
{
    const std::string strFile = tree.Path("Gone.reg");
    tree.File("Gone.reg", "old export");
    ASSERT_EQ(ERR_OK, ExportRegKey(strKeyPath + "\\NoSuchKey", strFile + "_"));
    EXPECT_FALSE(FilesEqual(strFile, strFile + "_"));
    // The replacement fails without its source, and the old export survives.
    if (!Exists(strFile + "_"))
    {
        EXPECT_NE(ERR_OK, PutFileInPlace(strFile, strFile + "_"));
        EXPECT_EQ("old export", ReadAll(strFile));
    }
}

TEST_F(RegistryEditorTest, QuotesCannotSmuggleArgumentsToTheEditor)
{
    SetValue("Colour", "blue");
    const std::string strFile = tree.Path("Evil.reg");
    EXPECT_EQ(ERR_INVALID_ARG, ExportRegKey(strKeyPath + "\" \"HKEY_CURRENT_USER\\Software", strFile));
    EXPECT_EQ(ERR_INVALID_ARG, ExportRegKey(strKeyPath, strFile + "\" /s \"x"));
    EXPECT_EQ(ERR_INVALID_ARG, ImportRegFile(tree.Root()));
    EXPECT_FALSE(Exists(strFile));
}

TEST(RunRegedit, EditorThatCannotBeFoundGivesFileNotFound)
{
    EXPECT_EQ(ERR_FILE_NOT_FOUND, RunRegeditProgram("no-such-regedit-here.exe", "C:\\x.reg", "HKEY_CURRENT_USER\\X"));
}

// An editor that never ends is given up: after the limit, or at once when the stop is set. Either
// way the editor is ended, and the caller learns which of the two it was.
TEST(RunRegedit, AnEditorThatHangsIsEndedAtTheLimitOrTheStop)
{
    struct HangCase
    {
        const char* pszName;
        bool bStopSet;
        DWORD dwLimitMs;
        ErrorID nExpected;
    };
    const HangCase cases[] = {
        {"limit", false, 200, ErrorFromWin32(ERROR_TIMEOUT)},
        {"stop", true, INFINITE, ERR_CANCELLED},
    };
    for (const HangCase& c : cases)
    {
        CTestTempFolder tree("RegeditHangTest");
        const std::string strEditor = tree.Path("regedit.exe");
        ASSERT_TRUE(::CopyFileA((GetTestBinFolder() + "HangingProgram.exe").c_str(), strEditor.c_str(), FALSE));
        HANDLE hStop = ::CreateEventA(nullptr, TRUE, c.bStopSet, nullptr);
        EXPECT_EQ(c.nExpected, RunRegeditProgram("\"" + strEditor + "\"", tree.Path("Key.reg"),
                                                 "HKEY_CURRENT_USER\\" + ScratchKey(), hStop, c.dwLimitMs))
            << c.pszName;
        ::CloseHandle(hStop);
        // The editor's process id leads the line it wrote; the editor may have been ended before
        // it wrote one.
        const std::string strLine = ReadAll(strEditor + ".txt");
        const DWORD dwEditor = strLine == "<missing>" ? 0 : (DWORD)std::strtoul(strLine.c_str(), nullptr, 10);
        HANDLE hEditor = dwEditor != 0 ? ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, dwEditor) : nullptr;
        if (hEditor != nullptr)
        {
            EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hEditor, 0)) << c.pszName << ": the editor still runs";
            ::TerminateProcess(hEditor, 1);
            ::CloseHandle(hEditor);
        }
    }
}

TEST(FilesEqual, ComparesLengthAndEveryByte)
{
    CTestTempFolder tree("FilesEqualTest");
    const std::string strBlock(65536, 'v');
    std::string strLong = strBlock + strBlock + "tail";
    std::string strLastDiffers = strLong;
    strLastDiffers.back() = 'X';
    std::string strSecondBlockDiffers = strLong;
    strSecondBlockDiffers[65536 + 10] = 'X';
    tree.File("empty1");
    tree.File("empty1", "");
    tree.File("empty2", "");
    tree.File("block", strBlock);
    tree.File("blockPlusOne", strBlock + "v");
    tree.File("long1", strLong);
    tree.File("long2", strLong);
    tree.File("last", strLastDiffers);
    tree.File("second", strSecondBlockDiffers);

    struct Case { const char* pszFirst; const char* pszSecond; bool bExpected; };
    const Case cases[] = {
        {"empty1", "empty2", true},
        {"block", "blockPlusOne", false},
        {"long1", "long2", true},
        {"long1", "last", false},
        {"long1", "second", false},
        {"long1", "missing", false},
        {"missing", "missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExpected, FilesEqual(tree.Path(c.pszFirst), tree.Path(c.pszSecond)))
            << c.pszFirst << " vs " << c.pszSecond;

    // A file that another program still writes cannot be taken as equal.
    HANDLE hWriter = ::CreateFileA(tree.Path("long2").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hWriter);
    EXPECT_FALSE(FilesEqual(tree.Path("long1"), tree.Path("long2")));
    ::CloseHandle(hWriter);
}

TEST(PutFileInPlace, ReplacesInOneStepAndKeepsTheOldFileOnFailure)
{
    CTestTempFolder tree("ReplaceFileTest");
    tree.File("target.reg", "old");
    tree.File("target.reg_", "new");
    ASSERT_EQ(ERR_OK, PutFileInPlace(tree.Path("target.reg"), tree.Path("target.reg_")));
    EXPECT_EQ("new", ReadAll(tree.Path("target.reg")));
    EXPECT_FALSE(Exists(tree.Path("target.reg_")));

    // No source: the move fails and the old file must still be there.
    EXPECT_EQ(ERR_FILE_NOT_FOUND, PutFileInPlace(tree.Path("target.reg"), tree.Path("target.reg_")));
    EXPECT_EQ("new", ReadAll(tree.Path("target.reg")));

    // A target that cannot be replaced keeps its content, and the source is kept too.
    tree.File("locked.reg", "locked old");
    tree.File("locked.reg_", "locked new");
    HANDLE hHolder = ::CreateFileA(tree.Path("locked.reg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
    EXPECT_NE(ERR_OK, PutFileInPlace(tree.Path("locked.reg"), tree.Path("locked.reg_")));
    ::CloseHandle(hHolder);
    EXPECT_EQ("locked old", ReadAll(tree.Path("locked.reg")));
    EXPECT_EQ("locked new", ReadAll(tree.Path("locked.reg_")));

    // A target that does not exist yet is simply created.
    tree.File("fresh.reg_", "fresh");
    EXPECT_EQ(ERR_OK, PutFileInPlace(tree.Path("fresh.reg"), tree.Path("fresh.reg_")));
    EXPECT_EQ("fresh", ReadAll(tree.Path("fresh.reg")));
}
