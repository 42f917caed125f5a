// The real "vk.exe" with the real "vke.exe": vk starts the engine beside it when none runs, joins
// one that runs, and its command line changes the engine's set and starts a backup there.

#include "VkeOperations.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace VkeTest;

namespace
{

class VkWithEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
    }
    void TearDown() override
    {
        if (FindEngineWindow() != nullptr)
            RunVkStop();
        WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS);
        ForgetEngineData();
    }

    // vk.exe of the build with the given arguments, until it ends; its exit code.
    DWORD RunVk(const std::string& strFolder, const std::string& strArguments)
    {
        ChannelTest::CChildProcess vk;
        if (!vk.Start(strFolder + "vk.exe", strArguments, strFolder))
            return (DWORD)-2;
        return vk.Wait(END_TIMEOUT_MS);
    }
};

} // namespace

TEST_F(VkWithEngine, WithoutARunningEngineVkStartsTheOneBesideIt)
{
    CTestTempFolder installed("vkinstall");
    for (const char* pszProgram : {"vk.exe", "vke.exe"})
        ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + pszProgram).c_str(), (installed / pszProgram).c_str(), FALSE));
    EXPECT_EQ(0u, RunVk(installed.Path(), "/backup"));
    // The engine stays for the rest of the session and answers the next program.
    ASSERT_TRUE(WaitFor([] { return FindEngineWindow() != nullptr; }, START_TIMEOUT_MS));
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    // The default set is empty: the backup it asked for has nothing to do, but the engine answers.
    EXPECT_NE(-1, client.Status().nState);
}

TEST_F(VkWithEngine, CommandLineAddsAFolderToTheRunningEnginesSetAndBacksItUp)
{
    CTestTempFolder data("vkengine");
    data.File("Docs\\a.txt", "alpha");
    data.File("Docs\\deep\\b.txt", "beta");
    data.Folder("dest");
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    {
        // The destination is the one thing the command line cannot give.
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = data / "dest\\";
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    }

    const std::string strBin = ChannelTest::BinFolder();
    EXPECT_EQ(0u, RunVk(strBin, "/include \"" + data / "Docs" + "\""));
    EXPECT_EQ(0u, RunVk(strBin, "/backup"));

    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    EXPECT_EQ(6, WaitForEndOf(client, "Backup"));
    CStaticProperties props;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
    ASSERT_EQ(1u, props.source.m_lstRoots.size());
    EXPECT_EQ(data / "Docs\\", props.source.m_lstRoots.front().strPath);
    // A plain backup stores the root under its own name with the files' relative paths.
    EXPECT_EQ("alpha", ReadWholeFile(data / "dest\\Docs\\a.txt"));
    EXPECT_EQ("beta", ReadWholeFile(data / "dest\\Docs\\deep\\b.txt"));
}
