#pragma once
// The real engine program shared by the backup-set view's tests: started once for the suite, one
// engine client connected to it (the view's and the test's), and what the tests wait for.

#include "VkeOperations.h"
#include "gui/app/EngineClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SetViewTest
{
class CSharedEngine
{
public:
    static void Start()
    {
        VkeTest::ForgetEngineData();
        s_pEngine.reset(new VkeTest::CEngine);
        s_bStarted = s_pEngine->Start();
    }
    static void Stop()
    {
        if (s_bStarted && !VkeTest::RunVkStop())
            s_pEngine->Kill();
        VkeTest::WaitFor([] { return VkeTest::FindEngineWindow() == nullptr; }, VkeTest::END_TIMEOUT_MS);
        VkeTest::ForgetEngineData();
        s_pEngine.reset();
        s_bStarted = false;
    }
    static bool IsStarted() { return s_bStarted; }

private:
    static inline std::unique_ptr<VkeTest::CEngine> s_pEngine;
    static inline bool s_bStarted = false;
};

// The test's side of the channel: the engine client the view is given.
class CSetClient
{
public:
    bool Connect() { return m_client.m_channel.Open(true) == ERR_OK; }
    ~CSetClient() { m_client.m_channel.Close(); }
    CEngineClient& Client() { return m_client; }

    template <typename TArgument>
    ErrorID Request(int nCommand, const TArgument& argument)
    {
        bool bReply = false;
        return SendKernelRequest(m_client.m_channel, nCommand, argument, bReply);
    }
    // Again while the engine is still busy with the operation before.
    template <typename TArgument>
    ErrorID RequestWhenIdle(int nCommand, const TArgument& argument)
    {
        ErrorID nResult = ERR_NOT_OPEN;
        VkeTest::WaitFor([&] { return (nResult = Request(nCommand, argument)) != ERR_NOT_OPEN; },
                         VkeTest::OPERATION_TIMEOUT_MS);
        return nResult;
    }
    COperationStatus Status()
    {
        COperationStatus status;
        status.nState = -1;
        SendKernelRequest(m_client.m_channel, KernelCommand::GetStatus, true, status);
        return status;
    }
    // The end state of the operation whose status begins with the name, or -1.
    int WaitForEndOf(const std::string& strOperation)
    {
        int nState = -1;
        VkeTest::WaitFor(
            [&] {
            const COperationStatus status = Status();
            nState = status.nState;
            return VkeTest::IsEndState(nState) && status.strStatus.compare(0, strOperation.size(), strOperation) == 0;
            },
            VkeTest::OPERATION_TIMEOUT_MS);
        return nState;
    }
    CStaticProperties Set()
    {
        CStaticProperties props;
        EXPECT_EQ(ERR_OK, SendKernelRequest(m_client.m_channel, KernelCommand::GetProperties, true, props));
        return props;
    }
    // A set of the roots backed up into a local folder; the client's copy follows.
    void UseSet(const std::vector<std::string>& roots, const HostInfo& host)
    {
        CStaticProperties props = Set();
        props.host = host;
        props.source = CBackupSource();
        for (const std::string& strRoot : roots)
            EXPECT_EQ(ERR_OK, props.source.AddRoot(strRoot, false)) << strRoot;
        EXPECT_EQ(ERR_OK, RequestWhenIdle(KernelCommand::SetPropertiesNoCleanup, props));
        m_client.m_props = Set();
    }
    static HostInfo LocalHost(const std::string& strFolder)
    {
        HostInfo host;
        host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        host.strFolder = strFolder;
        return host;
    }
    int Backup()
    {
        EXPECT_EQ(ERR_OK, RequestWhenIdle(KernelCommand::StartBackup, CBackupFilter()));
        return WaitForEndOf("Backup");
    }
    int Refresh()
    {
        EXPECT_EQ(ERR_OK, RequestWhenIdle(KernelCommand::Refresh, CBackupFilter()));
        return WaitForEndOf("Refresh");
    }

private:
    CEngineClient m_client;
};
}   // namespace SetViewTest
