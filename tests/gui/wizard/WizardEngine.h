#pragma once
// The real engine program for one wizard test, with an engine client connected to it; stopped
// and its data forgotten at the end.

#include "gui/app/EngineClient.h"
#include "tests/engine/vke/VkeEngine.h"

#include <gtest/gtest.h>

namespace WizardTest
{
class CRunningEngine
{
public:
    CRunningEngine()
    {
        VkeTest::ForgetEngineData();
        m_bStarted = m_engine.Start();
        if (m_bStarted)
            m_bConnected = m_client.m_channel.Open(true) == ERR_OK;
    }
    ~CRunningEngine()
    {
        m_client.m_channel.Close();
        if (m_bStarted && !VkeTest::RunVkStop())
            m_engine.Kill();
        VkeTest::WaitFor([] { return VkeTest::FindEngineWindow() == nullptr; }, VkeTest::END_TIMEOUT_MS);
        VkeTest::ForgetEngineData();
    }
    bool IsReady() const { return m_bStarted && m_bConnected; }
    CEngineClient& Client() { return m_client; }
    // The set as the engine keeps it.
    CStaticProperties Set()
    {
        CStaticProperties props;
        EXPECT_EQ(ERR_OK, SendKernelRequest(m_client.m_channel, KernelCommand::GetProperties, true, props));
        return props;
    }

private:
    VkeTest::CEngine m_engine;
    CEngineClient m_client;
    bool m_bStarted = false;
    bool m_bConnected = false;
};
} // namespace WizardTest
