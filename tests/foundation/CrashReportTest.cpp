// The failure report: its layout from given facts, and a real failing program (a copy of
// CrashTestChild in a folder of its own, with or without the stand-in crash-report library).

#include "foundation/AppPaths.h"
#include "foundation/CrashHandler.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A child that outlasts this limit is terminated by RunFailingChild, so a hang shows up as a wrong
// exit code instead of blocking the whole test program.
const DWORD CHILD_TIMEOUT_MS = OPERATION_LIMIT_MS;
// Windows ends a process that dies of an unhandled exception with the exception code as its exit
// code, so the tests compare this value with the child's exit code.
const DWORD ACCESS_VIOLATION = 0xC0000005;

// Asks only whether the path has attributes, so a folder counts as existing too.
bool FileExists(const std::string& strPath)
{
    return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Puts a backslash before each character that has a meaning in a std::regex pattern, so paths and
// titles match literally: "C:\a.b" becomes "C:\\a\.b". It also turns parentheses into plain text,
// which keeps them from adding capture groups to the pattern they are put into.
std::string RegexEscape(const std::string& strText)
{
    static const std::string strSpecial = "\\^$.|?*+()[]{}";
    std::string strEscaped;
    for (char c : strText)
    {
        if (strSpecial.find(c) != std::string::npos)
            strEscaped += '\\';
        strEscaped += c;
    }
    return strEscaped;
}

// A folder of its own under the temporary folder, removed with everything in it. Its name
// holds a '%' so that the report's paths carry one.
class CScratchFolder
{
public:
    explicit CScratchFolder(const char* pszWhat)
    {
        // The process id keeps test programs that run side by side apart, and the counter does the
        // same for folders made within one process.
        static int s_nCounter = 0;
        char szTemp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, szTemp);
        // The first folder of process 4242 made with "broken" is named
        // "VaultkeepTest_Crash_4242_1_broken_100%s%d" under the temporary folder. The path ends in
        // a backslash, so callers append a file name directly.
        m_strPath = std::string(szTemp) + "VaultkeepTest_Crash_" + std::to_string(::GetCurrentProcessId()) + "_" +
                    std::to_string(++s_nCounter) + "_" + pszWhat + "_100%s%d\\";
        ::CreateDirectoryA(m_strPath.c_str(), nullptr);
    }
    // The files go first and the search handle is closed before the folder is removed, because
    // RemoveDirectoryA takes only an empty folder.
    ~CScratchFolder()
    {
        WIN32_FIND_DATAA found;
        HANDLE hFind = ::FindFirstFileA((m_strPath + "*").c_str(), &found);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                // The entries "." and ".." carry the directory attribute, so this test passes over
                // them.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    ::DeleteFileA((m_strPath + found.cFileName).c_str());
            } while (::FindNextFileA(hFind, &found));
            ::FindClose(hFind);
        }
        ::RemoveDirectoryA(m_strPath.c_str());
    }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

struct ChildRun
{
    // Keeps this value when the child could not be started or had to be terminated, so a
    // comparison with ACCESS_VIOLATION fails in both cases.
    DWORD dwExitCode = STILL_ACTIVE;
    // Both times are UTC and enclose the child's whole life; the report's own time must fall
    // between them.
    SYSTEMTIME started = {};
    SYSTEMTIME ended = {};
};

// Runs the failing program from the folder, in the working folder given (the folder itself when
// none), and waits for it to end.
ChildRun RunFailingChild(const std::string& strFolder, const std::string& strWorkingFolder = std::string())
{
    ChildRun run;
    std::string strProgram = strFolder + "CrashTestChild.exe";
    // The quotes keep a path with spaces together as one argument. The child wants exactly one
    // argument after its name and returns 2 otherwise.
    std::string strCommand = "\"" + strProgram + "\" fault";
    // CreateProcessA takes the command line as a non-const pointer, so it gets a writable copy
    // with its own terminator.
    std::vector<char> command(strCommand.begin(), strCommand.end());
    command.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ::GetSystemTime(&run.started);
    if (!::CreateProcessA(strProgram.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          strWorkingFolder.empty() ? strFolder.c_str() : strWorkingFolder.c_str(), &startup, &process))
        return run;
    // After a timeout the exit code is not read back: 99 goes to the process, while dwExitCode
    // stays STILL_ACTIVE.
    if (::WaitForSingleObject(process.hProcess, CHILD_TIMEOUT_MS) != WAIT_OBJECT_0)
        ::TerminateProcess(process.hProcess, 99);
    else
        ::GetExitCodeProcess(process.hProcess, &run.dwExitCode);
    ::GetSystemTime(&run.ended);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return run;
}

// ASSERT_TRUE can stand only in a function returning void, and on failure it leaves just this
// helper: the failure is recorded and the calling test goes on.
void CopyChild(const std::string& strFolder)
{
    ASSERT_TRUE(::CopyFileA((GetTestBinFolder() + "CrashTestChild.exe").c_str(), (strFolder + "CrashTestChild.exe").c_str(), FALSE));
}

// The file changes its name on the way. Under the name Faultview.dll, beside the child, it takes
// the place of the real library.
void CopyLibrary(const std::string& strFolder)
{
    ASSERT_TRUE(::CopyFileA((GetTestBinFolder() + "FaultviewTest.dll").c_str(), (strFolder + "Faultview.dll").c_str(), FALSE));
}

// The six values ShowError was given, by position (1 is the number as text).
std::map<int, std::string> ReadShowErrorRecord(const std::string& strPath)
{
    std::map<int, std::string> values;
    std::string strRecord = ReadWholeFile(strPath);
    size_t nAt = 0;
    // Value 1 is stored as "1:text" up to the line feed, the others as "position:length:text" and
    // one separator. With "1:1234\n2:3:abc\n" the first round finds the colon at 1 and the line
    // end at 6, stores "1234" and goes on at 7. The second finds colons at 8 and 10, takes three
    // characters from 11 and goes on at 15, the end.
    while (nAt < strRecord.size())
    {
        size_t nColon = strRecord.find(':', nAt);
        if (nColon == std::string::npos)
            break;
        int nPosition = std::stoi(strRecord.substr(nAt, nColon - nAt));
        if (nPosition == 1)
        {
            size_t nEnd = strRecord.find('\n', nColon);
            values[1] = strRecord.substr(nColon + 1, nEnd - nColon - 1);
            nAt = nEnd + 1;
            continue;
        }
        size_t nSecond = strRecord.find(':', nColon + 1);
        long nLength = std::stol(strRecord.substr(nColon + 1, nSecond - nColon - 1));
        // The length decides where the text ends, so a value may itself hold colons and line
        // feeds, as the report does. A negative length marks a null pointer and has no text to
        // skip, which keeps null apart from an empty string.
        values[nPosition] = nLength < 0 ? "<null>" : strRecord.substr(nSecond + 1, (size_t)nLength);
        nAt = nSecond + 1 + (nLength < 0 ? 0 : (size_t)nLength) + 1;
    }
    return values;
}

// Drops a carriage return only when a line feed follows it directly, so a lone one stays visible
// to the comparison: "a\r\r\nb" becomes "a\r\nb".
std::string CrlfToLf(const std::string& strText)
{
    std::string strResult;
    for (size_t i = 0; i < strText.size(); ++i)
        if (!(strText[i] == '\r' && i + 1 < strText.size() && strText[i + 1] == '\n'))
            strResult += strText[i];
    return strResult;
}

// The report gives whole seconds while GetSystemTime also gives milliseconds. Cutting both to
// seconds keeps a child started at 5.9 s from seeming later than its report stamped 5 s.
ULONGLONG SecondsOf(const SYSTEMTIME& time)
{
    FILETIME file;
    ::SystemTimeToFileTime(&time, &file);
    // A FILETIME counts steps of 100 nanoseconds in two halves, and ten million of them make a
    // second.
    return (((ULONGLONG)file.dwHighDateTime << 32) | file.dwLowDateTime) / 10000000ULL;
}

// The report the failing child must write, as a pattern: everything fixed stands as it is.
std::string ExpectedChildReport(const std::string& strFolder)
{
    // Each use adds a capture group. Groups 1 to 6 are the date and time, 7 is the report's clock
    // and 8 to 11 are the four check points; the caller reads them by number, so a new group moves
    // those after it.
    const std::string strTime = "(\\d{12}) : ";
    // The 21 spaces are 20 of padding and the one that always stands beside the title, which fits
    // a title line of 29 or 30 characters. " Failure Report" takes 15 of them, so a product title
    // that is not 14 or 15 characters long needs another count here. Check points run from newest
    // to oldest: Fault, called from main, stands above it and two spaces further in.
    return "\\*{80}\n"
           "\\*{4} {21}" + RegexEscape(std::string(GetProductTitle()) + " Failure Report") + " {21}\\*{4}\n"
           "\\*{80}\n\n"
           "Generated On: (\\d\\d)/(\\d\\d)/(\\d{4}) (\\d\\d):(\\d\\d):(\\d\\d) \\((\\d{12})\\)\n\n"
           "Unhandled Exception in Application:\n" + RegexEscape(strFolder + "CrashTestChild.exe") + "\n"
           "Build: " + RegexEscape(GetBuildDate()) + "\n\n"
           "Log File Generated:\n" + RegexEscape(strFolder + "failure.log") + "\n\n"
           "OS Version: " + RegexEscape(GetOSVersionText()) + "\n\n"
           "Exception Code: C0000005\n"
           "Exception Address: 0x[0-9A-F]{8,16}\n\n"
           "Failed Thread: \n"
           "\\*\\*\\*Thread: [0-9A-F]{8}\n"
           "Total CheckPoints Passed: 2\n"
           "Details:\n" +
           strTime + "  > Percent%sNames::Fault\n" +
           strTime + "> main\n"
           "\\*\\*\\*EndThread\\*\\*\\*\n\n"
           "Other Active Threads: \n"
           "\\*\\*\\*Thread: [0-9A-F]{8}\n"
           "Total CheckPoints Passed: 2\n"
           "Details:\n" +
           strTime + "> CrashChildWorker::Wait\n" +
           strTime + " _securethreadproc\n"
           "\\*\\*\\*EndThread\\*\\*\\*\n\n";
}

// Leaves the exception fields alone; a test that wants them in the report sets them itself.
FailureReportFacts SampleFacts(const std::string& strTitle)
{
    FailureReportFacts facts;
    facts.strTitle = strTitle;
    facts.utcTime.wYear = 2026;
    // The one-digit values show the zero padding: the report reads 03/07/2026 04:05:09, and the
    // clock below becomes twelve digits, 000000001234.
    facts.utcTime.wMonth = 3;
    facts.utcTime.wDay = 7;
    facts.utcTime.wHour = 4;
    facts.utcTime.wMinute = 5;
    facts.utcTime.wSecond = 9;
    facts.nClock = 1234;
    facts.strProgramPath = "C:\\Program Files\\Vaultkeep\\vke.exe";
    facts.strBuildDate = "Sep 27 2006";
    facts.strReportPath = "C:\\Program Files\\Vaultkeep\\failure.log";
    facts.strOSVersion = "Windows XP (build 2600) (Service Pack 2)";
    facts.strThreads = "Failed Thread: \n";
    return facts;
}

// Line feeds are dropped, and one at the very end adds no empty last line.
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::stringstream stream(strText);
    std::string strLine;
    while (std::getline(stream, strLine))
        lines.push_back(strLine);
    return lines;
}

} // namespace

TEST(FailureReport, LayoutOfTheReportText)
{
    FailureReportFacts facts = SampleFacts("Vaultkeep v2.5 Failure Report");
    facts.bHasException = true;
    facts.dwExceptionCode = 0xC0000005;
    // Six digits, so the expected text also shows the padding to eight: 0x00401A2B.
    facts.pExceptionAddress = reinterpret_cast<const void*>(0x401A2B);
    const std::string strExpected =
        std::string(80, '*') + "\n****" + std::string(20, ' ') + " Vaultkeep v2.5 Failure Report " +
        std::string(20, ' ') + "****\n" + std::string(80, '*') +
        "\n\n"
        "Generated On: 03/07/2026 04:05:09 (000000001234)\n\n"
        "Unhandled Exception in Application:\nC:\\Program Files\\Vaultkeep\\vke.exe\n"
        "Build: Sep 27 2006\n\n"
        "Log File Generated:\nC:\\Program Files\\Vaultkeep\\failure.log\n\n"
        "OS Version: Windows XP (build 2600) (Service Pack 2)\n\n"
        "Exception Code: C0000005\nException Address: 0x00401A2B\n\n"
        "Failed Thread: \n";
    EXPECT_EQ(strExpected, FormatFailureReport(facts));

    facts.bHasException = false;
    EXPECT_EQ(std::string::npos, FormatFailureReport(facts).find("Exception Code"));
}

TEST(FailureReport, AddressAboveFourGigabytesKeepsAllItsDigits)
{
    FailureReportFacts facts = SampleFacts("T");
    facts.bHasException = true;
    facts.dwExceptionCode = 0x80000003;
    // Twelve digits must come out whole, neither cut to eight nor padded to sixteen. The value
    // needs a 64-bit pointer, so the test holds only in a 64-bit build.
    facts.pExceptionAddress = reinterpret_cast<const void*>(0x7FF6123456A0ULL);
    EXPECT_NE(std::string::npos,
              FormatFailureReport(facts).find("Exception Code: 80000003\nException Address: 0x7FF6123456A0\n\n"));
}

TEST(FailureReport, TitleIsCentredInALineOfEighty)
{
    struct Case { size_t nTitle; size_t nBefore; size_t nAfter; size_t nLine; };
    // The padding on each side is half of what 70 leaves after the title, rounded down and not
    // below zero: 29 gives 41 / 2 = 20 and a line of 4 + 20 + 1 + 29 + 1 + 20 + 4 = 79. A title of
    // 76 gets no padding and is not cut, so its line grows to 86.
    const Case cases[] = {
        {29, 20, 20, 79}, {30, 20, 20, 80}, {1, 34, 34, 79}, {70, 0, 0, 80}, {76, 0, 0, 86},
    };
    for (const Case& c : cases)
    {
        const std::string strTitle(c.nTitle, 'T');
        std::vector<std::string> lines = Lines(FormatFailureReport(SampleFacts(strTitle)));
        ASSERT_GT(lines.size(), 2u);
        EXPECT_EQ("****" + std::string(c.nBefore, ' ') + " " + strTitle + " " + std::string(c.nAfter, ' ') + "****",
                  lines[1]) << c.nTitle;
        EXPECT_EQ(c.nLine, lines[1].size()) << c.nTitle;
    }
}

TEST(FailureReport, PercentSignsAreWrittenAsTheyStand)
{
    FailureReportFacts facts = SampleFacts("100% %s %n");
    facts.strProgramPath = "C:\\%s%n%d\\vk.exe";
    facts.strThreads = "000000000001 : > C%s::Run\n";
    // Text used as a printf-style format would lose its "%s" or read arguments that were not
    // passed, so title, path and thread text must each come through unchanged.
    std::string strReport = FormatFailureReport(facts);
    EXPECT_NE(std::string::npos, strReport.find(" 100% %s %n "));
    EXPECT_NE(std::string::npos, strReport.find("\nC:\\%s%n%d\\vk.exe\n"));
    EXPECT_NE(std::string::npos, strReport.find("000000000001 : > C%s::Run\n"));
}

TEST(FailureReport, ReportFileSitsBesideTheProgram)
{
    EXPECT_EQ("C:\\Apps\\Vaultkeep\\failure.log", GetFailureReportPath("C:\\Apps\\Vaultkeep\\vke.exe"));
    // Without a backslash there is no folder part to keep, and the file name is added to the whole
    // path.
    EXPECT_EQ("vke.exefailure.log", GetFailureReportPath("vke.exe"));
}

TEST(FailureReport, OperatingSystemLine)
{
    struct Case { DWORD dwPlatform; DWORD dwMajor; DWORD dwMinor; DWORD dwBuild; const char* pszServicePack; const char* pszExpected; };
    // On platform 1 only the low word of the build number counts: 0x040003B6 gives 0x03B6, which
    // is 950. There "C" adds OSR2 and "A" adds SE, while " B" with its leading space adds nothing.
    // On platform 2 the service pack text follows in parentheses unless it is empty. Build 0
    // leaves the build out, and an unknown platform gives an empty string.
    const Case cases[] = {
        {1, 4, 0, 0x040003B6, "C", "Windows 95 (OSR2) (build 950)"},
        {1, 4, 0, 950, " B", "Windows 95 (build 950)"},
        {1, 4, 10, 0x04000A22, "A", "Windows 98 (SE) (build 2594)"},
        {1, 4, 10, 1998, "", "Windows 98 (build 1998)"},
        {1, 4, 90, 3000, "", "Windows Me (build 3000)"},
        {1, 4, 50, 0, "", "Windows 9x/Me"},
        {2, 3, 51, 1057, "", "Windows NT 3.x (build 1057)"},
        {2, 4, 0, 1381, "Service Pack 6", "Windows NT 4.0 (build 1381) (Service Pack 6)"},
        {2, 5, 0, 2195, "Service Pack 4", "Windows 2000 (build 2195) (Service Pack 4)"},
        {2, 5, 1, 2600, "Service Pack 2", "Windows XP (build 2600) (Service Pack 2)"},
        {2, 5, 2, 3790, "", "Windows XP (build 3790)"},
        {2, 6, 1, 7601, "Service Pack 1", "Windows (NT-based) (build 7601) (Service Pack 1)"},
        {2, 10, 0, 19045, "", "Windows (NT-based) (build 19045)"},
        {3, 10, 0, 19045, "", ""},
    };
    for (const Case& c : cases)
    {
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        version.dwPlatformId = c.dwPlatform;
        version.dwMajorVersion = c.dwMajor;
        version.dwMinorVersion = c.dwMinor;
        version.dwBuildNumber = c.dwBuild;
        lstrcpynA(version.szCSDVersion, c.pszServicePack, sizeof(version.szCSDVersion));
        EXPECT_EQ(c.pszExpected, FormatOSVersion(version)) << c.pszExpected;
    }
    EXPECT_EQ("", FormatBuildNumber(0));
    // The largest value shows that the number is printed unsigned, not as -1.
    EXPECT_EQ(" (build 4294967295)", FormatBuildNumber(0xFFFFFFFF));
}

TEST(FailureReport, FailingProgramWritesTheReportAndCallsShowErrorWithSixValues)
{
    CScratchFolder folder("library");
    CopyChild(folder.Path());
    CopyLibrary(folder.Path());
    ChildRun run = RunFailingChild(folder.Path());
    EXPECT_EQ(ACCESS_VIOLATION, run.dwExitCode);

    const std::string strFile = ReadWholeFile(folder.Path() + "failure.log");
    const std::string strReport = CrlfToLf(strFile);
    // With every CR LF pair taken out, a line feed that is left had no carriage return before it.
    EXPECT_EQ(std::string::npos, std::regex_replace(strFile, std::regex("\r\n"), "").find('\n'))
        << "every line of the file ends with a carriage return and a line feed";
    std::smatch match;
    // The match holds iterators into strReport, so that string must stay alive and unchanged while
    // the groups are read below.
    ASSERT_TRUE(std::regex_match(strReport, match, std::regex(ExpectedChildReport(folder.Path()))))
        << strReport << "\n---- expected pattern:\n" << ExpectedChildReport(folder.Path());

    // Generated On: month, day, year, hour, minute, second (UTC) within the child's run.
    SYSTEMTIME generated = {};
    generated.wMonth = (WORD)std::stoi(match[1]);
    generated.wDay = (WORD)std::stoi(match[2]);
    generated.wYear = (WORD)std::stoi(match[3]);
    generated.wHour = (WORD)std::stoi(match[4]);
    generated.wMinute = (WORD)std::stoi(match[5]);
    generated.wSecond = (WORD)std::stoi(match[6]);
    EXPECT_LE(SecondsOf(run.started), SecondsOf(generated));
    EXPECT_GE(SecondsOf(run.ended), SecondsOf(generated));
    // The report's clock comes after every check point it shows.
    long nClock = std::stol(match[7]);
    // Groups from 8 on are the check point times of both threads.
    for (size_t i = 8; i < match.size(); ++i)
        EXPECT_LE(std::stol(match[i]), nClock);

    std::map<int, std::string> values = ReadShowErrorRecord(folder.Path() + "ShowError.txt");
    // The count is checked first because operator[] below would add a missing position as an empty
    // string.
    ASSERT_EQ(6u, values.size());
    // The child sets 1234 just before the fault, so the value survives only if it is read before
    // other calls on that thread replace it.
    EXPECT_EQ("1234", values[1]) << "the failing thread's last error";
    EXPECT_EQ(folder.Path() + "CrashTestChild.exe", values[2]);
    EXPECT_EQ(GetProductTitle(), values[3]);
    EXPECT_EQ(GetBuildDate(), values[4]);
    EXPECT_EQ(folder.Path() + "failure.log", values[5]);
    EXPECT_EQ(strReport, values[6]) << "the same text as the file, with bare line feeds";
}

TEST(FailureReport, WithoutTheLibraryTheReportIsWrittenAndTheProcessEnds)
{
    CScratchFolder folder("nolibrary");
    CopyChild(folder.Path());
    ChildRun run = RunFailingChild(folder.Path());
    EXPECT_EQ(ACCESS_VIOLATION, run.dwExitCode);
    EXPECT_TRUE(std::regex_match(CrlfToLf(ReadWholeFile(folder.Path() + "failure.log")),
                                 std::regex(ExpectedChildReport(folder.Path()))));
}

TEST(FailureReport, LibraryIsTakenOnlyFromTheProgramsOwnFolder)
{
    // A library in the working folder (or anywhere on the search path) must not be run.
    CScratchFolder program("program");
    CScratchFolder working("working");
    CopyChild(program.Path());
    CopyLibrary(working.Path());
    // The two folders differ on purpose here: the child starts from one and has the other, with
    // the library in it, as its current folder, a place Windows can search for a library asked for
    // by bare name.
    ChildRun run = RunFailingChild(program.Path(), working.Path());
    EXPECT_EQ(ACCESS_VIOLATION, run.dwExitCode);
    EXPECT_TRUE(FileExists(program.Path() + "failure.log"));
    EXPECT_FALSE(FileExists(working.Path() + "ShowError.txt"));
}

TEST(FailureReport, BrokenLibraryFileShowsNothingAndTheProcessEnds)
{
    CScratchFolder folder("broken");
    CopyChild(folder.Path());
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the child starts.
    std::ofstream((folder.Path() + "Faultview.dll").c_str(), std::ios::binary) << "not a library";
    ChildRun run = RunFailingChild(folder.Path());
    EXPECT_EQ(ACCESS_VIOLATION, run.dwExitCode);
    EXPECT_TRUE(FileExists(folder.Path() + "failure.log"));
}

// Wine runs the debugger named in AeDebug (winedbg when none is named) for every failing
// program; the test prefix names one that cannot start, so a failing program simply ends.
TEST(FailureReport, TestPrefixNamesNoDebuggerThatCouldStart)
{
    char szDebugger[MAX_PATH] = {};
    DWORD dwSize = sizeof(szDebugger);
    ASSERT_EQ(ERROR_SUCCESS, ::RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug",
                                            "Debugger", RRF_RT_REG_SZ, nullptr, szDebugger, &dwSize));
    std::string strProgram = szDebugger;
    // What follows the first space is taken as arguments. Without a space, find gives npos and the
    // whole text is kept.
    strProgram = strProgram.substr(0, strProgram.find(' '));
    char szFound[MAX_PATH] = {};
    EXPECT_EQ(0u, ::SearchPathA(nullptr, strProgram.c_str(), nullptr, MAX_PATH, szFound, nullptr))
        << szDebugger << " exists: " << szFound;
}
