// The kernel as the user's program meets it: a test host process serves the channel, this test
// program is the client and sends the numbered requests with the records the user's program
// sends, and checks the replies byte for byte and every refusal.

#include "KernelTestEnvironment.h"
#include "engine/BackupItem.h"
#include "engine/KernelCommand.h"
#include "foundation/BufferStream.h"
#include "foundation/ConfigContainer.h"
#include "foundation/FileStream.h"
#include "foundation/Event.h"
#include "foundation/FileInfo.h"
#include "foundation/OperationStatus.h"
#include "foundation/RestoreTarget.h"
#include "foundation/SharedMemChannel.h"
#include "model/BackupSourceRecord.h"
#include "model/StaticProperties.h"
#include "tests/foundation/ChannelTestPeer.h"

#include <gtest/gtest.h>

#include <functional>

using ChannelTest::Bytes;
using ChannelTest::CChildProcess;

namespace
{
const DWORD HOST_START_TIMEOUT_MS = ChannelTest::OPERATION_LIMIT_MS;
const DWORD HOST_END_TIMEOUT_MS = ChannelTest::OPERATION_LIMIT_MS;
// A worker that should reach a state does so within this time, or the test fails.
const DWORD STATE_WAIT_MS = ChannelTest::OPERATION_LIMIT_MS;
// Enough records in one folder that their listing travels in a large-message mapping.
const int HOLD_RECORDS = 1500;

typedef std::function<ErrorID(ISerialStream64Out*)> ArgumentWriter;

Bytes Serialize(const ArgumentWriter& write)
{
    CBufferStream stream;
    EXPECT_EQ(ERR_OK, write(&stream));
    return ChannelTest::Contents(stream);
}

Bytes Message(int32_t nCommand, const ArgumentWriter& write)
{
    Bytes message(4);
    std::memcpy(message.data(), &nCommand, 4);
    const Bytes argument = Serialize(write);
    message.insert(message.end(), argument.begin(), argument.end());
    return message;
}

Bytes Message(int32_t nCommand, const Bytes& argument)
{
    Bytes message(4);
    std::memcpy(message.data(), &nCommand, 4);
    message.insert(message.end(), argument.begin(), argument.end());
    return message;
}

ArgumentWriter Flag()
{
    return [](ISerialStream64Out* p) { return WriteBool(p, false); };
}

ArgumentWriter Text(const std::string& strText)
{
    return [strText](ISerialStream64Out* p) { return WriteString(p, strText); };
}

ArgumentWriter Properties(const CStaticProperties& props)
{
    return [props](ISerialStream64Out* p) { return WriteStaticProperties(p, SERIAL_VERSION, props); };
}

ArgumentWriter Filter(const CBackupFilter& filter)
{
    return [filter](ISerialStream64Out* p) { return WriteBackupSource(p, SERIAL_VERSION, filter); };
}

ArgumentWriter Host(const HostInfo& host)
{
    return [host](ISerialStream64Out* p) { return WriteHostInfo(p, SERIAL_VERSION, host); };
}

const Bytes TRUE_REPLY = {1};

class KernelChannel : public ::testing::Test
{
protected:
    KernelChannel() : m_env("kchan") {}

    void TearDown() override
    {
        if (m_peer.Process() != nullptr && m_peer.Wait(0) == STILL_ACTIVE)
            Quit();
        m_client.Close();
    }

    void StartHost(const std::string& strMode = std::string())
    {
        const std::string& strPrefix = m_env.Get().strChannelPrefix;
        ASSERT_EQ(ERR_OK, m_ready.Create(true, false, (strPrefix + "ready").c_str()));
        ASSERT_EQ(ERR_OK, m_quit.Create(true, false, (strPrefix + "quit").c_str()));
        ASSERT_EQ(ERR_OK, m_release.Create(true, false, (strPrefix + "release").c_str()));
        ASSERT_TRUE(m_peer.Start(ChannelTest::BinFolder() + "KernelTestHost.exe",
                                 strPrefix + " " + m_env.Folder().Path() + " " + strMode));
        HANDLE handles[2] = {m_ready.Get(), m_peer.Process()};
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, handles, FALSE, HOST_START_TIMEOUT_MS))
            << "the kernel did not open the channel";
        m_client.SetObjectNamePrefix(strPrefix);
        ASSERT_EQ(ERR_OK, m_client.Open(true));
    }

    // Stops the host as the tray's Shutdown does; its exit code.
    DWORD Quit()
    {
        m_quit.Set();
        return m_peer.Wait(HOST_END_TIMEOUT_MS);
    }

    ErrorID Exchange(const Bytes& request, Bytes& reply)
    {
        reply.clear();
        ErrorID nResult = ChannelTest::SendBytes(m_client, request);
        if (nResult != ERR_OK)
            return nResult;
        CBufferStream stream;
        nResult = m_client.Receive(stream);
        reply = ChannelTest::Contents(stream);
        return nResult;
    }

    // A request that starts or changes something, sent again while the refresh that a change of
    // the properties started still runs.
    ErrorID ExchangeWhenIdle(const Bytes& request, Bytes& reply)
    {
        ErrorID nResult = ERR_NOT_OPEN;
        for (DWORD dwWaited = 0; dwWaited < STATE_WAIT_MS && nResult == ERR_NOT_OPEN; dwWaited += 20)
        {
            nResult = Exchange(request, reply);
            if (nResult == ERR_NOT_OPEN)
                ::Sleep(20);
        }
        return nResult;
    }

    COperationStatus Status()
    {
        Bytes reply;
        EXPECT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetStatus, Flag()), reply));
        CBufferStream stream;
        ChannelTest::Fill(stream, reply);
        COperationStatus status;
        EXPECT_EQ(ERR_OK, ReadOperationStatus(&stream, SERIAL_VERSION, status));
        // The reply is the record and nothing else.
        EXPECT_EQ(reply, Serialize([&](ISerialStream64Out* p) { return WriteOperationStatus(p, SERIAL_VERSION, status); }));
        return status;
    }

    bool WaitForState(int nState)
    {
        for (DWORD dwWaited = 0; dwWaited < STATE_WAIT_MS; dwWaited += 20)
        {
            if (Status().nState == nState)
                return true;
            ::Sleep(20);
        }
        return false;
    }

    std::vector<CFileInfo> ReadList(const Bytes& reply)
    {
        CBufferStream stream;
        ChannelTest::Fill(stream, reply);
        FileInfoVector items;
        EXPECT_EQ(ERR_OK, ReadFileInfoVector(&stream, SERIAL_VERSION, items));
        EXPECT_EQ(reply, Serialize([&](ISerialStream64Out* p) { return WriteFileInfoVector(p, SERIAL_VERSION, items); }));
        return items;
    }

    // A set of one folder root under the scratch folder, backed up into another folder there.
    CStaticProperties LocalSet()
    {
        m_env.Folder().File("src\\a.txt", "alpha");
        m_env.Folder().File("src\\b.txt", "beta");
        m_env.Folder().Folder("dest");
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_env.Folder().Path("dest\\");
        props.source.AddRoot(m_env.Folder().Path("src"), false);
        return props;
    }

    CKernelTestEnvironment m_env;
    CChildProcess m_peer;
    CSharedMemChannel m_client;
    CEvent m_ready;
    CEvent m_quit;
    CEvent m_release;
};

Bytes WordBytes(uint32_t nWord)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &nWord, 4);
    return bytes;
}
} // namespace

TEST_F(KernelChannel, RefusedRequestsAreAnsweredWithTheirCodeAndTheNextIsServed)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    Bytes shortProperties = Message(KernelCommand::SetProperties, Properties(LocalSet()));
    shortProperties.resize(shortProperties.size() / 2);
    Bytes longText = WordBytes(0x100001);
    longText.resize(longText.size() + 64, 'x');
    struct
    {
        const char* pszName;
        Bytes request;
        ErrorID nExpected;
    } cases[] = {
        {"command 0", Message(0, Flag()), ERR_INVALID_ARG},
        {"the number after the last request", Message(KernelCommand::Last + 1, Flag()), ERR_INVALID_ARG},
        {"command -1", Message(-1, Flag()), ERR_INVALID_ARG},
        {"command -2", Message(-2, Flag()), ERR_INVALID_ARG},
        {"command -1 with a long argument", Message(-1, Text(std::string(300, 'x'))), ERR_INVALID_ARG},
        {"no command at all", Bytes{7, 0}, ERR_SHORT_TRANSFER},
        {"request 3 without its bool", Message(KernelCommand::GetProperties, Bytes()), ERR_SHORT_TRANSFER},
        {"request 8 with a text longer than allowed", Message(KernelCommand::GetFolderList, longText),
         ERR_SHORT_TRANSFER},
        {"request 8 with a text beyond the message", Message(KernelCommand::GetFolderList, WordBytes(500)),
         ERR_SHORT_TRANSFER},
        {"request 9 with a count beyond the message", Message(KernelCommand::GetFileInfo, WordBytes(0x7FFFFFFF)),
         ERR_SHORT_TRANSFER},
        {"request 16 with a count beyond the message",
         Message(KernelCommand::RemoveFromBackupSet, WordBytes(1000000)), ERR_SHORT_TRANSFER},
        {"request 1 cut in the middle", shortProperties, ERR_SHORT_TRANSFER},
        {"request 18 of a file that does not exist",
         Message(KernelCommand::Import, Text(m_env.Folder().Path("none.vkc"))), ERR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Bytes reply;
        EXPECT_EQ(c.nExpected, Exchange(c.request, reply));
        EXPECT_TRUE(reply.empty());
        EXPECT_EQ(OPERATION_READY, Status().nState);
    }
    EXPECT_EQ(0u, Quit());
}

TEST_F(KernelChannel, ConfigurationRequestsReplyByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    CStaticProperties props = LocalSet();
    props.config.nOptions = BACKUP_ZIP_FILES;
    props.config.timeStamp.nKeep = 4;
    props.actions.bVerify = true;

    Bytes reply;
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::SetProperties, Properties(props)), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    // A change of the properties starts a refresh; the configuration requests wait for it to end.
    ASSERT_TRUE(WaitForState(OPERATION_FINISHED));
    const Bytes expectedProps = Serialize(Properties(props));
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetProperties, Flag()), reply));
    EXPECT_EQ(expectedProps, reply);

    // Request 2 replaces them as well; request 15 and 14 work on the remote configuration.
    props.config.timeStamp.nKeep = 9;
    ASSERT_EQ(ERR_OK, ExchangeWhenIdle(Message(KernelCommand::SetPropertiesNoCleanup, Properties(props)), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    ASSERT_TRUE(WaitForState(OPERATION_FINISHED));
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetProperties, Flag()), reply));
    EXPECT_EQ(Serialize(Properties(props)), reply);

    ASSERT_EQ(ERR_OK, ExchangeWhenIdle(Message(KernelCommand::SetRemoteProperties, Properties(props)), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetRemoteProperties, Flag()), reply));
    EXPECT_EQ(Serialize(Properties(props)), reply);

    // The roots of the set, one record each, in the order of the roots.
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetFolderList, Text("")), reply));
    const std::vector<CFileInfo> roots = ReadList(reply);
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(m_env.Folder().Path("src\\"), roots[0].strLocalPath);
    // A folder's contents come the same for any spelling of its path.
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetFolderList, Text(m_env.Folder().Path("SRC"))), reply));
    const std::vector<CFileInfo> children = ReadList(reply);
    EXPECT_EQ(2u, children.size());
    Bytes again;
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetFolderList, Text(m_env.Folder().Path("src\\"))), again));
    EXPECT_EQ(reply, again);
    // An item that has gone from the disk keeps its record, shown as missing locally.
    ASSERT_TRUE(::DeleteFileA(m_env.Folder().Path("src\\b.txt").c_str()));
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetFolderList, Text(m_env.Folder().Path("src"))), reply));
    const std::vector<CFileInfo> afterDelete = ReadList(reply);
    ASSERT_EQ(2u, afterDelete.size());
    for (const CFileInfo& item : afterDelete)
        EXPECT_EQ(item.strName == "b.txt" ? FILE_STATE_MISSING_LOCALLY : children[0].nState, item.nState) << item.strName;

    // Export, then import of what was exported.
    const std::string strExport = m_env.Folder().Path("set.vkc");
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::Export, Text(strExport)), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    ASSERT_EQ(ERR_OK, ExchangeWhenIdle(Message(KernelCommand::Import, Text(strExport)), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetProperties, Flag()), reply));
    EXPECT_EQ(Serialize(Properties(props)), reply);
    EXPECT_EQ(0u, Quit());
}

TEST_F(KernelChannel, RequestsAreServedWhileABackupRuns)
{
    const std::string strHold = m_env.Folder().Path("held\\");
    ASSERT_NO_FATAL_FAILURE(StartHost("hold " + strHold + " " + std::to_string(HOLD_RECORDS)));
    Bytes reply;
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::SetProperties, Properties(LocalSet())), reply));
    ASSERT_TRUE(WaitForState(OPERATION_FINISHED));

    ASSERT_EQ(ERR_OK, ExchangeWhenIdle(Message(KernelCommand::StartBackup, Filter(CBackupFilter())), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    // Refused at once, even before the worker has begun its backup.
    EXPECT_EQ(ERR_NOT_OPEN, Exchange(Message(KernelCommand::StartBackup, Filter(CBackupFilter())), reply));
    ASSERT_TRUE(WaitForState(OPERATION_BACKUP));

    // The worker holds its backup until released: every answer below comes while it runs.
    struct
    {
        const char* pszName;
        Bytes request;
    } refused[] = {
        {"request 1", Message(KernelCommand::SetProperties, Properties(LocalSet()))},
        {"request 2", Message(KernelCommand::SetPropertiesNoCleanup, Properties(LocalSet()))},
        {"request 4", Message(KernelCommand::StartBackup, Filter(CBackupFilter()))},
        {"request 7", Message(KernelCommand::Refresh, Filter(CBackupFilter()))},
        {"request 10", Message(KernelCommand::Restore, [](ISerialStream64Out* p) {
             return WriteRestoreTarget(p, SERIAL_VERSION, CRestoreTarget());
         })},
        {"request 11", Message(KernelCommand::GetRemoteConfig, Host(HostInfo()))},
        {"request 15", Message(KernelCommand::SetRemoteProperties, Properties(LocalSet()))},
        {"request 18", Message(KernelCommand::Import, Text(m_env.Folder().Path("set.vkc")))},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(ERR_NOT_OPEN, Exchange(c.request, reply));
    }
    EXPECT_EQ(OPERATION_BACKUP, Status().nState);
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetProperties, Flag()), reply));
    // The record as the backup has made it so far; the listing is larger than the mapping.
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetFolderList, Text(strHold)), reply));
    EXPECT_GT(reply.size(), (size_t)CHANNEL_MAX_INLINE_PAYLOAD);
    EXPECT_EQ((size_t)HOLD_RECORDS, ReadList(reply).size());

    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::StopBackup, Flag()), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    EXPECT_TRUE(WaitForState(OPERATION_CANCELED));
    // Idle again: the next backup starts.
    ASSERT_EQ(ERR_OK, ExchangeWhenIdle(Message(KernelCommand::StartBackup, Filter(CBackupFilter())), reply));
    ASSERT_TRUE(WaitForState(OPERATION_BACKUP));
    m_release.Set();
    EXPECT_TRUE(WaitForState(OPERATION_FINISHED));
    EXPECT_EQ(0u, Quit());
}

TEST_F(KernelChannel, ShutdownDuringABackupStopsItAndEndsTheKernel)
{
    ASSERT_NO_FATAL_FAILURE(StartHost("hold " + m_env.Folder().Path("held\\") + " 10"));
    Bytes reply;
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::SetProperties, Properties(LocalSet())), reply));
    ASSERT_TRUE(WaitForState(OPERATION_FINISHED));
    ASSERT_EQ(ERR_OK, ExchangeWhenIdle(Message(KernelCommand::StartBackup, Filter(CBackupFilter())), reply));
    ASSERT_TRUE(WaitForState(OPERATION_BACKUP));
    // The worker is asked to stop and ends; no thread is left behind.
    EXPECT_EQ(0u, Quit());
    // The client reads the closing notice at its next request.
    EXPECT_NE(ERR_OK, Exchange(Message(KernelCommand::GetStatus, Flag()), reply));
}

TEST_F(KernelChannel, ANewClientIsServedAfterTheFirstClosed)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    Bytes reply;
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetProperties, Flag()), reply));
    m_client.Close();
    CSharedMemChannel second;
    second.SetObjectNamePrefix(m_env.Get().strChannelPrefix);
    ASSERT_EQ(ERR_OK, second.Open(true));
    ASSERT_EQ(ERR_OK, ChannelTest::SendBytes(second, Message(KernelCommand::GetProperties, Flag())));
    CBufferStream stream;
    ASSERT_EQ(ERR_OK, second.Receive(stream));
    EXPECT_EQ(Serialize(Properties(CStaticProperties())), ChannelTest::Contents(stream));
    second.Close();
    EXPECT_EQ(0u, Quit());
}

// The engine's side stepped by hand, in this process: the first client's closing is read before
// the next client comes.
TEST(KernelChannelClosing, AClientsClosingIsNotAnsweredAndTheNextClientReadsItsOwnReply)
{
    CKernelTestEnvironment env("kclose");
    CBackupKernel kernel(env.Get());
    const std::string& strPrefix = env.Get().strChannelPrefix;
    CSharedMemChannel server;
    server.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, server.Open(false));
    CSharedMemChannel first;
    first.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, first.Open(true));
    first.Close();
    ASSERT_EQ(ERR_OK, kernel.ProcessMessage(server));
    // An answer to the closing would be read by a client that connected meanwhile as the reply to
    // its own first request.
    CEvent answered;
    ASSERT_EQ(ERR_OK, answered.Open((strPrefix + "server_event").c_str()));
    EXPECT_FALSE(answered.IsSet()) << "the closing client was answered";

    CSharedMemChannel second;
    second.SetObjectNamePrefix(strPrefix);
    ASSERT_EQ(ERR_OK, second.Open(true));
    ASSERT_EQ(ERR_OK, ChannelTest::SendBytes(second, Message(KernelCommand::GetProperties, Flag())));
    ASSERT_EQ(ERR_OK, kernel.ProcessMessage(server));
    CBufferStream stream;
    ASSERT_EQ(ERR_OK, second.Receive(stream));
    EXPECT_EQ(Serialize(Properties(CStaticProperties())), ChannelTest::Contents(stream));
}

TEST_F(KernelChannel, RemoteConfigurationIsDownloadedFromTheDestination)
{
    ASSERT_NO_FATAL_FAILURE(StartHost());
    // A destination that holds a set's copy of its configuration, with time-stamped folders.
    CBackupItem stored;
    stored.props = LocalSet();
    stored.props.config.nOptions = BACKUP_TIME_STAMPED;
    stored.props.host.strFolder = "elsewhere\\";
    stored.fileInfo.SetLastTimeStamp("2026-12-01");
    m_env.Folder().Folder("remote\\2026-12-01");
    ASSERT_EQ(ERR_OK, SaveSettingsFile(m_env.Folder().Path("remote\\2026-12-01\\backup.vkd"), stored));
    m_env.Folder().Folder("newer");
    {
        CFileStream file;
        const std::string strPath = m_env.Folder().Path("newer\\backup.vkd");
        ASSERT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_EQ(ERR_OK, WriteConfigPayload(&file, [](ISerialStream64Out* p) { return WriteInt(p, 4); }));
    }

    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    host.strFolder = m_env.Folder().Path("Remote\\2026-12-01\\");
    Bytes reply;
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetRemoteConfig, Host(host)), reply));
    EXPECT_EQ(TRUE_REPLY, reply);
    ASSERT_TRUE(WaitForState(OPERATION_FINISHED));
    // The downloaded set goes to the given destination, at the folder above the version folder,
    // named as the user typed it.
    CStaticProperties expected = stored.props;
    expected.host = host;
    expected.host.strFolder = m_env.Folder().Path("Remote\\");
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetRemoteProperties, Flag()), reply));
    EXPECT_EQ(Serialize(Properties(expected)), reply);
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetRemoteConfigRoots, Flag()), reply));
    EXPECT_EQ(1u, ReadList(reply).size());

    // A configuration of a newer format fails and changes nothing.
    host.strFolder = m_env.Folder().Path("newer\\");
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetRemoteConfig, Host(host)), reply));
    ASSERT_TRUE(WaitForState(OPERATION_ERROR));
    ASSERT_EQ(ERR_OK, Exchange(Message(KernelCommand::GetRemoteProperties, Flag()), reply));
    EXPECT_EQ(Serialize(Properties(expected)), reply);
    EXPECT_FALSE(CTestTempFolder::Exists(m_env.Folder().Path("restore.dat")));
    const std::string strLog = CTestTempFolder::ReadFile(m_env.Get().strLogFile);
    EXPECT_NE(std::string::npos, strLog.find("Backup configuration was not downloaded."));
    EXPECT_EQ(0u, Quit());
}
