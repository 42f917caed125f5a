// The real "vk.exe" under wine against a scripted engine installed beside it as "vke.exe": the
// start-up, the command line, a second copy, and the ways the engine can fail it. The program
// only knows the channel's plain names and its own mutex, so these tests run one at a time.

#include "ProcessWindows.h"
#include "ScriptedEngineRun.h"
#include "foundation/OperationStatus.h"
#include "model/StaticProperties.h"
#include "tests/foundation/RecordBytes.h"

#include "support/WindowDriver.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{

const DWORD WINDOW_TIMEOUT_MS = OPERATION_LIMIT_MS;
const DWORD END_TIMEOUT_MS = OPERATION_LIMIT_MS;

bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeout = WINDOW_TIMEOUT_MS)
{
    for (const DWORD dwStart = ::GetTickCount(); !condition(); ::Sleep(20))
        if (::GetTickCount() - dwStart >= dwTimeout)
            return false;
    return true;
}

// A visible dialog (message boxes included) of the process with this caption.
HWND FindDialogOf(HANDLE hProcess, const char* pszCaption)
{
    return FindWindowOf(::GetProcessId(hProcess), "#32770", pszCaption);
}

HWND WaitForDialog(HANDLE hProcess, const char* pszCaption)
{
    HWND hDialog = nullptr;
    WaitFor([&] { return (hDialog = FindDialogOf(hProcess, pszCaption)) != nullptr; });
    return hDialog;
}

// The message of a message box: its static texts joined.
std::string MessageText(HWND hDialog)
{
    std::string strText;
    for (HWND hChild = ::GetWindow(hDialog, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        char szClass[32] = {0};
        ::GetClassNameA(hChild, szClass, sizeof(szClass));
        const int nLength = ::GetWindowTextLengthA(hChild);
        std::string strChild(nLength + 1, '\0');
        ::GetWindowTextA(hChild, &strChild[0], nLength + 1);
        strChild.resize(nLength);
        if (_stricmp(szClass, "Static") == 0 && !strChild.empty())
            strText += strChild;
    }
    return strText;
}

void PressButton(HWND hDialog, int nId)
{
    ::PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), (LPARAM)::GetDlgItem(hDialog, nId));
}

std::string Hex(const std::string& strBytes)
{
    return ToHexText(strBytes);
}

std::string FromHex(const std::string& strHex)
{
    std::string strBytes;
    for (size_t i = 0; i + 1 < strHex.size(); i += 2)
        strBytes += (char)std::stoi(strHex.substr(i, 2), nullptr, 16);
    return strBytes;
}

CStaticProperties SampleSet()
{
    CStaticProperties props;
    props.host.strFolder = "D:\\Backups";
    return props;
}

std::string PropertiesBytes(const CStaticProperties& props)
{
    CBufferStream stream;
    WriteStaticProperties(&stream, 3, props);
    return StreamBytes(stream);
}

const std::string GET_PROPERTIES = Hex(CByteBuilder().Int(3).Bool(true));
const std::string START_BACKUP_WHOLE_SET = Hex(CByteBuilder().Int(4).Int(0).Int(0).Bool(true).Int(0));
const std::string STOP_BACKUP = Hex(CByteBuilder().Int(5).Bool(true));
const std::string TRUE_REPLY = CByteBuilder().Bool(true);

class VkProgram : public ::testing::Test
{
protected:
    VkProgram() : m_engine("") {}

    // Places vk.exe and the scripted engine in a folder of their own.
    void Install() { m_strFolder = m_engine.Install("vk.exe"); }

    bool Run(ChannelTest::CChildProcess& vk, const std::string& strArguments)
    {
        return vk.Start(m_strFolder + "vk.exe", strArguments, m_strFolder);
    }

    // The engine's log once the engine has ended (it ends when the user's program leaves and
    // its script is done).
    std::vector<std::string> EngineLogAtEnd()
    {
        WaitFor([&] { const auto log = m_engine.Log(); return !log.empty() && log.back() == "left"; }, END_TIMEOUT_MS);
        return m_engine.Log();
    }

    CScriptedEngine m_engine;
    std::string m_strFolder;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(VkProgram, StartsTheEngineFetchesTheSetAndStartsABackupWithoutAWindow)
{
    m_engine.Reply(PropertiesBytes(SampleSet()));
    m_engine.Reply(TRUE_REPLY);
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/backup"));
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES, START_BACKUP_WHOLE_SET, "left"}), EngineLogAtEnd());
}

// An engine that a loaded machine holds up longer than vk's three tries once took: vk waits for
// the engine it started and starts no second one, which would race the first for its mutex and,
// taking it once the first had gone, serve the user's program as an engine it never asked for.
TEST_F(VkProgram, AnEngineSlowToOpenItsChannelIsStartedOnceAndAwaited)
{
    m_engine.OpenAfter(5000);
    m_engine.Reply(PropertiesBytes(SampleSet()));
    m_engine.Reply(TRUE_REPLY);
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/backup"));
    HWND hMessage = nullptr;
    WaitFor(
        [&] { return vk.Wait(0) != STILL_ACTIVE || (hMessage = FindDialogOf(vk.Process(), "Vaultkeep")) != nullptr; },
        END_TIMEOUT_MS);
    EXPECT_EQ(nullptr, hMessage) << MessageText(hMessage);
    if (hMessage != nullptr)
        PressButton(hMessage, IDOK);
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES, START_BACKUP_WHOLE_SET, "left"}), EngineLogAtEnd());
    EXPECT_EQ(1u, m_engine.Starts());
}

TEST_F(VkProgram, JoinsARunningEngineAndStops)
{
    m_engine.Reply(PropertiesBytes(SampleSet()));
    m_engine.Reply(TRUE_REPLY);
    Install();
    ASSERT_TRUE(m_engine.Start());
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "-STOP"));
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES, STOP_BACKUP, "left"}), EngineLogAtEnd());
}

TEST_F(VkProgram, IncludeAddsQuotedPathsToTheSetAndSendsItWhole)
{
    // Roots must exist; one is a folder named like an option, one has a blank in its name.
    CTestTempFolder data("vkinclude");
    const std::string strBackup = data / "My Files\\Backup";
    const std::string strPhotos = data / "Photos 2026";
    ::CreateDirectoryA((data / "My Files").c_str(), nullptr);
    ::CreateDirectoryA(strBackup.c_str(), nullptr);
    ::CreateDirectoryA(strPhotos.c_str(), nullptr);
    ::CreateDirectoryA((data / "Existing").c_str(), nullptr);
    CStaticProperties set = SampleSet();
    ASSERT_EQ(ERR_OK, set.source.AddRoot(data / "Existing", true));
    m_engine.Reply(PropertiesBytes(set));
    m_engine.Reply(TRUE_REPLY);
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "\\include \"" + strBackup + "\" \"" + strPhotos + "\" "));
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    const Log log = EngineLogAtEnd();
    ASSERT_EQ(3u, log.size());
    const std::string strRequest = FromHex(log[1]);
    ASSERT_EQ(Hex(CByteBuilder().Int(1)), Hex(strRequest.substr(0, 4)));
    CBufferStream stream;
    FillStream(stream, strRequest.substr(4));
    CStaticProperties sent;
    ASSERT_EQ(ERR_OK, ReadStaticProperties(&stream, 3, sent));
    EXPECT_EQ(SampleSet().host, sent.host);
    std::vector<std::string> roots;
    for (const SourceInfo& root : sent.source.m_lstRoots)
        roots.push_back(root.strPath);
    // Folder roots keep the user's spelling and end with "\".
    EXPECT_EQ((std::vector<std::string>{data / "Existing\\", strBackup + "\\", strPhotos + "\\"}), roots);
}

TEST_F(VkProgram, HelpShowsTheOptionsAndSendsNoRequest)
{
    m_engine.Reply(PropertiesBytes(SampleSet()));
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/? /backup"));
    HWND hHelp = WaitForDialog(vk.Process(), "HELP");
    ASSERT_NE(nullptr, hHelp);
    const std::string strText = MessageText(hHelp);
    EXPECT_NE(std::string::npos, strText.find("Command Line Options:")) << strText;
    EXPECT_NE(std::string::npos, strText.find("/INCLUDE - <path> Includes provided path into backup set.")) << strText;
    PressButton(hHelp, IDOK);
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES, "left"}), EngineLogAtEnd());
}

TEST_F(VkProgram, WithoutAnEngineProgramTheFailureIsShownWithItsCode)
{
    // vk.exe alone in its folder: every attempt to start the engine fails.
    CTestTempFolder folder("vkalone");
    ASSERT_TRUE(::CopyFileA((ChannelTest::BinFolder() + "vk.exe").c_str(), (folder / "vk.exe").c_str(), FALSE));
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(vk.Start(folder / "vk.exe", "/backup", folder.Path()));
    HWND hMessage = WaitForDialog(vk.Process(), "Vaultkeep");
    ASSERT_NE(nullptr, hMessage);
    const std::string strText = MessageText(hMessage);
    EXPECT_EQ(0u, strText.find("Failed to initialize communication with Vaultkeep engine.")) << strText;
    EXPECT_NE(std::string::npos, strText.find("Reason: ")) << strText;
    EXPECT_NE(std::string::npos, strText.find("(80070002h)")) << strText;
    PressButton(hMessage, IDOK);
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
}

TEST_F(VkProgram, AnUnreadableSetEndsTheStartUpBeforeTheCommandLineChangesIt)
{
    // An empty working copy sent back with the included path would replace the engine's set.
    m_engine.Control(0x80004005);
    m_engine.Control(0x80004005);
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/include C:\\New"));
    HWND hMessage = WaitForDialog(vk.Process(), "Vaultkeep");
    ASSERT_NE(nullptr, hMessage);
    EXPECT_NE(std::string::npos, MessageText(hMessage).find("(80004005h)"));
    PressButton(hMessage, IDOK);
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES, GET_PROPERTIES, "left"}), EngineLogAtEnd());
}

TEST_F(VkProgram, AFailedCommandLineRequestIsReported)
{
    m_engine.Reply(PropertiesBytes(SampleSet()));
    m_engine.Control(0x80040007);   // a backup runs already
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/backup"));
    HWND hMessage = WaitForDialog(vk.Process(), "Vaultkeep");
    ASSERT_NE(nullptr, hMessage);
    EXPECT_NE(std::string::npos, MessageText(hMessage).find("(80040007h)"));
    PressButton(hMessage, IDOK);
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
}

TEST_F(VkProgram, ASecondCopyHandsItsCommandLineToTheRunningOne)
{
    m_engine.Reply(PropertiesBytes(SampleSet()));
    m_engine.Reply(TRUE_REPLY);
    Install();
    ChannelTest::CChildProcess first;
    ASSERT_TRUE(Run(first, "/help"));
    HWND hHelp = WaitForDialog(first.Process(), "HELP");
    ASSERT_NE(nullptr, hHelp);

    // A second copy without options ends at once and touches nothing.
    ChannelTest::CChildProcess idle;
    ASSERT_TRUE(Run(idle, ""));
    EXPECT_EQ(0u, idle.Wait(END_TIMEOUT_MS));
    // One with a command line hands it over and ends; the running copy obeys it.
    ChannelTest::CChildProcess second;
    ASSERT_TRUE(Run(second, "/backup"));
    EXPECT_EQ(0u, second.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES}), m_engine.Log());

    PressButton(hHelp, IDOK);
    EXPECT_EQ(0u, first.Wait(END_TIMEOUT_MS));
    EXPECT_EQ((Log{GET_PROPERTIES, START_BACKUP_WHOLE_SET, "left"}), EngineLogAtEnd());
}

// The roots of the set a logged SetProperties request sends.
std::vector<std::string> SentRoots(const std::string& strLogged)
{
    const std::string strRequest = FromHex(strLogged);
    EXPECT_EQ(Hex(CByteBuilder().Int(1)), Hex(strRequest.substr(0, 4)));
    CBufferStream stream;
    FillStream(stream, strRequest.substr(4));
    CStaticProperties sent;
    EXPECT_EQ(ERR_OK, ReadStaticProperties(&stream, 3, sent));
    std::vector<std::string> roots;
    for (const SourceInfo& root : sent.source.m_lstRoots)
        roots.push_back(root.strPath);
    return roots;
}

TEST_F(VkProgram, HandedOverPathsABusyEngineRefusedAreAddedOnceItTakesThemInTheirOrder)
{
    CTestTempFolder data("vkbusy");
    const std::string strFirst = data / "First";
    const std::string strSecond = data / "Second";
    ::CreateDirectoryA(strFirst.c_str(), nullptr);
    ::CreateDirectoryA(strSecond.c_str(), nullptr);
    COperationStatus refreshing;
    refreshing.nState = OPERATION_REFRESH;
    CBufferStream status;
    WriteOperationStatus(&status, 3, refreshing);
    m_engine.Reply(PropertiesBytes(SampleSet()));
    // The first change comes while the refresh of an earlier one runs.
    m_engine.Control(0x80040007);
    m_engine.Reply(PropertiesBytes(SampleSet()));
    m_engine.Reply(StreamBytes(status));
    m_engine.Reply(TRUE_REPLY);
    m_engine.Reply(TRUE_REPLY);
    Install();
    ChannelTest::CChildProcess first;
    ASSERT_TRUE(Run(first, "/help"));
    HWND hHelp = WaitForDialog(first.Process(), "HELP");
    ASSERT_NE(nullptr, hHelp);
    for (const std::string& strPath : {strFirst, strSecond})
    {
        ChannelTest::CChildProcess second;
        ASSERT_TRUE(Run(second, "\\include \"" + strPath + "\""));
        EXPECT_EQ(0u, second.Wait(END_TIMEOUT_MS));
    }

    // Nothing is reported: the program waits for the engine and ends once both are in the set.
    PressButton(hHelp, IDOK);
    EXPECT_EQ(0u, first.Wait(END_TIMEOUT_MS));
    EXPECT_EQ(nullptr, FindDialogOf(first.Process(), "Vaultkeep"));
    const Log log = EngineLogAtEnd();
    ASSERT_EQ(7u, log.size());
    EXPECT_EQ((std::vector<std::string>{strFirst + "\\"}), SentRoots(log[1]));
    EXPECT_EQ(GET_PROPERTIES, log[2]);
    EXPECT_EQ(Hex(CByteBuilder().Int(6).Bool(true)), log[3]);
    EXPECT_EQ((std::vector<std::string>{strFirst + "\\"}), SentRoots(log[4]));
    EXPECT_EQ((std::vector<std::string>{strFirst + "\\", strSecond + "\\"}), SentRoots(log[5]));
}

TEST_F(VkProgram, AnEngineLostWhileVkWaitsIsAwaitedInConnectionClosed)
{
    m_engine.Die();
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/backup"));
    // The reply never comes: after the wait "Connection Closed" asks for a running engine.
    HWND hClosed = WaitForDialog(vk.Process(), "Connection Closed");
    ASSERT_NE(nullptr, hClosed);
    EXPECT_NE(std::string::npos, MessageText(hClosed).find("Connection with backup engine was closed by peer."));

    // An engine started by hand is found within a second; start-up then goes on.
    CScriptedEngine restarted("");
    restarted.Reply(PropertiesBytes(SampleSet()));
    restarted.Reply(TRUE_REPLY);
    ASSERT_TRUE(restarted.Start());
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hClosed); }));
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
    WaitFor([&] { const auto log = restarted.Log(); return !log.empty() && log.back() == "left"; }, END_TIMEOUT_MS);
    EXPECT_EQ((Log{GET_PROPERTIES, START_BACKUP_WHOLE_SET, "left"}), restarted.Log());
}

TEST_F(VkProgram, ClosingConnectionClosedEndsVkWithoutFurtherMessages)
{
    m_engine.Die();
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, "/backup"));
    HWND hClosed = WaitForDialog(vk.Process(), "Connection Closed");
    ASSERT_NE(nullptr, hClosed);
    // Read and pressed from outside, as a user sees and presses it.
    const std::vector<std::string> texts = CWindowDriver::ReadChildTexts(hClosed);
    EXPECT_EQ((std::vector<std::string>{"Connection with backup engine was closed by peer.", "Retry", "Close"}), texts);
    EXPECT_FALSE(CWindowDriver::SaveScreenshot(hClosed, "VkConnectionClosed").empty());
    CWindowDriver::Click(CWindowDriver::FindChild(hClosed, "Button", "Close"));
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
}

// An engine that answers no status request cannot be taken for an idle one: the commands that
// need an idle engine (Backup, Properties, Refresh) stay disabled while its polls fail. Nor for a
// busy one: the pads show no operation, and Stop is not offered either.
TEST_F(VkProgram, TheIdleCommandsStayDisabledWhileTheStatusPollsFail)
{
    CTestTempFolder data("vkpolls");
    const std::string strDocs = data / "Docs";
    ::CreateDirectoryA(strDocs.c_str(), nullptr);
    CStaticProperties set = SampleSet();
    ASSERT_EQ(ERR_OK, set.source.AddRoot(strDocs, false));
    // The set, then nothing more: every later request gets a failure.
    m_engine.Reply(PropertiesBytes(set));
    Install();
    ChannelTest::CChildProcess vk;
    ASSERT_TRUE(Run(vk, ""));
    HWND hFrame = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        hFrame = FindTopWindowOf(::GetProcessId(vk.Process()), [](HWND hWnd) {
            return ::IsWindowVisible(hWnd) && CWindowDriver::ReadClassName(hWnd).compare(0, 5, "VkWnd") == 0;
        });
        return hFrame != nullptr;
    }));
    const HWND hToolBar = CWindowDriver::FindChild(hFrame, TOOLBARCLASSNAMEA, nullptr);
    ASSERT_NE(nullptr, hToolBar);
    const UINT kBackup = 32774, kStop = 32775, kProperties = 32776, kRefresh = 32777;
    auto isEnabled = [&](UINT nCommand) {
        return (CWindowDriver::ReadToolbarButtonState(hToolBar, nCommand) & TBSTATE_ENABLED) != 0;
    };
    CWindowDriver::WaitForPainted(hFrame);
    // vk's commands follow its idle updates, one button after another: the whole state is waited
    // for, not read a button at a time.
    auto offered = [&] {
        std::string strOffered;
        for (const auto& command : {std::make_pair(kBackup, "Backup"), std::make_pair(kStop, "Stop"),
                                    std::make_pair(kProperties, "Properties"), std::make_pair(kRefresh, "Refresh")})
            if (isEnabled(command.first))
                strOffered += std::string(strOffered.empty() ? "" : ", ") + command.second;
        return strOffered;
    };
    // Backup and Properties not for an engine that did not answer, Stop not for one that reported no
    // operation, and Refresh not while its polls fail: it would fail the same way. Not at one moment
    // (vk offers nothing at its start either) but all the while the polls fail: vk has handled a
    // failed poll once the next one reaches the engine, and from then on nothing is offered at any
    // look for three polls more.
    const auto requests = [&] { return m_engine.Log().size(); };
    const size_t nAtStart = requests();
    ASSERT_TRUE(WaitFor([&] { return requests() >= nAtStart + 2; })) << "vk polled the engine less than twice";
    const size_t nHandled = requests();
    std::string strOffered;
    EXPECT_TRUE(WaitFor([&] {
        if (strOffered.empty())
            strOffered = offered();
        return requests() >= nHandled + 3;
    })) << "vk stopped polling the engine";
    EXPECT_EQ("", strOffered) << "offered while the polls failed";
    // What the engine does cannot be told: the status bar says so, as the status pad does, and
    // neither says "Ready".
    const HWND hStatusBar = CWindowDriver::FindChild(hFrame, STATUSCLASSNAMEA, nullptr);
    ASSERT_NE(nullptr, hStatusBar);
    EXPECT_TRUE(
        CWindowDriver::WaitForText([&] { return CWindowDriver::ReadStatusPane(hStatusBar, 1); }, "State: Unknown"));
    // The message pane too, which shows the state's text while no menu prompt shows: it is not
    // left blank although nothing new comes that would give vk an idle moment.
    EXPECT_TRUE(CWindowDriver::WaitForText([&] { return CWindowDriver::ReadStatusPane(hStatusBar, 0); }, "Unknown"));
    CWindowDriver::SaveScreenshot(hFrame, "vk_frame_engine_without_status");
    ::PostMessageA(hFrame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, vk.Wait(END_TIMEOUT_MS));
}
