#pragma once
// The set-up shared by the tests that drive the real "vk.exe" with the real "vke.exe": no engine
// of another test, no kept engine data or view settings before and after, the engine given a set
// and refreshed, vk started with its frame painted and ended with the test.

#include "ProcessWindows.h"
#include "VkFrameWait.h"
#include "VkeOperations.h"
#include "tests/support/ProgramRun.h"

#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <string>

class VkSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(nullptr, VkeTest::FindEngineWindow()) << "an engine of another test still runs";
        VkeTest::ForgetEngineData();
        ForgetViewSettings();
    }
    void TearDown() override
    {
        m_vk.Kill();
        if (VkeTest::FindEngineWindow() != nullptr)
            VkeTest::RunVkStop();
        VkeTest::WaitFor([] { return VkeTest::FindEngineWindow() == nullptr; }, VkeTest::END_TIMEOUT_MS);
        VkeTest::ForgetEngineData();
        ForgetViewSettings();
    }

    // The engine serves one program at a time: the one before may still be leaving.
    static void Connect(VkeTest::CClient& client)
    {
        ASSERT_TRUE(VkeTest::WaitFor([&] { return client.Connect() == ERR_OK; }, VkeTest::START_TIMEOUT_MS));
    }
    // Starts the engine and gives it the set; returns once the refresh the change starts has ended,
    // with the set and the status as the engine then holds them.
    void StartEngineWithSet(CStaticProperties& props, COperationStatus* pStatus = nullptr)
    {
        ASSERT_TRUE(m_engine.Start());
        VkeTest::CClient client;
        Connect(client);
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetProperties, props));
        ASSERT_TRUE(VkeTest::IsEndState(VkeTest::WaitForEndOf(client, "Refresh")));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
        if (pStatus != nullptr)
            *pStatus = client.Status();
    }
    // Starts vk.exe of the build and waits for its painted frame.
    void StartVkFrame()
    {
        ASSERT_TRUE(m_vk.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder()));
        m_hFrame = WaitForVkFrame(Pid());
        ASSERT_NE(m_hFrame, nullptr);
    }
    DWORD Pid() { return ::GetProcessId(m_vk.Process()); }

    VkeTest::CEngine m_engine;
    ChannelTest::CChildProcess m_vk;
    HWND m_hFrame = nullptr;

private:
    static void ForgetViewSettings()
    {
        const std::string strSettings = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings";
        for (const char* pszSub : {"\\Main", "\\View", "\\Log", "\\Mdi", "\\Info"})
            ::RegDeleteTreeA(HKEY_CURRENT_USER, (strSettings + pszSub).c_str());
    }
};
