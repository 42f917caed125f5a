// The restore wizard as a user meets it, over the real engine program: a set backed up into a
// local folder, vsftpd (plain and explicit FTPS) or sshd (password and key) is found again on the
// Where page, its items ticked on Restore Data, restored into a new folder and compared byte for
// byte; and the engine's refusals (busy while another operation runs, no settings file at the
// place, a wait the user aborts, a scripted engine failing to list the items or to give the set's
// configuration) keep the user where the refusal leaves nothing half done.
#include <winsock2.h>

#include "BoxTyping.h"
#include "WizardEngine.h"
#include "WizardTestSupport.h"

#include "foundation/AppPaths.h"
#include "gui/app/WaitDlgIds.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/PasswordDlgIds.h"
#include "gui/wizard/RestoreDataPageIds.h"
#include "gui/wizard/RestoringPageIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "tests/engine/vke/VkeOperations.h"
#include "tests/foundation/RecordBytes.h"
#include "tests/gui/app/PictureColours.h"
#include "tests/gui/app/ScriptedEngineRun.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"
#include "transfer/BaseSocket.h"

using namespace WizardTest;

namespace
{
// The program starts Winsock before any window can connect; so does this one.
class CWinsockEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { CBaseSocket::WSAStartup(); }
};
::testing::Environment* const g_pWinsock = ::testing::AddGlobalTestEnvironment(new CWinsockEnvironment);

const char* const PASSWORD = "Restore-Secret-9";
const int ID_FINISH = 0x3025;

enum DestinationKind
{
    LOCAL_FOLDER,
    FTP_PLAIN,
    FTP_EXPLICIT_TLS,
    SFTP_PASSWORD,
    SFTP_KEY,
};

struct RestoreCase
{
    const char* pszName;
    DestinationKind kind;
    bool bEncrypted;
};

void PrintTo(const RestoreCase& restoreCase, std::ostream* pOut) { *pOut << restoreCase.pszName; }

// Where a set's backups go, and the same folder as this program sees it on the disk.
struct Destination
{
    HostInfo host;
    std::string strLocalView;   // ends with "\"
};

// A loopback port that takes connections and never says a word: an operation against it runs
// until the port goes away.
class CSilentServer
{
public:
    CSilentServer() : m_socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, (sockaddr*)&address, sizeof(address));
        ::listen(m_socket, 4);
        int nSize = sizeof(address);
        ::getsockname(m_socket, (sockaddr*)&address, &nSize);
        m_nPort = ntohs(address.sin_port);
    }
    ~CSilentServer() { Close(); }
    void Close()
    {
        if (m_socket != INVALID_SOCKET)
            ::closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    HostInfo Host() const
    {
        HostInfo host;
        host.nProtocol = HostInfo::PROTOCOL_FTP;
        host.strHost = "127.0.0.1";
        host.nPort = m_nPort;
        host.strUser = "nobody";
        host.strPassword = "nothing";
        host.strFolder = "/set/";
        return host;
    }

private:
    SOCKET m_socket;
    int m_nPort = 0;
};

// A message box the sheet's thread shows over it, or null.
HWND BoxOver(HWND hSheet)
{
    const HWND hBox = DialogOver(hSheet);
    return hBox != nullptr && ::IsWindowVisible(hBox) ? hBox : nullptr;
}

bool StartsWith(const std::vector<std::string>& texts, const std::string& strStart)
{
    for (const std::string& strText : texts)
        if (strText.compare(0, strStart.size(), strStart) == 0)
            return true;
    return false;
}

class RestoreWizard : public ::testing::Test
{
protected:
    RestoreWizard() : m_scratch("restorewiz") {}

    void SetUp() override
    {
        ASSERT_TRUE(m_engine.IsReady());
        m_strData = m_scratch.Path("data\\");
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\empty.txt", "");
        m_scratch.File("data\\docs\\report.bin", VkeTest::PatternBytes(70000, 11));
        m_scratch.File("data\\docs\\deeper\\notes with blanks.txt", "notes");
        m_scratch.Folder("store");
    }
    void TearDown() override
    {
        WriteStoredPassword("");
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
    }

    CEngineClient& Client() { return m_engine.Client(); }

    Destination MakeDestination(DestinationKind kind)
    {
        Destination destination;
        const std::string strName = "rw-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        switch (kind)
        {
        case LOCAL_FOLDER:
            destination.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
            destination.host.strFolder = m_scratch.Path("store\\");
            destination.strLocalView = destination.host.strFolder;
            return destination;
        case SFTP_PASSWORD:
        case SFTP_KEY:
            destination.host.nProtocol = HostInfo::PROTOCOL_SFTP;
            destination.host.strHost = "127.0.0.1";
            destination.host.nPort = (int32_t)sshd::Port();
            destination.host.strUser = sshd::User();
            if (kind == SFTP_PASSWORD)
                destination.host.strPassword = sshd::Password();
            else
            {
                destination.host.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
                destination.host.strPrivateKeyFile = sshd::KeyFile("id_ed25519");
                destination.host.strPublicKeyFile = destination.host.strPrivateKeyFile + ".pub";
            }
            destination.host.strFolder = sshd::ServerDataFolder() + "/" + strName + "/";
            destination.strLocalView = sshd::LocalPath(destination.host.strFolder);
            break;
        default:
            destination.host = vsftpd::Host(kind == FTP_PLAIN ? vsftpd::Plain : vsftpd::Explicit);
            destination.host.strHost = "127.0.0.1";
            destination.host.strFolder = "/" + strName + "/";
            destination.strLocalView = vsftpd::HomeFolder() + "\\" + strName + "\\";
            break;
        }
        m_strServerFolder = destination.strLocalView;
        return destination;
    }

    // Another operation may still be ending: the engine takes a request that needs it idle only
    // then (the remote configuration it sets is replaced by every download).
    void WaitUntilIdle()
    {
        ASSERT_TRUE(VkeTest::WaitFor(
            [&] {
                bool bResult = false;
                return SendKernelRequest(Client().m_channel, KernelCommand::SetRemoteProperties, CStaticProperties(),
                                         bResult) == ERR_OK;
            },
            VkeTest::OPERATION_TIMEOUT_MS));
    }

    COperationStatus Status()
    {
        COperationStatus status;
        EXPECT_EQ(ERR_OK, SendKernelRequest(Client().m_channel, KernelCommand::GetStatus, true, status));
        return status;
    }

    // The data backed up to the destination by the engine, as the main view starts it.
    void BackUp(const HostInfo& host, bool bEncrypted)
    {
        CStaticProperties props;
        props.host = host;
        props.config.nOptions = bEncrypted ? BACKUP_ENCRYPT : 0;
        props.source.AddRoot(m_scratch.Path("data"), false);
        ASSERT_TRUE(WriteStoredPassword(bEncrypted ? PASSWORD : ""));
        bool bResult = false;
        ASSERT_EQ(ERR_OK, SendKernelRequest(Client().m_channel, KernelCommand::SetPropertiesNoCleanup, props, bResult));
        ErrorID nStarted = ERR_NOT_OPEN;
        VkeTest::WaitFor(
            [&] {
                return (nStarted = SendKernelRequest(Client().m_channel, KernelCommand::StartBackup, CBackupFilter(),
                                                     bResult)) != ERR_NOT_OPEN;
            },
            VkeTest::OPERATION_TIMEOUT_MS);
        ASSERT_EQ(ERR_OK, nStarted);
        // The backup's end as it was seen: the engine's refresh may already follow it.
        COperationStatus ended;
        ASSERT_TRUE(VkeTest::WaitFor(
            [&] {
                ended = Status();
                return VkeTest::IsEndState(ended.nState) && ended.strStatus.compare(0, 6, "Backup") == 0;
            },
            VkeTest::OPERATION_TIMEOUT_MS));
        ASSERT_EQ(OPERATION_FINISHED, ended.nState) << ended.strStatus;
        WaitUntilIdle();
    }

    // The restore wizard on a set whose destination is of the kind but not filled in yet.
    std::unique_ptr<CRunningSheet> OpenRestoreWizard(const HostInfo& start)
    {
        CStaticProperties props;
        props.host = start;
        std::unique_ptr<CRunningSheet> pRun(new CRunningSheet(props, SheetKind::Restore, true, &Client()));
        EXPECT_TRUE(pRun->WaitForTitle("Vaultkeep - Restore Target"));
        EXPECT_TRUE(pRun->WaitForItem(IDC_WHERE_DESTINATION));
        return pRun;
    }

    // Types the destination into the visible host page, as a user fills it.
    void FillHostPage(const CRunningSheet& run, const HostInfo& host)
    {
        HWND hHostPage = nullptr;
        ASSERT_TRUE(Driver::WaitFor([&]() { return (hHostPage = VisibleHostPage(run)) != nullptr; }));
        if (host.nProtocol == HostInfo::PROTOCOL_LOCAL)
        {
            ASSERT_TRUE(BoxTyping::TypeAndLeave(::GetDlgItem(hHostPage, IDC_LAN_FOLDER), host.strFolder));
            return;
        }
        Driver::Type(::GetDlgItem(hHostPage, IDC_HOST_ADDRESS), host.strHost);
        Driver::Type(::GetDlgItem(hHostPage, IDC_HOST_PORT), std::to_string(host.nPort));
        Driver::Type(::GetDlgItem(hHostPage, IDC_HOST_USER), host.strUser);
        Driver::Type(::GetDlgItem(hHostPage, IDC_HOST_PASSWORD), host.strPassword);
        ASSERT_TRUE(BoxTyping::TypeAndLeave(::GetDlgItem(hHostPage, IDC_HOST_FOLDER), host.strFolder));
    }

    // Next on the Where page up to the Restore Data page.
    void DownloadConfiguration(CRunningSheet& run)
    {
        run.Press(PSBTN_NEXT);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&run.Wizard().m_pageRestoreData); }, 60000));
        ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Restore Data"));
    }

    // Restore Data: the items as listed, the target typed, Next up to the Restoring page.
    void StartRestore(CRunningSheet& run, const std::string& strTarget, bool bEncrypted, const std::string& strShot)
    {
        HWND hList = run.Item(IDC_RESTORE_ITEMS);
        ASSERT_TRUE(Driver::WaitFor([&]() { return ListView_GetItemCount(hList) == 1; }));
        EXPECT_TRUE(ListView_GetCheckState(hList, 0));
        const std::vector<std::string> items = Driver::ReadListItems(hList);
        ASSERT_EQ(1u, items.size());
        EXPECT_NE(std::string::npos, items[0].find("data")) << items[0];
        // The browse button shows the folder picture of the other browse buttons, no text.
        const HWND hBrowse = run.Item(IDC_RESTORE_BROWSE);
        EXPECT_GT(PictureColours::CountShown(hBrowse, PictureColours::kFolderYellow), 40);
        EXPECT_EQ("", Driver::ReadText(hBrowse));
        run.Screenshot("RestoreData" + strShot);
        Driver::Type(run.Item(IDC_RESTORE_TARGET), "  " + strTarget + "  ");
        run.Press(PSBTN_NEXT);
        const std::vector<std::string> question = AnswerBox({ run.Sheet() }, "RestoreCreateFolder" + strShot, IDYES);
        EXPECT_TRUE(Contains(question, "Folder doesn't exist.\nCreate?"));
        if (bEncrypted)
        {
            HWND hPassword = WaitForDialogOver({ run.Sheet() });
            ASSERT_NE(nullptr, hPassword);
            Driver::Type(::GetDlgItem(hPassword, IDC_PASSWORD_REQUIRED), PASSWORD);
            EXPECT_FALSE(Driver::SaveScreenshot(hPassword, "RestorePassword" + strShot).empty());
            Driver::Click(::GetDlgItem(hPassword, IDOK));
        }
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&run.Wizard().m_pageRestoring); }, 30000));
        run.Screenshot("Restoring" + strShot);
    }

    // The Restoring page until Finish shows; its state text.
    std::string WaitForRestoreEnd(CRunningSheet& run, const std::string& strShot)
    {
        HWND hFinish = ::GetDlgItem(run.Sheet(), ID_FINISH);
        EXPECT_TRUE(Driver::WaitFor([&]() { return hFinish && Driver::IsEnabled(hFinish) && Driver::IsVisible(hFinish); },
                                    VkeTest::OPERATION_TIMEOUT_MS));
        HWND hStop = ::GetDlgItem(run.Sheet(), IDCANCEL);
        EXPECT_EQ("Stop", Driver::ReadText(hStop));
        EXPECT_TRUE(Driver::WaitFor([&]() { return !Driver::IsEnabled(hStop); }));
        run.Screenshot("RestoringFinished" + strShot);
        return Driver::ReadText(run.Item(IDC_RESTORING_STATE));
    }

    WizardTest::CStoredPasswordScope m_passwordScope;
    CTestTempFolder m_scratch;
    CRunningEngine m_engine;
    std::string m_strData;
    std::string m_strServerFolder;
};

class RestoreFromDestination : public RestoreWizard, public ::testing::WithParamInterface<RestoreCase>
{
};
} // namespace

TEST_P(RestoreFromDestination, BringsTheTickedItemsBackByteForByte)
{
    const RestoreCase& test = GetParam();
    const Destination destination = MakeDestination(test.kind);
    BackUp(destination.host, test.bEncrypted);

    // The wizard starts from an empty destination of the kind (the key files already chosen).
    HostInfo start;
    start.nProtocol = destination.host.nProtocol;
    start.nAuthMethod = destination.host.nAuthMethod;
    start.strPrivateKeyFile = destination.host.strPrivateKeyFile;
    start.strPublicKeyFile = destination.host.strPublicKeyFile;
    std::unique_ptr<CRunningSheet> pRun = OpenRestoreWizard(start);
    CRunningSheet& run = *pRun;
    EXPECT_EQ("&Specify restore target:", Driver::ReadText(run.Item(IDC_WHERE_LABEL)));
    FillHostPage(run, destination.host);
    ASSERT_FALSE(HasFatalFailure());
    if (test.kind == FTP_EXPLICIT_TLS)
    {
        HWND hProtocol = ::GetDlgItem(VisibleHostPage(run), IDC_FTP_PROTOCOL);
        ASSERT_TRUE(Driver::ChooseComboItem(hProtocol, 2));
        // The protocol's default port comes with it; the server's own is typed after.
        HWND hPort = ::GetDlgItem(VisibleHostPage(run), IDC_HOST_PORT);
        ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(hPort) == "21"; }));
        Driver::Type(hPort, std::to_string(destination.host.nPort));
    }
    run.Screenshot(std::string("RestoreTarget") + test.pszName);
    DownloadConfiguration(run);

    const std::string strTarget = m_scratch.Path("restored\\" + std::string(test.pszName) + "\\");
    StartRestore(run, strTarget, test.bEncrypted, test.pszName);
    EXPECT_EQ("Finished", WaitForRestoreEnd(run, test.pszName));
    run.Press(PSBTN_FINISH);
    EXPECT_TRUE(run.Finish());
    VkeTest::ExpectSameTree(VkeTest::ReadTree(m_strData), VkeTest::ReadTree(strTarget + "data\\"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, RestoreFromDestination,
                         ::testing::Values(RestoreCase{ "LocalEncrypted", LOCAL_FOLDER, true },
                                           RestoreCase{ "FtpPlain", FTP_PLAIN, false },
                                           RestoreCase{ "FtpExplicitTls", FTP_EXPLICIT_TLS, false },
                                           RestoreCase{ "SftpPassword", SFTP_PASSWORD, false },
                                           RestoreCase{ "SftpKey", SFTP_KEY, true }),
                         [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.pszName); });

// The download and the restore both need the engine idle: refused while another operation runs,
// each says so and keeps the user on the page; nothing of an earlier download is restored.
TEST_F(RestoreWizard, EngineBusyWithAnotherOperationRefusesTheDownloadAndTheRestore)
{
    const Destination destination = MakeDestination(LOCAL_FOLDER);
    BackUp(destination.host, false);
    std::unique_ptr<CRunningSheet> pRun = OpenRestoreWizard(destination.host);
    CRunningSheet& run = *pRun;

    std::unique_ptr<CSilentServer> pSilent(new CSilentServer);
    bool bStarted = false;
    ASSERT_EQ(ERR_OK, SendKernelRequest(Client().m_channel, KernelCommand::GetRemoteConfig, pSilent->Host(), bStarted));
    run.Press(PSBTN_NEXT);
    const std::vector<std::string> busy = AnswerBox({ run.Sheet() }, "RestoreTargetEngineBusy");
    EXPECT_TRUE(StartsWith(busy, "The backup configuration cannot be downloaded now")) << ::testing::PrintToString(busy);
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageWhere));
    pSilent.reset();
    WaitUntilIdle();

    DownloadConfiguration(run);
    // Busy again while the user chooses the items.
    pSilent.reset(new CSilentServer);
    ASSERT_EQ(ERR_OK, SendKernelRequest(Client().m_channel, KernelCommand::GetRemoteConfig, pSilent->Host(), bStarted));
    m_scratch.Folder("restored");
    const std::string strTarget = m_scratch.Path("restored\\");
    Driver::Type(run.Item(IDC_RESTORE_TARGET), strTarget);
    run.Press(PSBTN_NEXT);
    const std::vector<std::string> refused = AnswerBox({ run.Sheet() }, "RestoreDataEngineBusy");
    EXPECT_TRUE(StartsWith(refused, "The restore could not be started")) << ::testing::PrintToString(refused);
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageRestoreData));
    pSilent.reset();

    // Once the engine is free the same choice restores (the user tries again until it is).
    ASSERT_TRUE(VkeTest::WaitFor([&] { return IsIdleEngineState(Status().nState); }, VkeTest::OPERATION_TIMEOUT_MS));
    for (int nTry = 0; nTry < 50 && !run.IsActive(&run.Wizard().m_pageRestoring); ++nTry)
    {
        run.Press(PSBTN_NEXT);
        HWND hBox = nullptr;
        Driver::WaitFor([&]() {
            return run.IsActive(&run.Wizard().m_pageRestoring) || (hBox = BoxOver(run.Sheet())) != nullptr;
        });
        if (hBox)
            AnswerBox({ run.Sheet() }, "RestoreDataStillBusy");
    }
    ASSERT_TRUE(run.IsActive(&run.Wizard().m_pageRestoring));
    EXPECT_EQ("Finished", WaitForRestoreEnd(run, "AfterBusy"));
    run.Press(PSBTN_FINISH);
    EXPECT_TRUE(run.Finish());
    VkeTest::ExpectSameTree(VkeTest::ReadTree(m_strData), VkeTest::ReadTree(strTarget + "data\\"));
}

// Stop while the restore runs (its server never answers): the user is asked first; No and Cancel
// leave it running, Yes stops it in the engine and closes the wizard, and nothing is restored.
TEST_F(RestoreWizard, StopDuringTheRestoreAsksFirstAndStopsIt)
{
    const Destination destination = MakeDestination(LOCAL_FOLDER);
    BackUp(destination.host, false);
    std::unique_ptr<CRunningSheet> pRun = OpenRestoreWizard(destination.host);
    CRunningSheet& run = *pRun;
    DownloadConfiguration(run);
    ASSERT_FALSE(HasFatalFailure());
    // The set found moves to a server that takes the connection and never says a word.
    CSilentServer silent;
    CStaticProperties found;
    ASSERT_EQ(ERR_OK, SendKernelRequest(Client().m_channel, KernelCommand::GetRemoteProperties, true, found));
    found.host = silent.Host();
    bool bTaken = false;
    ASSERT_EQ(ERR_OK, SendKernelRequest(Client().m_channel, KernelCommand::SetRemoteProperties, found, bTaken));
    ASSERT_TRUE(bTaken);

    const std::string strTarget = m_scratch.Path("restored\\");
    StartRestore(run, strTarget, false, "Stopped");
    ASSERT_FALSE(HasFatalFailure());
    const HWND hStop = ::GetDlgItem(run.Sheet(), IDCANCEL);
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(hStop); }));
    EXPECT_EQ("Stop", Driver::ReadText(hStop));
    for (const int nAnswer : {IDNO, IDCANCEL, IDYES})
    {
        run.Press(PSBTN_CANCEL);
        const std::vector<std::string> asked =
            AnswerBox({run.Sheet()}, "RestoringStopQuestion" + std::to_string(nAnswer), nAnswer);
        EXPECT_TRUE(Contains(asked, "Restore is not complete.\nAre you sure you want to stop restore process?"))
            << nAnswer << ": " << ::testing::PrintToString(asked);
        if (nAnswer == IDYES)
            break;
        EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageRestoring)) << nAnswer;
        EXPECT_TRUE(Driver::IsEnabled(hStop)) << nAnswer;
        EXPECT_FALSE(IsIdleEngineState(Status().nState)) << nAnswer << ": the restore stopped without a Yes";
    }
    EXPECT_TRUE(Driver::WaitFor([&]() { return !run.IsOpen(); }));
    run.Finish();
    COperationStatus ended;
    EXPECT_TRUE(VkeTest::WaitFor(
        [&] {
            ended = Status();
            return IsIdleEngineState(ended.nState);
        },
        VkeTest::OPERATION_TIMEOUT_MS));
    EXPECT_EQ(OPERATION_CANCELED, ended.nState) << ended.strStatus << "\n" << ReadWholeFile(GetLogFilePath());
    EXPECT_TRUE(VkeTest::ReadTree(strTarget).empty())
        << ::testing::PrintToString(VkeTest::TreeNames(VkeTest::ReadTree(strTarget)));
}

// A place without a set's settings file: the download fails, the message gives the reason the
// engine logged, and the user stays on the Where page to choose another place.
TEST_F(RestoreWizard, PlaceWithoutABackupSetSaysWhyTheDownloadFailedAndStays)
{
    m_scratch.Folder("nothing");
    HostInfo empty;
    empty.nProtocol = HostInfo::PROTOCOL_LOCAL;
    empty.strFolder = m_scratch.Path("nothing\\");
    std::unique_ptr<CRunningSheet> pRun = OpenRestoreWizard(empty);
    CRunningSheet& run = *pRun;
    run.Press(PSBTN_NEXT);
    HWND hWait = Driver::WaitForShownWindow("#32770", "Downloading Backup Configuration");
    const std::vector<std::string> failed = AnswerBox({ run.Sheet(), hWait }, "RestoreTargetDownloadFailed");
    EXPECT_TRUE(StartsWith(failed, "Failed to download backup configuration from remote host.\nReason: "))
        << ::testing::PrintToString(failed);
    bool bNotFound = false;
    for (const std::string& strText : failed)
        bNotFound = bNotFound || strText.find("not found") != std::string::npos;
    EXPECT_TRUE(bNotFound) << ::testing::PrintToString(failed);
    EXPECT_EQ(OPERATION_ERROR, Status().nState);
    EXPECT_TRUE(run.IsOpen());
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageWhere));
    run.Press(PSBTN_CANCEL);
    EXPECT_TRUE(Driver::WaitFor([&]() { return !run.IsOpen(); }));
    run.Finish();
}

// "Abort" on the download's wait, confirmed: the wizard closes, and the engine is asked to stop.
TEST_F(RestoreWizard, AbortedDownloadWaitClosesTheWizard)
{
    CSilentServer silent;
    std::unique_ptr<CRunningSheet> pRun = OpenRestoreWizard(silent.Host());
    CRunningSheet& run = *pRun;
    run.Press(PSBTN_NEXT);
    HWND hWait = Driver::WaitForShownWindow("#32770", "Downloading Backup Configuration");
    ASSERT_NE(nullptr, hWait);
    EXPECT_EQ("Please wait until backup configuration file is downloaded", Driver::ReadText(::GetDlgItem(hWait, IDC_WAIT_TEXT)));
    EXPECT_FALSE(Driver::SaveScreenshot(hWait, "DownloadWait").empty());
    Driver::Click(::GetDlgItem(hWait, IDCANCEL));
    const std::vector<std::string> question = AnswerBox({ run.Sheet(), hWait }, "DownloadWaitAbortQuestion", IDYES);
    EXPECT_TRUE(Contains(question, "Are you sure you want to cancel restore operation?"));
    EXPECT_TRUE(Driver::WaitFor([&]() { return !run.IsOpen(); }));
    run.Finish();
    silent.Close();
    WaitUntilIdle();
}

namespace
{
std::string StatusBytes(int nState)
{
    COperationStatus status;
    status.nState = nState;
    status.dProgress = 1.0;
    CBufferStream stream;
    WriteOperationStatus(&stream, SERIAL_VERSION, status);
    return StreamBytes(stream);
}

std::string RootsBytes(const std::string& strRoot)
{
    CFileInfo root;
    root.strLocalPath = strRoot;
    root.strName = "data";
    root.nType = 0;
    CBufferStream stream;
    const int32_t nCount = 1;
    WriteBytes(&stream, &nCount, sizeof(nCount));
    WriteFileInfo(&stream, SERIAL_VERSION, root);
    return StreamBytes(stream);
}

// The message box over the sheet (not the download's wait): saved, answered with OK; its texts,
// empty when none came.
std::vector<std::string> AnswerBoxAfterWait(HWND hSheet, const std::string& strScreenshot)
{
    HWND hBox = nullptr;
    if (!Driver::WaitFor([&]() {
            hBox = BoxOver(hSheet);
            return hBox && ::GetDlgItem(hBox, IDC_WAIT_TEXT) == nullptr && ::GetDlgItem(hBox, IDOK) != nullptr;
        }))
        return {};
    Driver::WaitForPainted(hBox);
    std::vector<std::string> texts = Driver::ReadChildTexts(hBox);
    EXPECT_FALSE(Driver::SaveScreenshot(hBox, strScreenshot).empty());
    Driver::Click(::GetDlgItem(hBox, IDOK));
    Driver::WaitFor([&]() { return !::IsWindow(hBox); });
    return texts;
}
} // namespace

// The item list (request 12) or the set's configuration (request 14) that the engine fails to
// give: the wizard says so, keeps the user on Restore Data, and never asks for a restore.
TEST(RestoreWizardFailedRequests, AreReportedAndNothingIsRestored)
{
    struct Case
    {
        const char* pszName;
        bool bItemsRead;
        const char* pszMessage;
    };
    const Case cases[] = {
        { "ItemList", false, "Please select data to be restored." },
        { "Configuration", true,
          "The configuration of the backup set could not be read from the backup engine.\nNothing was restored." },
    };
    for (const Case& test : cases)
    {
        CTestTempFolder scratch("restorefail");
        scratch.Folder("store");
        scratch.Folder("target");
        const std::string strPrefix =
            "VaultkeepTest_Restore_" + std::to_string(::GetCurrentProcessId()) + "_" + test.pszName + "_";
        CScriptedEngine engine(strPrefix);
        engine.Reply(CByteBuilder().Bool(true).Get());   // 11: the download started
        engine.Reply(StatusBytes(OPERATION_FINISHED));   // 6: and ended
        if (test.bItemsRead)
        {
            engine.Reply(RootsBytes(scratch.Path("data")));   // 12
            engine.Control(0x80004005);                        // 14
        }
        else
            engine.Control(0x80004005);   // 12
        ASSERT_TRUE(engine.Start()) << test.pszName;
        CEngineClient client;
        client.m_channel.SetObjectNamePrefix(strPrefix);
        ASSERT_EQ(ERR_OK, client.m_channel.Open(true)) << test.pszName;

        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = scratch.Path("store\\");
        CRunningSheet run(props, SheetKind::Restore, true, &client);
        ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Restore Target")) << test.pszName;
        run.Press(PSBTN_NEXT);
        if (!test.bItemsRead)
        {
            const std::vector<std::string> failed =
                AnswerBoxAfterWait(run.Sheet(), std::string("RestoreDataFailed") + test.pszName);
            EXPECT_TRUE(Contains(failed, "The items of the backup set could not be read from the backup engine."))
                << ::testing::PrintToString(failed);
        }
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&run.Wizard().m_pageRestoreData); })) << test.pszName;
        ASSERT_TRUE(run.WaitForItem(IDC_RESTORE_TARGET)) << test.pszName;
        EXPECT_EQ(test.bItemsRead ? 1 : 0, ListView_GetItemCount(run.Item(IDC_RESTORE_ITEMS))) << test.pszName;
        Driver::Type(run.Item(IDC_RESTORE_TARGET), scratch.Path("target"));
        run.Press(PSBTN_NEXT);
        const std::vector<std::string> refused =
            AnswerBoxAfterWait(run.Sheet(), std::string("RestoreDataRefused") + test.pszName);
        EXPECT_TRUE(Contains(refused, test.pszMessage)) << test.pszName << ": " << ::testing::PrintToString(refused);
        EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageRestoreData)) << test.pszName;
        run.Press(PSBTN_CANCEL);
        run.Finish();
        client.m_channel.Close();

        const auto RequestHex = [](int nCommand) { return ToHexText(CByteBuilder().Int(nCommand).Get()); };
        const std::string strFailed =
            RequestHex(test.bItemsRead ? KernelCommand::GetRemoteProperties : KernelCommand::GetRemoteConfigRoots);
        bool bFailedAsked = false;
        for (const std::string& strLine : engine.Log())
        {
            bFailedAsked = bFailedAsked || strLine.compare(0, strFailed.size(), strFailed) == 0;
            EXPECT_NE(0u, strLine.find(RequestHex(KernelCommand::RestoreRemote))) << test.pszName << ": a restore was asked for";
        }
        EXPECT_TRUE(bFailedAsked) << test.pszName << ": " << ::testing::PrintToString(engine.Log());
        EXPECT_FALSE(CTestTempFolder::Exists(scratch.Path("target\\data"))) << test.pszName;
    }
}
