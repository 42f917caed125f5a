/*
 * Checks the path functions: those that work on the text alone, and IsFolder, which asks the disk.
 * The text functions are run over tables of inputs and results, and each loop adds the input to
 * its message so that a failure names its row. Containment comes in two strengths: IsPathWithin
 * compares text at component boundaries, while IsPathConfined also refuses steps that climb and
 * names of devices. The tests share no state and can run in any order.
 */
#include "foundation/PathUtils.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

// A row of the two separator tests. chSeparator is the separator handed to the function, and both
// kinds of slash in the input come out as this one.
struct PathCase { const char* pszInput; char chSeparator; const char* pszExpected; };

// A separator is added only where the path does not end with one: "a/b" becomes "a\b\", and "a\b\"
// stays as it is. Empty input becomes a lone separator, which names the root of the current drive,
// so callers for whom empty means "no folder" must test for that first.
TEST(PathUtils, AppendPathSeparator)
{
    const PathCase cases[] = {
        {"a/b", '\\', "a\\b\\"},
        {"a\\b\\", '\\', "a\\b\\"},
        {"", '\\', "\\"},
        {"a\\b/c", '/', "a/b/c/"},
        {"a\\b\\", '/', "a/b/"},
        {"C:", '\\', "C:\\"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.pszExpected, AppendPathSeparator(c.pszInput, c.chSeparator)) << c.pszInput;
}

// Closing separators of both kinds go, however many there are: "a/b//" becomes "a\b". A path made
// of nothing else ends up empty. The separators inside are converted even when there is none to
// remove.
TEST(PathUtils, RemovePathSeparator)
{
    const PathCase cases[] = {
        {"a/b//", '\\', "a\\b"},
        {"\\\\", '\\', ""},
        {"", '\\', ""},
        {"a\\b", '/', "a/b"},
        {"C:\\Data\\/", '\\', "C:\\Data"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.pszExpected, RemovePathSeparator(c.pszInput, c.chSeparator)) << c.pszInput;
}

// The result is the last step of the path, with or without a closing separator. The root of a
// drive has no such step, so "disk_" and the drive letter stand in for it. For a network path the
// share gives the name.
TEST(PathUtils, GetRootName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:", "disk_C"},
        {"C:\\", "disk_C"},
        {"C:/", "disk_C"},
        {"C:\\Data\\Docs\\", "Docs"},
        {"C:\\Data\\Docs", "Docs"},
        {"\\\\server\\share", "share"},
        {"\\\\server\\share\\", "share"},
        {"Docs", "Docs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, GetRootName(c.first)) << c.first;
}

TEST(PathUtils, FileNameAndFolderParts)
{
    // In each row folder and name joined give the input again, because the folder keeps its last
    // separator or the colon of the drive. A closing separator stays with the name: "/srv/x/"
    // splits into "/srv/" and "x/".
    struct PartCase { const char* pszPath; const char* pszName; const char* pszFolder; };
    const PartCase cases[] = {
        {"C:\\a\\b.txt", "b.txt", "C:\\a\\"},
        {"C:\\b.txt", "b.txt", "C:\\"},
        {"b.txt", "b.txt", ""},
        {"C:/a/b.txt", "b.txt", "C:/a/"},
        {"/srv/x/", "x/", "/srv/"},
        {"C:b.txt", "b.txt", "C:"},
    };
    for (const PartCase& c : cases)
    {
        EXPECT_EQ(c.pszName, GetFileNamePart(c.pszPath)) << c.pszPath;
        EXPECT_EQ(c.pszFolder, GetFolderPart(c.pszPath)) << c.pszPath;
    }
    // Remote paths know no length limit: a long one keeps its name and its folder.
    const std::string strFolder = "/backup/" + std::string(280, 'f') + "/";
    // The folder has 8 + 280 + 1 = 289 characters and the name 300, so each part alone is already
    // longer than MAX_PATH (260).
    const std::string strLong = strFolder + std::string(300, 'x');
    EXPECT_EQ(std::string(300, 'x'), GetFileNamePart(strLong));
    EXPECT_EQ(strFolder, GetFolderPart(strLong));
}

TEST(PathUtils, IsFolder)
{
    CTestTempFolder folder("PathUtils");
    CTestTempFolder::WriteFile(folder / "file.txt", "x");
    EXPECT_TRUE(IsFolder(folder.Path()));
    // The same folder must be recognised when no separator closes its path.
    EXPECT_TRUE(IsFolder(RemovePathSeparator(folder.Path())));
    EXPECT_FALSE(IsFolder(folder / "file.txt"));
    EXPECT_FALSE(IsFolder(folder / "missing"));
    EXPECT_FALSE(IsFolder(""));
}

// The prefix must be followed by a separator, end with one itself, or be the whole path. So
// "c:\p\notes" holds "c:\p\notes\a.txt" but not "c:\p\notes2". A prefix with a closing separator
// does not hold the folder's bare name, and an empty prefix holds "c:\x".
TEST(PathContainment, HoldsOnlyAtComponentBoundaries)
{
    struct Case { const char* pszPrefix; const char* pszPath; bool bExpected; };
    const Case cases[] = {
        {"c:\\p\\notes", "c:\\p\\notes", true},
        {"c:\\p\\notes", "c:\\p\\notes\\a.txt", true},
        {"c:\\p\\notes", "c:\\p\\notes-2006\\", false},
        {"c:\\p\\notes", "c:\\p\\notes2", false},
        {"c:\\p\\notes\\", "c:\\p\\notes\\a", true},
        {"c:\\p\\notes\\", "c:\\p\\notes", false},
        {"c:\\data\\x.txt", "c:\\data\\x.txt.bak", false},
        {"c:\\", "c:\\anything\\", true},
        {"c:\\data", "c:\\data/x", true},
        {"", "c:\\x", true},
        {"c:\\data\\", "d:\\data\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExpected, IsPathWithin(c.pszPrefix, c.pszPath)) << c.pszPrefix << " in " << c.pszPath;
}

// Paths from outside input are confined to a folder: they must start there and nothing after the
// folder may climb, in any spelling that Windows takes for "." or "..".
TEST(PathContainment, ConfinedPathsNeitherStartElsewhereNorClimbOut)
{
    // Windows ignores dots and spaces at the end of a name, so steps made of nothing else, such as
    // ".. " or ". .", are refused along with "..", while "a..b" and ".hidden" pass. Both slashes
    // count as the same separator, in the folder as well as in the path. An empty folder demands a
    // relative path, so a leading separator or a drive is refused.
    struct Case { const char* pszFolder; const char* pszPath; bool bExpected; };
    const Case cases[] = {
        {"D:\\Backup\\", "D:\\Backup\\Docs\\a.txt", true},
        {"D:\\Backup\\", "D:\\Backup\\2026-12-16\\Docs\\a.zip", true},
        {"D:\\Backup\\", "D:\\Backup\\..\\..\\outside\\secret.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\Docs\\..\\..\\x", false},
        {"D:\\Backup\\", "D:\\Backup\\..", false},
        {"D:\\Backup\\", "D:\\Backup\\.\\a.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\.. \\a.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\...\\a.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\. .\\a.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\a..b\\.hidden", true},
        {"D:\\Backup\\", "D:\\Backup2\\a.txt", false},
        {"D:\\Backup\\", "E:\\Backup\\a.txt", false},
        {"/srv/backup/", "/srv/backup/../../etc/passwd", false},
        {"/srv/backup/", "/srv/backup/docs/a.zip", true},
        {"/srv/backup/", "/srv/backup\\..\\x", false},
        {"D:\\Backup\\", "D:/Backup/Docs/a.txt", true},
        {"D:\\Backup\\", "D:/Backup/../outside/a.txt", false},
        {"/srv/backup/", "\\srv\\backup\\docs\\a.zip", true},
        {"", "2026-12-16\\Docs/a.zip", true},
        {"", "/etc/passwd", false},
        {"", "\\outside\\a.txt", false},
        {"", "C:\\outside\\a.txt", false},
        {"", "..\\a.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\NUL", false},
        {"D:\\Backup\\", "D:\\Backup\\sub\\LPT1.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\con.txt.zip", false},
        {"D:\\Backup\\", "D:\\Backup\\COM1\\a.txt", false},
        {"D:\\Backup\\", "D:\\Backup\\CONIN$", false},
        {"D:\\Backup\\", "D:\\Backup\\console.txt", true},
        {"/srv/backup/", "/srv/backup/docs/aux.c", false},
        {"", "nul", false},
        // The destination's own folder is the user's choice; only what follows it is checked.
        {"D:\\NUL\\", "D:\\NUL\\a.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bExpected, IsPathConfined(c.pszFolder, c.pszPath)) << c.pszPath << " in " << c.pszFolder;
}

// Names that Windows opens as a device instead of a file, in every spelling it accepts, and names
// that only look like one.
TEST(PathContainment, DeviceNamesAreToldInEverySpelling)
{
    // The rows follow one rule: what counts is the part before the first dot or colon, without the
    // spaces at its end and without regard to case. "nul .txt" leaves "nul", a device, whereas "
    // NUL" keeps its leading space and is none. COM and LPT need exactly one digit from 1 to 9
    // after them, so COM0 and COM10 are ordinary names.
    struct Case
    {
        const char* pszName;
        bool bDevice;
    };
    // The superscript digits one to three (ANSI: B9, B2, B3) after COM and LPT name devices too.
    const Case cases[] = {
        {"NUL", true},        {"nul", true},
        {"Con", true},        {"PRN", true},
        {"aux", true},        {"COM1", true},
        {"com9", true},       {"LPT1", true},
        {"lpt9", true},       {"CONIN$", true},
        {"conout$", true},    {"CON.txt", true},
        {"nul.tar.gz", true}, {"NUL.", true},
        {"NUL. ", true},      {"NUL ", true},
        {"nul .txt", true},   {"NUL:", true},
        {"aux.c.zip", true},  {"CONIN$.log", true},
        {"", false},          {"NULL", false},
        {"nul1", false},      {" NUL", false},
        {"COM", false},       {"COM0", false},
        {"COM10", false},     {"LPT", false},
        {"LPTA", false},      {"console.txt", false},
        {"a.nul", false},     {"xnul", false},
        {"CONIN", false},     {"auxiliary.txt", false},
        {"..", false},        {"con_t.txt", false},
        {"COM\xb9", true},    {"com\xb2.txt", true},
        {"LPT\xb3", true},    {"lpt\xb9 .log", true},
        {"COM\xb4", false},   {"LPT\xbc", false},
        {"COM\xb0", false},   {"COM\xb9\xb9", false},
    };
    // The quotes make spaces at either end of the name visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(c.bDevice, IsDeviceName(c.pszName)) << "'" << c.pszName << "'";

    // Inside this test the type hides the PathCase at the top of the file.
    struct PathCase
    {
        const char* pszPath;
        bool bDevice;
    };
    // One device name in any step is enough, whichever slash divides the steps: "sub/nul/a.txt" is
    // caught by its middle one.
    const PathCase paths[] = {
        {"sub\\LPT1.txt", true},     {"sub/nul/a.txt", true}, {"COM1", true}, {"a\\b\\c.txt", false}, {"", false},
        {"nul-ish\\con-ish", false},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(c.bDevice, HasDeviceStep(c.pszPath)) << "'" << c.pszPath << "'";
}
