// A program built on the class library, started as its own process: its resources are in the
// file, its window opens with the title from its string table, and it answers a click.
#include "support/WindowDriver.h"

#include "foundation/AutoHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
typedef CWindowDriver Driver;

std::string ProgramPath()
{
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath(szPath);
    return strPath.substr(0, strPath.rfind('\\') + 1) + "vkuidemo.exe";
}
}

TEST(UiProgramTest, ProgramFileCarriesManifestIconTitleAndVersion)
{
    HMODULE hProgram = ::LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, hProgram);
    EXPECT_NE(nullptr, ::FindResourceA(hProgram, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)));   // RT_MANIFEST
    EXPECT_NE(nullptr, ::FindResourceA(hProgram, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14))); // RT_GROUP_ICON
    EXPECT_NE(nullptr, ::FindResourceA(hProgram, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)));   // RT_VERSION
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

    HWND hWindow = Driver::WaitForTopWindow(nullptr, "Vaultkeep UI Demo");
    ASSERT_NE(nullptr, hWindow);
    HWND hEdit = Driver::FindChildById(hWindow, 101);
    HWND hButton = Driver::FindChild(hWindow, "Button", "Greet");
    ASSERT_NE(nullptr, hEdit);
    ASSERT_NE(nullptr, hButton);

    Driver::Type(hEdit, "world");
    Driver::Click(hButton);
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(hWindow) == "Hello, world"; }))
        << Driver::ReadText(hWindow);
    EXPECT_FALSE(Driver::SaveScreenshot(hWindow, "DemoProgram").empty());

    ::PostMessageA(hWindow, WM_CLOSE, 0, 0);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hProcess, 10000));
    DWORD nExitCode = 1;
    ::GetExitCodeProcess(hProcess, &nExitCode);
    EXPECT_EQ(0u, nExitCode);
}
