// A program built on the class library, started as its own process: its resources are in the
// file, its window opens with the title from its string table, it answers a click, and the
// driver reads and drives its lists, tree, combo box, toolbar, status bar and message box from
// outside.
#include "support/WindowDriver.h"

#include "foundation/AutoHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Starts the demo program as a separate process and checks it from outside, through its file's
// resources, its windows and its exit code. One test maps the executable as data and runs none of
// it. Another starts the process by hand because it needs the exit code, while the last two leave
// start and shutdown to RunningDemo. All of them find the program beside the test executable and
// locate its window by title, and the tests that drive it then look up child controls by id or
// caption. Effects of a click or a choice are polled for, since they happen in the other process.
typedef CWindowDriver Driver;

// Ends the demo when a test leaves scope, even through a failed ASSERT. hWindow stays null if the
// process did not start or its window did not show, so tests must check it before using it.
struct RunningDemo
{
    CAutoHandle hProcess, hThread;
    HWND hWindow = nullptr;

    RunningDemo();
    ~RunningDemo()
    {
        // The close is asked for first, so the demo can end by itself. Only if it outlives the
        // timeout is it terminated, so that no process is left behind for the next test.
        if (hWindow)
            ::PostMessageA(hWindow, WM_CLOSE, 0, 0);
        if (hProcess && ::WaitForSingleObject(hProcess, Driver::kDefaultTimeout) != WAIT_OBJECT_0)
            ::TerminateProcess(hProcess, 1);
    }
};

std::string ProgramPath()
{
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath(szPath);
    // Keeps everything up to and including the last backslash: C:\out\tests.exe gives
    // C:\out\vkuidemo.exe. With no backslash, npos + 1 wraps to 0 and the bare file name remains.
    return strPath.substr(0, strPath.rfind('\\') + 1) + "vkuidemo.exe";
}
}

RunningDemo::RunningDemo()
{
    // No separate application name is passed, so the quotes keep a path with spaces together as
    // the program's name.
    std::string strCommand = "\"" + ProgramPath() + "\"";
    STARTUPINFOA startup = { sizeof(startup) };
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return;
    hProcess.Attach(process.hProcess);
    hThread.Attach(process.hThread);
    hWindow = Driver::WaitForShownWindow(nullptr, "Vaultkeep UI Demo");
}

TEST(UiProgramTest, ProgramFileCarriesManifestIconTitleAndVersion)
{
    // Loading as a data file gives access to the resources without running the program's entry
    // point.
    HMODULE hProgram = ::LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, hProgram);
    EXPECT_NE(nullptr, ::FindResourceA(hProgram, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)));   // RT_MANIFEST
    EXPECT_NE(nullptr, ::FindResourceA(hProgram, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14))); // RT_GROUP_ICON
    EXPECT_NE(nullptr, ::FindResourceA(hProgram, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)));   // RT_VERSION
    // Starts empty, so a string that is missing from the table fails the comparison below.
    char szTitle[64] = "";
    ::LoadStringA(hProgram, 57344, szTitle, sizeof(szTitle));
    EXPECT_STREQ("Vaultkeep UI Demo", szTitle);
    ::FreeLibrary(hProgram);
}

TEST(UiProgramTest, ProgramOpensItsWindowAnswersAClickAndEndsOnClose)
{
    std::string strCommand = "\"" + ProgramPath() + "\"";
    STARTUPINFOA startup = { sizeof(startup) };
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CAutoHandle hProcess(process.hProcess), hThread(process.hThread);

    HWND hWindow = Driver::WaitForShownWindow(nullptr, "Vaultkeep UI Demo");
    ASSERT_NE(nullptr, hWindow);
    HWND hEdit = Driver::FindChildById(hWindow, 101);
    HWND hButton = Driver::FindChild(hWindow, "Button", "Greet");
    ASSERT_NE(nullptr, hEdit);
    ASSERT_NE(nullptr, hButton);

    Driver::Type(hEdit, "world");
    Driver::Click(hButton);
    // The greeting replaces the window's title, so the same window handle is read until the text
    // matches.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(hWindow) == "Hello, world"; }))
        << Driver::ReadText(hWindow);
    EXPECT_FALSE(Driver::SaveScreenshot(hWindow, "DemoProgram").empty());

    ::PostMessageA(hWindow, WM_CLOSE, 0, 0);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hProcess, Driver::kDefaultTimeout))
        << "the demo did not end after its close";
    // Starts at 1 so that a failed query cannot pass for a clean exit. The wait above must come
    // first, because a running process has no final exit code yet.
    DWORD nExitCode = 1;
    ::GetExitCodeProcess(hProcess, &nExitCode);
    EXPECT_EQ(0u, nExitCode);
}

TEST(UiProgramTest, DriverReadsListTreeComboToolbarAndStatusBarOfAnotherProcess)
{
    RunningDemo demo;
    ASSERT_NE(nullptr, demo.hWindow);
    HWND hList = Driver::FindChildById(demo.hWindow, 103);
    HWND hTree = Driver::FindChildById(demo.hWindow, 104);
    HWND hCombo = Driver::FindChildById(demo.hWindow, 105);
    HWND hStatus = Driver::FindChildById(demo.hWindow, 106);
    HWND hTools = Driver::FindChildById(demo.hWindow, 107);

    EXPECT_EQ((std::vector<std::string>{"notes.txt", "photo.jpg"}), Driver::ReadListItems(hList));
    // Column 1 is the second column; the call above reads the first.
    EXPECT_EQ((std::vector<std::string>{"12 KB", "2 MB"}), Driver::ReadListItems(hList, 1));
    // Each level adds two spaces, so Music, with four, lies under Media, which lies under
    // Documents.
    EXPECT_EQ((std::vector<std::string>{"Documents", "  Letters", "  Media", "    Music"}), Driver::ReadTreeItems(hTree));
    EXPECT_EQ((std::vector<std::string>{"Daily", "Weekly", "Monthly"}), Driver::ReadComboItems(hCombo));
    EXPECT_EQ("Ready", Driver::ReadStatusPane(hStatus, 0));
    EXPECT_EQ("2 items", Driver::ReadStatusPane(hStatus, 1));
    EXPECT_EQ("Restore", Driver::ReadToolbarButtonText(hTools, 40002));
    EXPECT_FALSE(Driver::SaveScreenshot(demo.hWindow, "DemoProgramControls").empty());

    // A choice in the combo box reaches the program with its notification.
    ASSERT_TRUE(Driver::ChooseComboItem(hCombo, 2));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(demo.hWindow) == "Chosen: Monthly"; }))
        << Driver::ReadText(demo.hWindow);
    // Indexes count from 0: 2 chose Monthly, and 3 is one past the last of the three items.
    EXPECT_FALSE(Driver::ChooseComboItem(hCombo, 3));
}

TEST(UiProgramTest, DriverAnswersAMessageBoxOfAnotherProcess)
{
    RunningDemo demo;
    ASSERT_NE(nullptr, demo.hWindow);
    struct Case
    {
        int nButton;
        const char* pszTitle;
    };
    // Both answers go to the same running demo. Their titles differ, so the title left by the
    // first round cannot satisfy the wait of the second.
    for (const Case& test : {Case{IDNO, "Answer: No"}, Case{IDYES, "Answer: Yes"}})
    {
        // The click has to return while the box is still open, since the box is answered only by
        // the next call on this same thread.
        Driver::Click(Driver::FindChild(demo.hWindow, "Button", "Ask"));
        std::vector<std::string> texts = Driver::AnswerMessageBox(demo.hWindow, test.nButton);
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Back up the music folder now?"))
            << ::testing::PrintToString(texts);
        EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(demo.hWindow) == test.pszTitle; }))
            << Driver::ReadText(demo.hWindow);
    }
}
