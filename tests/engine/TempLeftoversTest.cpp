// What the engine removes from its temporary folder at start: only entries that carry the number
// of a process that has ended.

#include "engine/TempLeftovers.h"
#include "foundation/FileUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks how the name of a temporary entry yields a process number, and that the clean-up removes
// just the entries of ended processes. The first test feeds a table of names to
// GetTempEntryProcessId. The second fills a folder with entries under the number of an ended
// process and under the test's own, then runs RemoveLeftoversOfEndedProcesses on it. CEndedProcess
// has to live through that whole test, because its open handle keeps Windows from giving the
// number to a new process.
struct NameCase
{
    const char* pszName;
    bool bFolder;
    DWORD dwExpected;
};

// A process of this test's own that has ended, with its handle still held.
class CEndedProcess
{
public:
    CEndedProcess()
    {
        char szCommand[] = "cmd.exe /c exit 0";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        if (::CreateProcessA(nullptr, szCommand, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &m_info))
            ::WaitForSingleObject(m_info.hProcess, 30000);
    }
    ~CEndedProcess()
    {
        if (m_info.hProcess != nullptr)
        {
            ::CloseHandle(m_info.hThread);
            ::CloseHandle(m_info.hProcess);
        }
    }
    DWORD Id() const { return m_info.dwProcessId; }

private:
    // Zeroed so that without a started process the destructor has no handle to close and Id()
    // gives 0, which the test's ASSERT_NE catches.
    PROCESS_INFORMATION m_info = {};
};

} // namespace

TEST(TempLeftovers, OnlyAFolderNamedByANumberOrAFileWithANumberAndAHyphenCarriesAProcess)
{
    // An expected 0 means that the name carries no process. Numbers beyond 4294967295 do not fit a
    // DWORD and must be refused, not cut: 99999999999 cut to 32 bits would pass as process
    // 1215752191.
    const NameCase cases[] = {
        {"1234", true, 1234},         {"1234-report.zip.enc", false, 1234}, {"7-", false, 7},
        {"1234", false, 0},           {"1234-report", true, 0},             {"12a4", true, 0},
        {"-12-x", false, 0},          {"vkfiles.zip", false, 0},            {"backup.vkd", false, 0},
        {"99999999999", true, 0},     {"4294967296-x", false, 0},           {"", true, 0},
    };
    for (const NameCase& nameCase : cases)
        EXPECT_EQ(nameCase.dwExpected, GetTempEntryProcessId(nameCase.pszName, nameCase.bFolder))
            << nameCase.pszName << (nameCase.bFolder ? " (folder)" : " (file)");
}

TEST(TempLeftovers, EntriesOfEndedProcessesGoAndEverythingElseStays)
{
    CEndedProcess ended;
    ASSERT_NE(0u, ended.Id());
    // The process object still exists through the held handle, so the answer has to depend on
    // whether the process has ended, not on whether it can be opened.
    EXPECT_FALSE(IsProcessRunning(ended.Id()));
    const std::string strEnded = std::to_string(ended.Id());
    const std::string strRunning = std::to_string(::GetCurrentProcessId());

    CTestTempFolder temp("leftovers");
    temp.File(strEnded + "\\report.zip", "left by a killed engine");
    temp.File(strEnded + "\\deeper\\notes.txt.enc", "left as well");
    temp.File(strEnded + "-photo.jpg.zip", "a download of the killed engine");
    temp.File(strRunning + "\\in use.zip", "an operation of a running engine");
    temp.File(strRunning + "-in use.enc", "a download of a running engine");
    temp.File("vkfiles.zip", "no process number");
    // Neither the bare number nor a number with a hyphen, so it stays although it starts with the
    // ended process's number.
    temp.File(strEnded + "x.tmp", "a number, but not of a process");

    RemoveLeftoversOfEndedProcesses(temp.Path());

    EXPECT_FALSE(CTestTempFolder::Exists(temp.Path(strEnded)));
    EXPECT_FALSE(CTestTempFolder::Exists(temp.Path(strEnded + "-photo.jpg.zip")));
    for (const char* pszKept : {"\\in use.zip", "-in use.enc"})
        EXPECT_TRUE(CTestTempFolder::Exists(temp.Path(strRunning + pszKept))) << pszKept;
    EXPECT_TRUE(CTestTempFolder::Exists(temp.Path("vkfiles.zip")));
    EXPECT_TRUE(CTestTempFolder::Exists(temp.Path(strEnded + "x.tmp")));
}
