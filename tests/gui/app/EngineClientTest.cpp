// The engine client against a scripted engine process over the real channel: every request the
// user's program sends, in the bytes the engine reads, and every way a reply or the engine can
// fail.

#include "gui/app/EngineClient.h"

#include "ScriptedEngineRun.h"
#include "model/BackupSourceRecord.h"
#include "tests/foundation/RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A client that counts how the channel ended instead of asking the user to reconnect.
class CTestClient : public CEngineClient
{
public:
    // Declines at once, so a lost engine fails the request without a prompt that would block the
    // test. The count lets a test tell a lost channel, which asks once, from an error reply or an
    // announced close, which do not ask.
    bool WaitForReconnect() override
    {
        ++m_nReconnectAsked;
        return false;
    }
    int m_nReconnectAsked = 0;
};

// The command number that opens every expected request; the bytes of the request's own record
// follow it.
std::string Command(int nCommand)
{
    return CByteBuilder().Int(nCommand);
}

// Values picked so that a field read wrongly shows up: the local size needs more than 32 bits, the
// two sizes differ, and one time is held as UTC while the other is local. The callers pass type 1
// for files and 0 for folders.
CFileInfo SampleFileInfo(const std::string& strName, int nType)
{
    CFileInfo info;
    info.strLocalPath = "C:\\Data\\" + strName;
    info.strRemotePath = "Data/" + strName;
    info.strName = strName;
    info.nLocalSize = 0x123456789ull;
    info.nRemoteSize = 77;
    info.ftFile = WinFileTime(FILETIME{0x11223344, 0x01C70000}, false);
    info.ftLastOperation = WinFileTime(FILETIME{0x55667788, 0x01C70001}, true);
    info.nState = FILE_STATE_BACKED_UP;
    info.nType = nType;
    info.nBackupCount = 3;
    return info;
}

// The engine's form of a file record, field by field.
std::string FileInfoBytes(const CFileInfo& i)
{
    // Spelled out with the byte builder and not with the model's own writer, so a field swapped
    // alike in the program's writer and reader still fails a comparison. A field added to the
    // record has to be added here in the same place.
    return CByteBuilder()
        .Str(i.strLocalPath).Str(i.strRemotePath).Str(i.strName).Str(i.strDisplayName)
        .U64(i.nLocalSize).U64(i.nRemoteSize)
        .FileTime(i.ftFile.time.dwLowDateTime, i.ftFile.time.dwHighDateTime, i.ftFile.bLocal)
        .FileTime(i.ftLastOperation.time.dwLowDateTime, i.ftLastOperation.time.dwHighDateTime, i.ftLastOperation.bLocal)
        .Int(i.nState).Int(i.nType).Int(i.nBackupCount);
}

// The count is given apart from the records, so a test can announce more records than it sends, or
// a negative number.
std::string FileListBytes(int32_t nCount, const std::vector<CFileInfo>& records)
{
    CByteBuilder b;
    b.Int(nCount);
    for (const CFileInfo& info : records)
        b.Bytes(FileInfoBytes(info));
    return b;
}

// Sets something in each of the host, config, source, schedule and actions parts, so that a part
// lost on the way makes the comparison with the original fail.
CStaticProperties SampleProperties()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    props.host.strHost = "127.0.0.1";
    props.host.nPort = 2222;
    props.host.strFolder = "/backups";
    props.config.nOptions = 0x4 | 0x1;
    props.source.AddRoot("C:\\Documents", true);
    props.source.Include("C:\\Documents\\Private", false, true);
    props.schedule.bEnabled = true;
    props.actions.strPreCommand = "net use";
    return props;
}

// Takes the expected bytes from the program's own writer. Rows built with it check the command
// number, the choice of record and the value 3 handed to the writer, but not the record's layout,
// since both sides would change together.
template <typename TRecord, typename TWrite>
std::string Written(TWrite write, const TRecord& record)
{
    CBufferStream stream;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(ERR_OK, write(&stream, 3, record));
    return StreamBytes(stream);
}

// Gives each test a client whose channel has names of its own. A test first scripts an engine made
// with the same prefix, then connects, then sends requests.
class EngineClient : public ::testing::Test
{
protected:
    EngineClient()
    {
        static int s_nCount = 0;
        // The process id keeps test programs that run side by side apart, and the counter does so
        // for the tests within one process. Without them a client could meet the engine of another
        // test.
        m_strPrefix = "VaultkeepTest_Client_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++s_nCount) + "_";
        m_client.m_channel.SetObjectNamePrefix(m_strPrefix);
        m_client.m_channel.SetReplyTimeout(1000);
    }

    // The engine has to be running before the channel is opened, because opening the channel
    // directly does not start one; the client's own Connect does that. Call this after the script
    // is complete.
    void Connect(CScriptedEngine& engine)
    {
        ASSERT_TRUE(engine.Start());
        ASSERT_EQ(ERR_OK, m_client.m_channel.Open(true));
    }

    std::string m_strPrefix;
    CTestClient m_client;
};

// One row of the request table. The functions capture the test's local variables by reference:
// send puts the reply into them and check looks at them right afterwards, before the next row
// writes there.
struct RequestCase
{
    const char* pszName;
    std::string strRequest;                 // what the engine must receive
    std::string strReply;                   // what it answers
    std::function<ErrorID(CEngineClient&)> send;
    std::function<void()> check;            // the reply as the caller sees it
};

} // namespace

TEST_F(EngineClient, EveryRequestReachesTheEngineInItsFormAndTheReplyIsRead)
{
    const CStaticProperties props = SampleProperties();
    CBackupFilter filter;
    filter.AddRoot("C:\\Documents\\Letters", true);
    CRestoreTarget target;
    target.AddItem(SampleFileInfo("a.txt", 1));
    target.AddItem(SampleFileInfo("Folder", 0));
    target.SetDestination("D:\\Restored");
    target.strPassword = "secret";
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_FTP;
    host.strHost = "127.0.0.1";
    host.strUser = "backup";
    FileInfoList removed = {SampleFileInfo("old.doc", 1)};
    const std::vector<CFileInfo> records = {SampleFileInfo("a.txt", 1), SampleFileInfo("Sub", 0)};

    COperationStatus status;
    status.nState = OPERATION_BACKUP;
    status.stStart = SYSTEMTIME{2026, 12, 1, 14, 22, 5, 6, 7};
    status.nRemainingSeconds = 30;
    status.nElapsedSeconds = 12;
    status.dProgress = 0.26;
    status.strStatus = "Uploading a.txt";
    status.dItemProgress = 0.5;
    status.dIdenticalRatio = 0.75;
    // The status as the engine sends it, written out by hand. The 1 has to read back as
    // OPERATION_BACKUP, and the empty second time matches the one that the sample above leaves
    // unset.
    const std::string strStatusBytes = CByteBuilder()
        .Int(1).Time(status.stStart).Time(SYSTEMTIME{}).Int(30).Int(12).Dbl(0.26).Str("Uploading a.txt").Dbl(0.5).Dbl(0.75);

    const std::string strTrue = CByteBuilder().Bool(true);
    CStaticProperties propsReply;
    COperationStatus statusReply;
    FileInfoReply listReply(5);  // a stale content that the reply must replace
    bool bReply = false;
    // Clears the flag after looking at it, so the next row cannot pass on the true that this one
    // received.
    auto expectTrue = [&] { EXPECT_TRUE(bReply); bReply = false; };
    auto writeProps = [](ISerialStream64Out* p, int v, const CStaticProperties& r) { return WriteStaticProperties(p, v, r); };

    // The rows run in this order on one channel, and commands 9 and 15 have no row. A request
    // without data of its own still carries one byte, a true. An empty filter, which stands for
    // the whole set, is sent as two zero counts, a true and a third zero; the empty path that asks
    // for the roots is a single zero. The list checks fill the reply with five blank records
    // again, so that the next list has to replace them too.
    std::vector<RequestCase> cases = {
        {"SetProperties", Command(1) + Written(writeProps, props), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::SetProperties, props, bReply); }, expectTrue},
        {"SetPropertiesNoCleanup", Command(2) + Written(writeProps, props), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::SetPropertiesNoCleanup, props, bReply); }, expectTrue},
        {"GetProperties", Command(3) + "\x01", Written(writeProps, props),
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::GetProperties, true, propsReply); },
         [&] { EXPECT_TRUE(propsReply == props); propsReply = CStaticProperties(); }},
        {"StartBackup", Command(4) + Written([](ISerialStream64Out* p, int v, const CBackupFilter& f) { return WriteBackupSource(p, v, f); }, filter), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::StartBackup, filter, bReply); }, expectTrue},
        {"StartBackupWholeSet", Command(4) + CByteBuilder().Int(0).Int(0).Bool(true).Int(0).Get(), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::StartBackup, CBackupFilter(), bReply); }, expectTrue},
        {"StopBackup", Command(5) + "\x01", strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::StopBackup, true, bReply); }, expectTrue},
        {"GetStatus", Command(6) + "\x01", strStatusBytes,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::GetStatus, true, statusReply); },
         [&] { EXPECT_TRUE(statusReply == status); }},
        {"Refresh", Command(7) + Written([](ISerialStream64Out* p, int v, const CBackupFilter& f) { return WriteBackupSource(p, v, f); }, filter), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::Refresh, filter, bReply); }, expectTrue},
        {"GetFolderList", Command(8) + CByteBuilder().Str("c:\\documents\\").Get(), FileListBytes(2, records),
         [&](CEngineClient& c) { return c.Request(KernelCommand::GetFolderList, "c:\\documents\\", listReply); },
         [&] { EXPECT_TRUE(listReply == records); listReply.assign(5, CFileInfo()); }},
        {"GetFolderListOfRoots", Command(8) + CByteBuilder().Int(0).Get(), FileListBytes(0, {}),
         [&](CEngineClient& c) { return c.Request(KernelCommand::GetFolderList, std::string(), listReply); },
         [&] { EXPECT_TRUE(listReply.empty()); listReply.assign(5, CFileInfo()); }},
        {"Restore", Command(10) + Written([](ISerialStream64Out* p, int v, const CRestoreTarget& t) { return WriteRestoreTarget(p, v, t); }, target), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::Restore, target, bReply); }, expectTrue},
        {"GetRemoteConfig", Command(11) + Written([](ISerialStream64Out* p, int v, const HostInfo& h) { return WriteHostInfo(p, v, h); }, host), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::GetRemoteConfig, host, bReply); }, expectTrue},
        {"GetRemoteConfigRoots", Command(12) + "\x01", FileListBytes(2, records),
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::GetRemoteConfigRoots, true, listReply); },
         [&] { EXPECT_TRUE(listReply == records); listReply.assign(5, CFileInfo()); }},
        {"RestoreRemote", Command(13) + Written([](ISerialStream64Out* p, int v, const CRestoreTarget& t) { return WriteRestoreTarget(p, v, t); }, target), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::RestoreRemote, target, bReply); }, expectTrue},
        {"GetRemoteProperties", Command(14) + "\x01", Written(writeProps, props),
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::GetRemoteProperties, true, propsReply); },
         [&] { EXPECT_TRUE(propsReply == props); }},
        {"RemoveFromBackupSet", Command(16) + CByteBuilder().Int(1).Bytes(FileInfoBytes(removed.front())).Get(), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::RemoveFromBackupSet, removed, bReply); }, expectTrue},
        {"Export", Command(17) + CByteBuilder().Str("D:\\set.vkd").Get(), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::Export, std::string("D:\\set.vkd"), bReply); }, expectTrue},
        {"Import", Command(18) + CByteBuilder().Str("D:\\set.vkd").Get(), strTrue,
         [&](CEngineClient& c) { return SendKernelRequest(c.m_channel, KernelCommand::Import, std::string("D:\\set.vkd"), bReply); }, expectTrue},
    };

    // The engine answers from a script, one reply for each request, so the replies are queued in
    // the order in which the rows are sent, and all of them before the engine starts.
    CScriptedEngine engine(m_strPrefix);
    for (const RequestCase& c : cases)
        engine.Reply(c.strReply);
    Connect(engine);
    for (const RequestCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // ASSERT ends the test at the first request that fails, because the later rows rely on
        // requests and scripted replies staying in step.
        ASSERT_EQ(ERR_OK, c.send(m_client));
        c.check();
    }
    const std::vector<std::string> log = engine.Log();
    // The sizes have to agree before the loop below uses one index for both lists. The log holds
    // the requests as hex text, so a mismatch can be read in the test's output.
    ASSERT_EQ(cases.size(), log.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ToHexText(cases[i].strRequest), log[i]) << cases[i].pszName;
    EXPECT_EQ(0, m_client.m_nReconnectAsked);
}

TEST_F(EngineClient, ListRepliesAreReadAsFarAsTheyGo)
{
    const std::vector<CFileInfo> records = {SampleFileInfo("a.txt", 1), SampleFileInfo("b.txt", 1), SampleFileInfo("c", 0)};
    const std::string strTwoWhole = FileInfoBytes(records[0]) + FileInfoBytes(records[1]);
    // The count in a reply is not taken at its word. With a count of 3, two whole records and 20
    // bytes of the third, the caller gets ERR_SHORT_TRANSFER and the two whole records. A count of
    // 0x7FFFFFFF must end the same way, so the reader cannot make room for the announced number
    // beforehand. A negative count is an empty list and no error.
    struct
    {
        const char* pszName;
        std::string strReply;
        ErrorID nExpected;
        size_t nRecords;
    } cases[] = {
        {"no records", FileListBytes(0, {}), ERR_OK, 0},
        {"negative count", FileListBytes(-3, {}), ERR_OK, 0},
        {"cut inside the third record", CByteBuilder().Int(3).Bytes(strTwoWhole + FileInfoBytes(records[2]).substr(0, 20)), ERR_SHORT_TRANSFER, 2},
        {"count beyond the records", CByteBuilder().Int(0x7FFFFFFF).Bytes(strTwoWhole), ERR_SHORT_TRANSFER, 2},
        {"all three", FileListBytes(3, records), ERR_OK, 3},
    };
    CScriptedEngine engine(m_strPrefix);
    for (const auto& c : cases)
        engine.Reply(c.strReply);
    Connect(engine);
    for (const auto& c : cases)
    {
        // Seven blank records are more than any row returns, so a reader that appends to the list
        // or leaves old records behind ends with a wrong size, also where the reply is cut short.
        FileInfoReply reply(7);
        EXPECT_EQ(c.nExpected, m_client.Request(KernelCommand::GetFolderList, "c:\\", reply)) << c.pszName;
        // Has to hold before the loop below indexes the reply.
        ASSERT_EQ(c.nRecords, reply.size()) << c.pszName;
        for (size_t i = 0; i < c.nRecords; ++i)
            EXPECT_TRUE(reply[i] == records[i]) << c.pszName << " record " << i;
    }
}

TEST_F(EngineClient, EngineErrorsReachTheCallerAndLeaveTheReplyAlone)
{
    CScriptedEngine engine(m_strPrefix);
    // The two error codes come back translated: 0x80040007 as ERR_NOT_OPEN and 0x80070057 as
    // ERR_INVALID_ARG. Neither closes the channel, which is why the third request still gets its
    // reply.
    engine.Control(0x80040007);
    engine.Control(0x80070057);
    engine.Reply(CByteBuilder().Int(7));  // a status cut after its state
    Connect(engine);

    COperationStatus status;
    // A marker that the reader would overwrite if it touched the status on an engine error; the
    // true in the flag below serves the same purpose.
    status.strStatus = "kept";
    bool bReply = true;
    CBackupFilter filter;
    EXPECT_EQ(ERR_NOT_OPEN, SendKernelRequest(m_client.m_channel, KernelCommand::StartBackup, filter, bReply));
    EXPECT_TRUE(bReply);
    EXPECT_EQ(ERR_INVALID_ARG, SendKernelRequest(m_client.m_channel, KernelCommand::GetStatus, true, status));
    EXPECT_EQ("kept", status.strStatus);
    // A short record is an error, and only the fields that came were written.
    EXPECT_NE(ERR_OK, SendKernelRequest(m_client.m_channel, KernelCommand::GetStatus, true, status));
    // The state is already 7 although the request failed, so a caller has to look at the returned
    // error before it uses the record.
    EXPECT_EQ(7, status.nState);
    EXPECT_EQ(0, m_client.m_nReconnectAsked);
}

// Calls the reader directly, without a channel or an engine. With no byte to read the flag keeps
// the value the caller gave it, so only the returned error tells that no answer came.
TEST(KernelRequestReply, ABoolReplyWithoutItsByteIsShort)
{
    CBufferStream empty;
    bool bReply = true;
    EXPECT_EQ(ERR_SHORT_TRANSFER, ReadRequestReply(empty, bReply));
    EXPECT_TRUE(bReply);
}

TEST_F(EngineClient, EngineClosingWhileTheClientWaitsClosesTheMainWindow)
{
    // STATIC is a system class and needs no registration. The window stays hidden and belongs to
    // this thread, so a message posted to it waits in the queue that the test looks into below.
    HWND hWnd = ::CreateWindowExA(0, "STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hWnd);
    m_client.SetMainWindow(hWnd);
    CScriptedEngine engine(m_strPrefix);
    // The script closes where a reply is due, so the client has already sent its request and is
    // waiting when the close arrives.
    engine.Close();
    Connect(engine);

    bool bReply = false;
    EXPECT_EQ(ERR_NOT_OPEN, SendKernelRequest(m_client.m_channel, KernelCommand::StopBackup, true, bReply));
    MSG msg;
    // PeekMessage hands back posted messages only, so this also shows that the close is posted and
    // not sent. Taking it out of the queue keeps it from being dispatched, and the window lives
    // until the test destroys it.
    EXPECT_TRUE(::PeekMessageA(&msg, hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    // A close that the engine announces is an orderly end, so the user is not asked to reconnect.
    EXPECT_EQ(0, m_client.m_nReconnectAsked);
    // The channel stays closed: later requests fail at once.
    EXPECT_EQ(ERR_NOT_OPEN, SendKernelRequest(m_client.m_channel, KernelCommand::StopBackup, true, bReply));
    ::DestroyWindow(hWnd);
}

TEST_F(EngineClient, EngineClosedBetweenRequestsRefusesTheNextOneWithOne)
{
    HWND hWnd = ::CreateWindowExA(0, "STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    m_client.SetMainWindow(hWnd);
    CScriptedEngine engine(m_strPrefix);
    // Answers one request, then holds the close back until Go, so the first request cannot run
    // into it.
    engine.ReplyThenClose(CByteBuilder().Bool(true));
    Connect(engine);

    bool bReply = false;
    ASSERT_EQ(ERR_OK, SendKernelRequest(m_client.m_channel, KernelCommand::StopBackup, true, bReply));
    engine.Go();
    // The engine has to be gone before the next request is sent; otherwise the client might be
    // waiting for a reply when the close comes, which is the ERR_NOT_OPEN case of the test before.
    ASSERT_EQ(0u, engine.WaitForEnd(30000));
    // The plain value 1 sets a request that was refused before it was sent apart from one that was
    // cut off while it waited.
    EXPECT_EQ(1, SendKernelRequest(m_client.m_channel, KernelCommand::StopBackup, true, bReply));
    MSG msg;
    EXPECT_TRUE(::PeekMessageA(&msg, hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    // Only the first request is in the log: the refused one never reached the engine.
    EXPECT_EQ(1u, engine.Log().size());
    ::DestroyWindow(hWnd);
}

TEST_F(EngineClient, EngineLostWithoutNoticeAsksToReconnectAndFailsTheRequest)
{
    CScriptedEngine engine(m_strPrefix);
    // The engine ends without telling the client, so the client has to find out by itself while it
    // waits for the reply.
    engine.Die();
    Connect(engine);

    COperationStatus status;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, SendKernelRequest(m_client.m_channel, KernelCommand::GetStatus, true, status));
    EXPECT_EQ(1, m_client.m_nReconnectAsked);
    // After the declined reconnect the channel is closed, so the error changes from
    // ERR_FILE_NOT_FOUND to ERR_NOT_OPEN.
    EXPECT_EQ(ERR_NOT_OPEN, SendKernelRequest(m_client.m_channel, KernelCommand::GetStatus, true, status));
}

TEST_F(EngineClient, ConnectStartsTheEngineWhenNoneAnswers)
{
    CScriptedEngine engine(m_strPrefix);
    engine.Reply(CByteBuilder().Bool(true));
    // Puts the scripted engine where the client will look for vke.exe, but does not start it: the
    // client has to do that.
    const std::string strFolder = engine.Install();
    m_client.SetEnginePath(strFolder + "vke.exe");

    // However long the freshly started engine takes under load, Connect waits for it.
    ASSERT_EQ(ERR_OK, m_client.Connect());
    // Exactly one start: while it waits, the client must not launch a second engine because the
    // first is slow to answer.
    EXPECT_EQ(1u, engine.Starts());
    bool bReply = false;
    EXPECT_EQ(ERR_OK, SendKernelRequest(m_client.m_channel, KernelCommand::StopBackup, true, bReply));
    EXPECT_TRUE(bReply);
}

// No engine runs under this prefix and the folder holds no vke.exe, so the start itself fails.
// Connect has to pass that error on and not wait for an engine that will never answer.
TEST_F(EngineClient, ConnectWithoutAnEngineProgramGivesTheCreationError)
{
    CTestTempFolder folder("noengine");
    m_client.SetEnginePath(folder / "vke.exe");
    EXPECT_EQ(ERR_FILE_NOT_FOUND, m_client.Connect());
}
