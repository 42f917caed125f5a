// The user's Stop through the real "vke.exe" in the steps of an operation that wait outside its
// script: a verification, a configuration download, the clean-up of copies that a change of the
// set dropped (as a backup starts, and after a removal from the set), and the registry editor's
// export of a key. Servers freeze as a relay in front of vsftpd holds a command (the user's name
// of a login, a listing's data connection), or never answer at all; the registry editor is a
// stand-in that never ends. While each step waits, the status shows an operation running (the
// user's program offers Stop only then), and the step ends soon after the stop: well within the
// tests' limit for one step, which lies far below the time-out of a silent connection (300 s)
// and an export's limit (300 s).
#include <winsock2.h>

#include "VkeFirstStart.h"
#include "foundation/Event.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/FtpCommandRelay.h"
#include "tests/transfer/ftp/VsftpdPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{

// A relay in front of the plain FTP server that passes everything until it is frozen; from then
// on each command that begins as one of those given (the user's name of a login, by default) is
// held, as a server that stopped answering holds it, until the relay ends.
class CFreezingServer
{
public:
    CFreezingServer()
        : m_relay((unsigned)vsftpd::Host(vsftpd::Plain).nPort, [this](int, const std::string& strCommand) {
              if (!m_bFrozen || !IsHeld(strCommand))
                  return CFtpCommandRelay::Pass(strCommand);
              ++m_nHeld;
              m_release.Wait(OPERATION_TIMEOUT_MS * 2);
              return CFtpCommandRelay::Cut();
          })
    {
    }
    // The held logins are let go before the relay ends: it waits for them.
    ~CFreezingServer() { m_release.Set(); }
    void Freeze(std::vector<std::string> held = {"USER "})
    {
        m_held = std::move(held);
        m_bFrozen = true;
    }
    int HeldCommands() const { return m_nHeld; }
    unsigned Port() const { return m_relay.port; }

private:
    bool IsHeld(const std::string& strCommand) const
    {
        for (const std::string& strStart : m_held)
            if (strCommand.compare(0, strStart.size(), strStart) == 0)
                return true;
        return false;
    }

    // Set before the relay sees the freeze, read only after it.
    std::vector<std::string> m_held;
    // Made before the relay, whose rule waits on it.
    struct CRelease : CEvent
    {
        CRelease() { Create(true, false); }
    } m_release;
    std::atomic<bool> m_bFrozen{false};
    std::atomic<int> m_nHeld{0};
    CFtpCommandRelay m_relay;
};

// A connection came to the listening socket and waits to be taken.
bool HasWaitingConnection(SOCKET listening)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listening, &readable);
    timeval none = {0, 0};
    return ::select(0, &readable, nullptr, nullptr, &none) > 0;
}

// The process id that leads the stand-in's line; 0 before it wrote one.
DWORD RecordedProcessId(const std::string& strRecord)
{
    const std::string strLine = ReadWholeFile(strRecord);
    return strLine.empty() ? 0 : (DWORD)std::strtoul(strLine.c_str(), nullptr, 10);
}

// What the stop took, for the reader of the test's output; the limit alone decides.
void PrintTaken(const char* pszStep, DWORD dwStop)
{
    std::printf("%s ended %lu ms after the stop.\n", pszStep, (unsigned long)(::GetTickCount() - dwStop));
}

bool IsBusy(int nState)
{
    return nState >= OPERATION_BACKUP && nState <= OPERATION_CLEANUP;
}

std::string Describe(const COperationStatus& status)
{
    return "state " + std::to_string(status.nState) + " '" + status.strStatus + "'";
}

class VkeStepStop : public CFirstStartTest
{
protected:
    VkeStepStop() : CFirstStartTest("vkestepstop")
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~VkeStepStop() override { ::WSACleanup(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_strName = "vkestep-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        m_scratch.File("data\\keep\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\keep\\notes.txt", "Notes that stay.\r\n");
        m_scratch.File("data\\drop\\old.txt", "A file the set drops.\r\n");
    }
    void TearDown() override
    {
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
        CFirstStartTest::TearDown();
    }

    // The set of both folders at the plain FTP server, reached through the port.
    CStaticProperties FtpSet(unsigned nPort)
    {
        CStaticProperties props;
        props.host = vsftpd::Host(vsftpd::Plain);
        props.host.nPort = (int32_t)nPort;
        props.host.strFolder = "/" + m_strName + "/";
        m_strServerFolder = vsftpd::HomeFolder() + "\\" + m_strName + "\\";
        props.source.AddRoot(m_scratch.Path("data\\keep"), false);
        props.source.AddRoot(m_scratch.Path("data\\drop"), false);
        return props;
    }

    // Starts the engine and backs the set up; the state the backup ends in.
    int BackUp(CEngine& engine, CClient& client, const CStaticProperties& props)
    {
        EXPECT_TRUE(engine.Start());
        EXPECT_EQ(ERR_OK, client.Connect());
        EXPECT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
        EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        return WaitForEndOf(client, "Backup");
    }

    // The step waits on the frozen server: the status says that an operation runs, as the user's
    // program offers its Stop only then. The stop ends the step, and with it the operation whose
    // status text begins with the name, well within the limit. Then the check given runs while the
    // engine still does, and the engine is ended.
    void ExpectTheStopToEndTheStep(CEngine& engine, CClient& client, CFreezingServer& server, const char* pszStep,
                                   const std::string& strOperation, const std::function<void()>& checkAfter = nullptr)
    {
        ASSERT_TRUE(WaitFor([&] { return server.HeldCommands() > 0; }, OPERATION_TIMEOUT_MS))
            << pszStep << " never reached the server's freeze: " << Describe(client.Status());
        const COperationStatus status = client.Status();
        EXPECT_TRUE(IsBusy(status.nState))
            << pszStep << " waits while the status shows no operation running: " << Describe(status);
        const DWORD dwStop = ::GetTickCount();
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
        const int nState = WaitForEndOf(client, strOperation);
        PrintTaken(pszStep, dwStop);
        if (nState == -1)
        {
            ADD_FAILURE() << pszStep << " did not end after the stop: " << Describe(client.Status());
            engine.Kill();
            return;
        }
        if (checkAfter)
            checkAfter();
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }

    std::string m_strName;
    std::string m_strServerFolder;
};

// After a backup that did not verify, the set asks for a verification; the next backup finds
// nothing changed and verifies, and its connection is held at the login, or as it first looks at
// the stored copies (the listing's data connection).
struct VerificationCase
{
    const char* pszName;
    std::vector<std::string> held;
};

class VkeVerificationStop : public VkeStepStop, public ::testing::WithParamInterface<VerificationCase>
{
};

TEST_P(VkeVerificationStop, AStopEndsAVerificationWhoseServerFreezes)
{
    CFreezingServer server;
    CEngine engine;
    CClient client;
    CStaticProperties props = FtpSet(server.Port());
    ASSERT_EQ(6, BackUp(engine, client, props)) << client.Status().strStatus;

    props.actions.bVerify = true;
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
    server.Freeze(GetParam().held);
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    // The stop is no failure of the verification, and the copies it did not see to the end are
    // not taken for missing.
    ExpectTheStopToEndTheStep(engine, client, server, "The verification", "Backup", [&] {
        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_NE(std::string::npos, strLog.find("Verification finished")) << strLog;
        EXPECT_EQ(std::string::npos, strLog.find("Verification failed")) << strLog;
        for (const char* pszFile : {"keep\\readme.txt", "keep\\notes.txt", "drop\\old.txt"})
            EXPECT_EQ(FILE_STATE_BACKED_UP, RecordOf(client, m_scratch.Path("data\\") + pszFile).nState) << pszFile;
    });
}

INSTANTIATE_TEST_SUITE_P(Freezes, VkeVerificationStop,
                         ::testing::Values(VerificationCase{"AtTheLogin", {"USER "}},
                                           VerificationCase{"AtTheFirstLook", {"PASV", "EPSV"}}),
                         [](const ::testing::TestParamInfo<VerificationCase>& info) {
    return std::string(info.param.pszName);
});

// The download of a destination's configuration from a server that takes the connection and never
// says a word.
TEST_F(VkeStepStop, AStopEndsAConfigurationDownloadFromAServerThatNeverAnswers)
{
    int nPort = 0;
    const SOCKET silent = ListenOnLoopback(8, nPort);
    CEngine engine;
    CClient client;
    ASSERT_TRUE(engine.Start());
    ASSERT_EQ(ERR_OK, client.Connect());
    HostInfo host = vsftpd::Host(vsftpd::Plain);
    host.nPort = nPort;
    host.strFolder = "/" + m_strName + "/";
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::GetRemoteConfig, host));
    // The connection waits, not taken, for the server's greeting.
    ASSERT_TRUE(WaitFor([&] { return HasWaitingConnection(silent); }, OPERATION_TIMEOUT_MS))
        << Describe(client.Status());
    EXPECT_TRUE(IsBusy(client.Status().nState)) << Describe(client.Status());
    const DWORD dwStop = ::GetTickCount();
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
    const int nState = WaitForEndOf(client, CONFIG_DOWNLOAD);
    PrintTaken("The download", dwStop);
    ::closesocket(silent);
    if (nState == -1)
    {
        ADD_FAILURE() << "the download did not end after the stop: " << Describe(client.Status());
        engine.Kill();
        return;
    }
    EXPECT_EQ(OPERATION_CANCELED, nState) << Describe(client.Status());
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// The set drops a folder whose copies lie at the server; the clean-up of those copies runs with
// the next operation that takes it up, and the server freezes at its login.
struct CleanupCase
{
    const char* pszName;
    bool bRemoval;   // a removal from the set runs the clean-up; otherwise the next backup does
};

class VkeCleanupStop : public VkeStepStop, public ::testing::WithParamInterface<CleanupCase>
{
};

TEST_P(VkeCleanupStop, AStopEndsTheCleanUpOfDroppedCopiesWhoseServerFreezesAtTheLogin)
{
    CFreezingServer server;
    CEngine engine;
    CClient client;
    CStaticProperties props = FtpSet(server.Port());
    ASSERT_EQ(6, BackUp(engine, client, props)) << client.Status().strStatus;

    CStaticProperties kept = props;
    kept.source.RemoveRoot(m_scratch.Path("data\\drop"));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetProperties, kept));
    // The change's own refresh has ended: what runs next is the operation of the case.
    ASSERT_NE(-1, client.WaitForOperationEnd()) << Describe(client.Status());
    server.Freeze();
    if (GetParam().bRemoval)
    {
        FileInfoList removed;
        removed.push_back(RecordOf(client, m_scratch.Path("data\\keep\\notes.txt")));
        bool bRemoved = false;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::RemoveFromBackupSet, removed, bRemoved));
        ExpectTheStopToEndTheStep(engine, client, server, "The clean-up after the removal", std::string());
    }
    else
    {
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ExpectTheStopToEndTheStep(engine, client, server, "The clean-up before the backup", "Backup");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, VkeCleanupStop,
                         ::testing::Values(CleanupCase{"BeforeABackup", false}, CleanupCase{"AfterARemoval", true}),
                         [](const ::testing::TestParamInfo<CleanupCase>& info) {
    return std::string(info.param.pszName);
});

// The registry editor beside the engine is a stand-in that never ends; a backup of a registry key
// waits for its export.
TEST_F(VkeStepStop, AStopEndsARegistryExportThatHangs)
{
    const std::string strSubKey = "Software\\VkStepStopTest" + std::to_string(::GetCurrentProcessId());
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyA(HKEY_CURRENT_USER, strSubKey.c_str(), &hKey));
    ::RegSetValueExA(hKey, "Value", 0, REG_SZ, (const BYTE*)"text", 5);
    ::RegCloseKey(hKey);
    CTestTempFolder installed("vkestepregedit");
    ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "vke.exe").c_str(), (installed / "vke.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "HangingProgram.exe").c_str(),
                            (installed / "regedit.exe").c_str(), FALSE));
    const std::string strRecord = installed / "regedit.exe.txt";

    CEngine engine;
    CClient client;
    ASSERT_TRUE(engine.Start(installed.Path()));
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = m_scratch.Path("store\\");
    m_scratch.Folder("store");
    ASSERT_EQ(ERR_OK, props.source.AddRoot("HKEY_CURRENT_USER\\" + strSubKey, false));
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    // The change's refresh or the backup exports the key; whichever does waits for the editor.
    ASSERT_TRUE(WaitFor(
        [&] {
        if (RecordedProcessId(strRecord) != 0)
            return true;
        client.Request(KernelCommand::StartBackup, CBackupFilter());
        return false;
        },
        OPERATION_TIMEOUT_MS))
        << "the registry editor was not started: " << Describe(client.Status());
    const COperationStatus status = client.Status();
    EXPECT_TRUE(IsBusy(status.nState)) << Describe(status);

    const DWORD dwStop = ::GetTickCount();
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
    const int nState = client.WaitForOperationEnd();
    PrintTaken("The export", dwStop);
    // The stand-in ends here whatever happened: its process id leads its line.
    HANDLE hEditor = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, RecordedProcessId(strRecord));
    const bool bEditorRan = hEditor != nullptr && ::WaitForSingleObject(hEditor, 0) == WAIT_TIMEOUT;
    if (hEditor != nullptr)
    {
        ::TerminateProcess(hEditor, 1);
        ::WaitForSingleObject(hEditor, END_TIMEOUT_MS);
        ::CloseHandle(hEditor);
    }
    ::RegDeleteKeyA(HKEY_CURRENT_USER, strSubKey.c_str());
    if (nState == -1)
    {
        ADD_FAILURE() << "the operation did not end after the stop: " << Describe(client.Status());
        engine.Kill();
        return;
    }
    EXPECT_FALSE(bEditorRan) << "the registry editor still ran after the operation's end";
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

}   // namespace
