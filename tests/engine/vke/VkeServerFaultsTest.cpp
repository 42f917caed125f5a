// Backups through the real "vke.exe" to servers that behave as the test servers will not on
// request, played by relays in front of vsftpd and OpenSSH's SFTP server: a folder made under
// another name than asked, a server that dies just as a transfer starts and refuses active mode,
// connections cut in the middle of an upload. What the run reports must be what the destination
// holds, and a run that ends without errors leaves none of its partial files behind.
#include <winsock2.h>

#include "VkeFirstStart.h"
#include "foundation/FileHandle.h"
#include "foundation/FindHandle.h"
#include "foundation/PathUtils.h"
#include "model/StoredPassword.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/FtpCommandRelay.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SftpTestSupport.h"
#include "transfer/LeftoverPartials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

using namespace VkeTest;

namespace
{

bool StartsWith(const std::string& strText, const std::string& strStart)
{
    return strText.compare(0, strStart.size(), strStart) == 0;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// The lines of the log that the engine wrote as errors.
std::vector<std::string> ErrorLines(const std::string& strLog)
{
    std::vector<std::string> lines;
    for (size_t nStart = 0; nStart < strLog.size();)
    {
        size_t nEnd = strLog.find('\n', nStart);
        nEnd = nEnd == std::string::npos ? strLog.size() : nEnd;
        const std::string strLine = strLog.substr(nStart, nEnd - nStart);
        if (strLine.find(" Reason: ") != std::string::npos)
            lines.push_back(strLine);
        nStart = nEnd + 1;
    }
    return lines;
}

size_t CountOf(const std::string& strText, const std::string& strPart)
{
    size_t nCount = 0;
    for (size_t nPos = strText.find(strPart); nPos != std::string::npos; nPos = strText.find(strPart, nPos + 1))
        ++nCount;
    return nCount;
}

// An upload's STOR of a partial file for the target path's end.
bool IsUploadOf(const std::string& strCommand, const std::string& strTargetEnd)
{
    const size_t nEnd = strCommand.rfind(strTargetEnd + ".");
    return StartsWith(strCommand, "STOR ") && nEnd != std::string::npos &&
           IsLeftoverPartialName(HostInfo::PROTOCOL_FTP, strCommand.substr(nEnd + 1));
}

// A passive data port that takes the connection and never reads from it, as a server that froze
// in the middle of an upload: the uploader waits once the socket buffers are full.
class CFrozenDataPort
{
public:
    CFrozenDataPort()
    {
        m_listen = ListenOnLoopback(1, m_nPort);
        // A small window, so that a few bytes waiting here say that the uploader is held.
        int nBuffer = 0x10000;
        ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, (const char*)&nBuffer, sizeof(nBuffer));
    }
    ~CFrozenDataPort()
    {
        if (m_data != INVALID_SOCKET)
            ::closesocket(m_data);
        ::closesocket(m_listen);
    }
    unsigned Port() const { return (unsigned)m_nPort; }
    // The uploader has filled this side's buffer: its next send waits for the frozen server.
    bool IsFull()
    {
        if (m_data == INVALID_SOCKET)
        {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_listen, &readable);
            timeval none = {0, 0};
            if (::select(0, &readable, nullptr, nullptr, &none) <= 0)
                return false;
            m_data = ::accept(m_listen, nullptr, nullptr);
        }
        u_long nWaiting = 0;
        return m_data != INVALID_SOCKET && ::ioctlsocket(m_data, FIONREAD, &nWaiting) == 0 && nWaiting >= 0x8000;
    }
    // Reads what the uploader left here until its end: true once the uploader has closed the
    // connection (in order or by a reset).
    bool ReadToTheUploadersEnd()
    {
        char buffer[65536];
        for (;;)
        {
            const int n = ::recv(m_data, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return true;
        }
    }

private:
    SOCKET m_listen = INVALID_SOCKET;
    SOCKET m_data = INVALID_SOCKET;
    int m_nPort = 0;
};

class VkeServerFaults : public CFirstStartTest
{
protected:
    // Winsock for the relays.
    VkeServerFaults() : CFirstStartTest("vkefaults")
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~VkeServerFaults() override { ::WSACleanup(); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_strData = m_scratch.Path("data\\");
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\empty.txt", "");
        m_scratch.File("data\\docs\\report.bin", PatternBytes(70000, 7));
        m_scratch.File("data\\docs\\deeper\\notes.txt", "notes");
        m_scratch.Folder("restore");
        m_strName = "vkefault-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
    }
    void TearDown() override
    {
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
        CFirstStartTest::TearDown();
    }

    // The plain FTP server's folder of the test, reached through the port given.
    HostInfo FtpDestination(unsigned nPort)
    {
        HostInfo host = vsftpd::Host(vsftpd::Plain);
        host.nPort = (int32_t)nPort;
        host.strFolder = "/" + m_strName + "/";
        m_strServerFolder = vsftpd::HomeFolder() + "\\" + m_strName + "\\";
        return host;
    }
    HostInfo SftpDestination(unsigned nPort)
    {
        HostInfo host = sshd::Destination(sshd::LOGIN_PASSWORD, nPort);
        host.strHost = "127.0.0.1";
        host.strFolder = sshd::ServerDataFolder() + "/" + m_strName + "/";
        m_strServerFolder = sshd::LocalPath(host.strFolder);
        return host;
    }

    // Starts the engine, sends it a set of the data folder for the destination and backs it up;
    // the state the backup ends in.
    int BackUp(CEngine& engine, CClient& client, const HostInfo& host)
    {
        EXPECT_TRUE(engine.Start());
        EXPECT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host = host;
        props.source.AddRoot(m_scratch.Path("data"), false);
        EXPECT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
        EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        return WaitForEndOf(client, "Backup");
    }

    void Stop(CEngine& engine)
    {
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }

    // The partial files of uploads in the server's folder of the test.
    std::vector<std::string> PartialFiles(HostInfo::ProtocolType nProtocol)
    {
        std::vector<std::string> partials;
        for (const auto& file : ReadTree(m_strServerFolder))
            if (IsLeftoverPartialName(nProtocol, GetFileNamePart(file.first)))
                partials.push_back(file.first);
        return partials;
    }

    // The set of the data folder, with a large file in a folder of its own, at the plain FTP server
    // or at the SFTP server.
    CStaticProperties LargeFileSet(HostInfo::ProtocolType nProtocol)
    {
        CStaticProperties props;
        props.host = nProtocol == HostInfo::PROTOCOL_SFTP ? SftpDestination(sshd::Port())
                                                          : FtpDestination((unsigned)vsftpd::Host(vsftpd::Plain).nPort);
        props.source.AddRoot(m_scratch.Path("data"), false);
        return props;
    }
    std::string LargeFile() { return m_scratch.Path("data\\large\\big.bin"); }

    // A partial file of the large file's upload of at least nBytes (its name into data), looked for
    // by name in its folder alone: the tree's contents are far too large to read each time.
    bool FindLargePartial(HostInfo::ProtocolType nProtocol, DWORD nBytes, WIN32_FIND_DATAA& data)
    {
        CFindHandle find;
        // "big.bin.<id>.vkpart" over FTP, ".big.bin.<id>.part" over SFTP.
        for (bool bFound = find.FindFirst((m_strServerFolder + "data\\large\\*big.bin.*").c_str(), data); bFound;
             bFound = find.FindNext(data))
            if (IsLeftoverPartialName(nProtocol, data.cFileName) &&
                (data.nFileSizeHigh > 0 || data.nFileSizeLow >= nBytes))
                return true;
        return false;
    }

    // Starts the engine and backs up the set with the large file until its upload is under way,
    // then stops the backup.
    void CutALargeUploadByAStop(CEngine& engine, CClient& client, HostInfo::ProtocolType nProtocol)
    {
        // Far more than goes up in the moment the stop takes; a sparse file costs no time to make.
        m_scratch.Folder("data\\large");
        {
            CFileHandle file;
            ASSERT_EQ(ERR_OK, file.Create(LargeFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
            LARGE_INTEGER end;
            end.QuadPart = 3ll * 1024 * 1024 * 1024;
            ASSERT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
        }
        ASSERT_TRUE(engine.Start());
        ASSERT_EQ(ERR_OK, client.Connect());
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, LargeFileSet(nProtocol)));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        // The large file's partial file has its first megabyte: the upload is under way.
        WIN32_FIND_DATAA data;
        ASSERT_TRUE(WaitFor([&] { return FindLargePartial(nProtocol, 1024 * 1024, data); }, OPERATION_TIMEOUT_MS))
            << client.Status().strStatus;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
        ASSERT_EQ(OPERATION_CANCELED, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    // The next backup stores a changed file in another folder, and nothing in the large file's.
    void BackUpNothingIntoTheLargeFilesFolder(CClient& client)
    {
        ASSERT_TRUE(::DeleteFileA(LargeFile().c_str()));
        m_scratch.File("data\\readme.txt", "The set's first file, changed.\r\n");
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        EXPECT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    void ExpectNoPartialOfTheLargeFile(HostInfo::ProtocolType nProtocol)
    {
        WIN32_FIND_DATAA data;
        const bool bLeft = FindLargePartial(nProtocol, 0, data);
        EXPECT_FALSE(bLeft) << data.cFileName << " is left: " << ReadWholeFile(GetLogFilePath());
        if (!bLeft)
        {
            EXPECT_EQ(std::vector<std::string>(), PartialFiles(nProtocol));
        }
    }

    std::string m_strData;
    std::string m_strName;
    std::string m_strServerFolder;
};

}   // namespace

// The server makes the folder "docs" as "docs-renamed" and says so. The record and every restore
// know the folder by the name asked for, so nothing is stored under the other one: the run ends
// with errors that name the folder, the files of that folder are not reported stored, the others
// are, and the folder the server made is gone again.
TEST_F(VkeServerFaults, AFolderTheServerMakesUnderAnotherNameIsRefusedAndItsFilesAreNotReportedStored)
{
    const HostInfo server = vsftpd::Host(vsftpd::Plain);
    CFtpCommandRelay relay((unsigned)server.nPort, [](int, const std::string& strCommand) {
        if (StartsWith(strCommand, "MKD ") && EndsWith(strCommand, "/docs"))
            return CFtpCommandRelay::Pass(strCommand + "-renamed");
        return CFtpCommandRelay::Pass(strCommand);
    });
    CEngine engine;
    CClient client;
    const HostInfo host = FtpDestination(relay.port);
    EXPECT_EQ(7, BackUp(engine, client, host)) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    const std::string strAsked = host.strFolder + "data/docs";
    EXPECT_NE(std::string::npos,
              strLog.find("The server made the folder \"" + strAsked + "\" as \"" + strAsked + "-renamed\""))
        << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("Backup finished successfully.")) << strLog;
    // The reason says what happened: the server answered, and refused nothing.
    EXPECT_NE(std::string::npos, strLog.find("made the folder under another name than the one asked for")) << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("refused the command")) << strLog;
    for (const char* pszFile : {"docs\\report.bin", "docs\\deeper\\notes.txt"})
        EXPECT_NE(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + pszFile).nState) << pszFile;
    for (const char* pszFile : {"readme.txt", "empty.txt"})
        EXPECT_EQ(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + pszFile).nState) << pszFile;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((m_strServerFolder + "data\\docs-renamed").c_str()));
    Stop(engine);
}

// The server dies just after its passive-mode reply, as the first transfer starts, and the server
// logged in to next refuses active mode. A lost server is no fault of passive mode: the engine logs
// in again, repeats the transfer in passive mode, and the backup stores every file.
TEST_F(VkeServerFaults, AServerLostAsATransferStartsIsLoggedInToAgainInPassiveMode)
{
    const HostInfo server = vsftpd::Host(vsftpd::Plain);
    // The backup's own session is the one that makes the folders.
    std::atomic<int> nBackupSession{0}, nDiedOn{0};
    CFtpCommandRelay relay((unsigned)server.nPort, [&](int nConnection, const std::string& strCommand) {
        if (StartsWith(strCommand, "PORT"))
            return CFtpCommandRelay::Answer("500 Active mode is not allowed here.");
        if (nDiedOn == nConnection)
            return CFtpCommandRelay::Cut();
        if (StartsWith(strCommand, "MKD "))
            nBackupSession = nConnection;
        int nNone = 0;
        if (StartsWith(strCommand, "PASV") && nBackupSession == nConnection &&
            nDiedOn.compare_exchange_strong(nNone, nConnection))
            // A port where nothing listens: the data connection is refused.
            return CFtpCommandRelay::Answer(CFtpCommandRelay::PassiveReply((unsigned)ClosedLoopbackPort()));
        return CFtpCommandRelay::Pass(strCommand);
    });
    CEngine engine;
    CClient client;
    EXPECT_EQ(6, BackUp(engine, client, FtpDestination(relay.port))) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_NE(0, nDiedOn.load());
    EXPECT_NE(std::string::npos, strLog.find("logging in again to repeat the transfer")) << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("trying active mode")) << strLog;
    ExpectSameTree(ReadTree(m_strData), ReadTree(m_strServerFolder + "data\\"));
    Stop(engine);
}

// Each attempt to store one file over FTP is cut once the server has begun it, so that file
// fails; the later uploads of the run log in again, and the partial file of the failed one
// is gone from the server by the end of the run.
TEST_F(VkeServerFaults, AFailedFtpUploadLeavesNoPartialFileOnceTheServerIsReachedAgain)
{
    m_scratch.File("data\\big.bin", PatternBytes(300000, 9));
    const HostInfo server = vsftpd::Host(vsftpd::Plain);
    CFtpCommandRelay relay((unsigned)server.nPort, [](int, const std::string& strCommand) {
        if (IsUploadOf(strCommand, "/big.bin"))
            return CFtpCommandRelay::CutAtReply(strCommand);
        return CFtpCommandRelay::Pass(strCommand);
    });
    CEngine engine;
    CClient client;
    EXPECT_EQ(7, BackUp(engine, client, FtpDestination(relay.port))) << client.Status().strStatus;
    EXPECT_NE(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "big.bin").nState);
    EXPECT_EQ(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "readme.txt").nState);
    EXPECT_EQ(std::vector<std::string>(), PartialFiles(HostInfo::PROTOCOL_FTP)) << ReadWholeFile(GetLogFilePath());
    Stop(engine);
}

// A backup to an SFTP server that goes as it should logs no error: a folder or file that is not
// there yet is an answer, and each line reads once.
TEST_F(VkeServerFaults, ACleanSftpBackupLogsNoErrors)
{
    CEngine engine;
    CClient client;
    EXPECT_EQ(6, BackUp(engine, client, SftpDestination(sshd::Port()))) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_EQ(std::vector<std::string>(), ErrorLines(strLog)) << strLog;
    EXPECT_EQ(0u, CountOf(strLog, "successfully successfully")) << strLog;
    EXPECT_LT(0u, CountOf(strLog, "Folder created successfully.")) << strLog;
    Stop(engine);
}

// The SFTP connection is cut in the middle of a large upload: the engine logs in again, stores
// the file anew, and the run ends without errors and without the partial file of the cut upload.
TEST_F(VkeServerFaults, AnSftpUploadCutMidwayLeavesNoPartialFile)
{
    m_scratch.File("data\\big.bin", PatternBytes(3 * 1024 * 1024, 9));
    sshd::CRelay relay(std::vector<unsigned>{sshd::Port()}, 20, 1024 * 1024);
    relay.CutOnce();
    CEngine engine;
    CClient client;
    EXPECT_EQ(6, BackUp(engine, client, SftpDestination(relay.Port()))) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_TRUE(relay.Cut());
    EXPECT_NE(std::string::npos, strLog.find("logging in again")) << strLog;
    EXPECT_EQ(std::vector<std::string>(), PartialFiles(HostInfo::PROTOCOL_SFTP)) << strLog;
    ExpectSameTree(ReadTree(m_strData), ReadTree(m_strServerFolder + "data\\"));
    Stop(engine);
}

// The server's session ends the moment a large upload's command reaches it, every time, while
// the data connection is open and the data still going out: the engine must not wait on it for
// ever. The run ends, with that one file failed, the other files stored, and no partial file.
TEST_F(VkeServerFaults, ABackupWhoseServerSessionDiesAsALargeUploadStartsEnds)
{
    // Far more than the socket buffers take, so the data is still going out when the session ends.
    m_scratch.File("data\\big.bin", PatternBytes(24 * 1024 * 1024, 5));
    const HostInfo server = vsftpd::Host(vsftpd::Plain);
    CFtpCommandRelay relay((unsigned)server.nPort, [](int, const std::string& strCommand) {
        if (IsUploadOf(strCommand, "/big.bin"))
            return CFtpCommandRelay::Cut();
        return CFtpCommandRelay::Pass(strCommand);
    });
    CEngine engine;
    CClient client;
    EXPECT_EQ(7, BackUp(engine, client, FtpDestination(relay.port))) << client.Status().strStatus;
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_NE(std::string::npos, strLog.find("logging in again")) << strLog;
    EXPECT_NE(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "big.bin").nState);
    EXPECT_EQ(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "readme.txt").nState);
    EXPECT_EQ(std::vector<std::string>(), PartialFiles(HostInfo::PROTOCOL_FTP)) << strLog;
    Stop(engine);
}

// The server freezes in the middle of a large upload: it keeps the connections and takes no more
// data. The user's Stop ends the backup and its transfer at once, long before the connection's
// time-out (300 seconds), while the server is still frozen; the upload's connection is closed.
TEST_F(VkeServerFaults, AStopDuringAnFtpUploadToAFrozenServerEndsTheBackupAndItsTransfer)
{
    m_scratch.File("data\\frozen\\big.bin", PatternBytes(24 * 1024 * 1024, 3));
    CFrozenDataPort frozen;
    const HostInfo server = vsftpd::Host(vsftpd::Plain);
    // The upload into the new folder "frozen" is the first transfer after the folder is made.
    std::atomic<bool> bFolderMade{false}, bFrozenUpload{false};
    CFtpCommandRelay relay((unsigned)server.nPort, [&](int, const std::string& strCommand) {
        if (StartsWith(strCommand, "MKD ") && EndsWith(strCommand, "/frozen"))
            bFolderMade = true;
        bool bMade = true;
        if (StartsWith(strCommand, "PASV") && bFolderMade.compare_exchange_strong(bMade, false))
        {
            bFrozenUpload = true;
            return CFtpCommandRelay::Answer(CFtpCommandRelay::PassiveReply(frozen.Port()));
        }
        if (StartsWith(strCommand, "STOR ") && EndsWith(strCommand, "/big.bin.vkpart"))
            return CFtpCommandRelay::Answer("150 Ok to send data.");
        return CFtpCommandRelay::Pass(strCommand);
    });
    CEngine engine;
    CClient client;
    ASSERT_TRUE(engine.Start());
    ASSERT_EQ(ERR_OK, client.Connect());
    CStaticProperties props;
    props.host = FtpDestination(relay.port);
    props.source.AddRoot(m_scratch.Path("data"), false);
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
    ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
    ASSERT_TRUE(WaitFor([&] { return frozen.IsFull(); }, OPERATION_TIMEOUT_MS)) << client.Status().strStatus;
    ASSERT_TRUE(bFrozenUpload);

    const DWORD dwStop = ::GetTickCount();
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::StopBackup, true));
    const int nState = WaitForEndOf(client, "Backup");
    const DWORD dwTaken = ::GetTickCount() - dwStop;
    std::printf("The backup ended %lu ms after the stop.\n", (unsigned long)dwTaken);
    if (nState == -1)
    {
        ADD_FAILURE() << "the backup did not end after the stop: " << client.Status().strStatus;
        engine.Kill();
        return;
    }
    EXPECT_EQ(OPERATION_CANCELED, nState) << client.Status().strStatus;
    // The data connection's time-out (five minutes) lies far above the bound.
    EXPECT_LT(dwTaken, STOP_BOUND_MS) << "the backup ended " << dwTaken << " ms after the stop, not within "
                                      << STOP_BOUND_MS << " ms:\n"
                                      << ReadWholeFile(GetLogFilePath());
    EXPECT_TRUE(frozen.ReadToTheUploadersEnd());
    const std::string strLog = ReadWholeFile(GetLogFilePath());
    EXPECT_NE(std::string::npos, strLog.find("Backup Cancelled.")) << strLog;
    EXPECT_NE(FILE_STATE_BACKED_UP, RecordOf(client, m_strData + "frozen\\big.bin").nState);
    Stop(engine);
}

// The user's Stop cuts a large upload to the server in a folder of its own: its partial file does
// not wait for the next upload into that folder. The next backup, which stores nothing there,
// removes it as soon as it has logged in.
TEST_F(VkeServerFaults, AnFtpUploadCutByAStopLeavesNoPartialFileAfterTheNextLogin)
{
    CEngine engine;
    CClient client;
    ASSERT_NO_FATAL_FAILURE(CutALargeUploadByAStop(engine, client, HostInfo::PROTOCOL_FTP));
    ASSERT_NO_FATAL_FAILURE(BackUpNothingIntoTheLargeFilesFolder(client));
    ExpectNoPartialOfTheLargeFile(HostInfo::PROTOCOL_FTP);
    Stop(engine);
}

namespace
{
// How the engine that ran the cut upload ended before the next one started.
enum class EngineEnd
{
    ShutDown,   // the user's exit, after the stop
    Killed,     // ended at once, as a crash or the system's shut-down would
};

struct CutUploadCase
{
    HostInfo::ProtocolType nProtocol;
    EngineEnd end;
};

std::string NameOf(const ::testing::TestParamInfo<CutUploadCase>& info)
{
    return std::string(info.param.nProtocol == HostInfo::PROTOCOL_SFTP ? "Sftp" : "Ftp") +
           (info.param.end == EngineEnd::ShutDown ? "ShutDown" : "Killed");
}

class VkeCutUploadAcrossRuns : public VkeServerFaults, public ::testing::WithParamInterface<CutUploadCase>
{
};
}   // namespace

// The same after the engine ended and was started again: the partial file of the upload cut by
// the stop goes at the next run's first login to the server too, although no upload of that run
// comes into its folder. The engine removes it because it named it itself.
TEST_P(VkeCutUploadAcrossRuns, TheNextRunRemovesThePartialAtItsFirstLogin)
{
    const HostInfo::ProtocolType nProtocol = GetParam().nProtocol;
    {
        CEngine engine;
        CClient client;
        ASSERT_NO_FATAL_FAILURE(CutALargeUploadByAStop(engine, client, nProtocol));
        if (GetParam().end == EngineEnd::ShutDown)
            Stop(engine);
        else
        {
            ASSERT_TRUE(engine.Kill());
            ASSERT_NE((DWORD)STILL_ACTIVE, engine.WaitForEnd());
        }
    }
    CEngine engine;
    CClient client;
    ASSERT_TRUE(engine.Start());
    ASSERT_EQ(ERR_OK, client.Connect());
    // Sent again: a killed engine may not have saved the set.
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, LargeFileSet(nProtocol)));
    ASSERT_NO_FATAL_FAILURE(BackUpNothingIntoTheLargeFilesFolder(client));
    ExpectNoPartialOfTheLargeFile(nProtocol);
    Stop(engine);
}

INSTANTIATE_TEST_SUITE_P(EngineEnds, VkeCutUploadAcrossRuns,
                         ::testing::Values(CutUploadCase{HostInfo::PROTOCOL_FTP, EngineEnd::ShutDown},
                                           CutUploadCase{HostInfo::PROTOCOL_FTP, EngineEnd::Killed},
                                           CutUploadCase{HostInfo::PROTOCOL_SFTP, EngineEnd::ShutDown},
                                           CutUploadCase{HostInfo::PROTOCOL_SFTP, EngineEnd::Killed}),
                         NameOf);

// A server's paths have one separator: every line of the log that names a path in the server's
// folder names it with "/" only, also where the path comes from the set's records (the clean-up of
// a dropped source's copies in a subfolder, and the uploads before it).
TEST_F(VkeServerFaults, LogLinesNameServerPathsWithTheServersSeparatorOnly)
{
    m_scratch.File("data2\\sub\\two.txt", "the dropped source's file");
    for (const bool bSftp : {false, true})
    {
        SCOPED_TRACE(bSftp ? "SFTP" : "FTP");
        m_strName = "vkesep-" + std::to_string(::GetCurrentProcessId()) + (bSftp ? "-sftp" : "-ftp");
        const HostInfo host =
            bSftp ? SftpDestination(sshd::Port()) : FtpDestination((unsigned)vsftpd::Host(vsftpd::Plain).nPort);
        CEngine engine;
        CClient client;
        ASSERT_TRUE(engine.Start());
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host = host;
        ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data"), false));
        ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data2"), false));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetPropertiesNoCleanup, props));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
        // Dropped with its copies, which the next backup deletes first.
        ASSERT_EQ(ERR_OK, props.source.RemoveRoot(m_scratch.Path("data2\\")));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetProperties, props));
        m_scratch.File("data\\readme.txt", "The set's first file, changed.\r\n");
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;

        const std::string strLog = ReadWholeFile(GetLogFilePath());
        EXPECT_NE(std::string::npos, strLog.find("Deleted remote file: " + host.strFolder + "data2/sub/two.txt"))
            << strLog;
        size_t nNamed = 0;
        for (size_t nAt = strLog.find(host.strFolder); nAt != std::string::npos;
             nAt = strLog.find(host.strFolder, nAt + 1), ++nNamed)
        {
            const std::string strPath = strLog.substr(nAt, strLog.find_first_of(" '\"\r\n", nAt) - nAt);
            EXPECT_EQ(std::string::npos, strPath.find('\\')) << strPath;
        }
        EXPECT_LT(0u, nNamed);
        Stop(engine);
        CTestTempFolder::RemoveTree(m_strServerFolder);
        ForgetEngineData();
    }
}
