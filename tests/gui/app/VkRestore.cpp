// Restore after loss through the real "vk.exe" and the real "vke.exe": a set backed up into a
// local folder, onto vsftpd or onto sshd; the user's folder deleted; File > "Restore From
// Backup..." brings it back byte for byte into its place. Then a fresh machine's case: no
// settings at all, the new-set wizard's restore branch finds the set on the server alone. The
// wizard lives in vk's process and is driven and read from this one.
#include <winsock2.h>

#include "ProcessWindows.h"
#include "VkeOperations.h"
#include "gui/app/MainFrameIds.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/RestoreDataPageIds.h"
#include "gui/wizard/RestoringPageIds.h"
#include "gui/wizard/WelcomePageIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"

#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{
typedef CWindowDriver Driver;
const char kSettingsKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings";
const int kFinishButton = 0x3025;

enum DestinationKind
{
    LOCAL_FOLDER,
    FTP_PLAIN,
    FTP_EXPLICIT_TLS,
    SFTP_PASSWORD,
};

struct LossCase
{
    const char* pszName;
    DestinationKind kind;
};

void PrintTo(const LossCase& lossCase, std::ostream* pOut) { *pOut << lossCase.pszName; }

void ForgetProgramSettings() { ::RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey); }

// A visible window of the process with the class whose title starts with the text.
HWND FindWindowStartingWith(DWORD dwProcess, const char* pszClass, const std::string& strStart)
{
    struct Search
    {
        DWORD dwProcess;
        const char* pszClass;
        const std::string* pStart;
        HWND hFound;
    } search = {dwProcess, pszClass, &strStart, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            DWORD dwProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcess);
            if (dwProcess != pSearch->dwProcess || !::IsWindowVisible(hWnd) ||
                Driver::ReadClassName(hWnd) != pSearch->pszClass)
                return TRUE;
            if (Driver::ReadText(hWnd).compare(0, pSearch->pStart->size(), *pSearch->pStart) != 0)
                return TRUE;
            pSearch->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The visible control with the id among the sheet's descendants: the host pages share ids, and
// only the chosen kind's page shows.
HWND VisibleItem(HWND hSheet, int nID)
{
    struct Search
    {
        int nID;
        HWND hFound;
    } search = {nID, nullptr};
    ::EnumChildWindows(
        hSheet,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hWnd) == pSearch->nID && ::IsWindowVisible(hWnd))
                pSearch->hFound = hWnd;
            return pSearch->hFound == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

class VkRestore : public ::testing::Test
{
protected:
    VkRestore() : m_scratch("vkrestore") {}

    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
        ForgetProgramSettings();
        m_scratch.File("data\\readme.txt", "The set's first file.\r\n");
        m_scratch.File("data\\empty.txt", "");
        m_scratch.File("data\\docs\\report.bin", PatternBytes(70000, 17));
        m_scratch.File("data\\docs\\deeper\\notes with blanks.txt", "notes");
        m_original = ReadTree(m_scratch.Path("data\\"));
    }
    void TearDown() override
    {
        m_vk.Kill();
        if (FindEngineWindow() != nullptr)
            RunVkStop();
        WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS);
        ForgetEngineData();
        ForgetProgramSettings();
        if (!m_strServerFolder.empty())
            CTestTempFolder::RemoveTree(m_strServerFolder);
    }

    // The destination of the kind, empty; the folder as this program sees it is removed at the end.
    HostInfo MakeDestination(DestinationKind kind)
    {
        const std::string strName = "vkr-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
        HostInfo host;
        switch (kind)
        {
        case LOCAL_FOLDER:
            host.nProtocol = HostInfo::PROTOCOL_LOCAL;
            m_scratch.Folder("store");
            host.strFolder = m_scratch.Path("store\\");
            return host;
        case FTP_PLAIN:
        case FTP_EXPLICIT_TLS:
            host = vsftpd::Host(kind == FTP_PLAIN ? vsftpd::Plain : vsftpd::Explicit);
            host.strFolder = "/" + strName + "/";
            m_strServerFolder = vsftpd::HomeFolder() + "\\" + strName + "\\";
            return host;
        case SFTP_PASSWORD:
            host.nProtocol = HostInfo::PROTOCOL_SFTP;
            host.strHost = "127.0.0.1";
            host.nPort = (int32_t)sshd::Port();
            host.strUser = sshd::User();
            host.strPassword = sshd::Password();
            host.strFolder = sshd::ServerDataFolder() + "/" + strName + "/";
            m_strServerFolder = sshd::LocalPath(host.strFolder);
            return host;
        }
        return host;
    }

    // The engine with a set of "data" on the destination, backed up once; the test's client
    // leaves the channel to vk.
    void StartEngineAndBackUp(const HostInfo& host)
    {
        ASSERT_TRUE(m_engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host = host;
        ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data"), false));
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::SetProperties, props));
        ASSERT_TRUE(IsEndState(WaitForEndOf(client, "Refresh")));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    // The engine stopped and every setting of both programs forgotten, as on a new machine.
    void ForgetEverything()
    {
        m_vk.Kill();
        ASSERT_TRUE(RunVkStop());
        ASSERT_TRUE(WaitFor([] { return FindEngineWindow() == nullptr; }, END_TIMEOUT_MS));
        ForgetEngineData();
        ForgetProgramSettings();
    }

    void StartVk()
    {
        ASSERT_TRUE(m_vk.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder()));
    }
    DWORD Pid() { return ::GetProcessId(m_vk.Process()); }

    HWND WaitForSheet(const std::string& strTitle)
    {
        HWND hSheet = nullptr;
        WaitFor([&] { return (hSheet = FindWindowStartingWith(Pid(), "#32770", strTitle)) != nullptr; }, START_TIMEOUT_MS);
        return hSheet;
    }
    bool WaitForTitle(HWND hSheet, const std::string& strStart, DWORD dwTimeout = Driver::kDefaultTimeout)
    {
        return Driver::WaitFor([&] { return Driver::ReadText(hSheet).compare(0, strStart.size(), strStart) == 0; },
                               dwTimeout);
    }
    void Screenshot(HWND hWnd, const std::string& strName)
    {
        Driver::WaitForPainted(hWnd);
        EXPECT_FALSE(Driver::SaveScreenshot(hWnd, strName).empty()) << strName;
    }

    // On the Where page: the kind chosen and its host page filled as a user types it.
    void ChooseAndFill(HWND hSheet, const HostInfo& host, const std::string& strKindText)
    {
        HWND hKinds = VisibleItem(hSheet, IDC_WHERE_DESTINATION);
        ASSERT_NE(nullptr, hKinds);
        const std::vector<std::string> kinds = Driver::ReadComboItems(hKinds);
        const auto it = std::find(kinds.begin(), kinds.end(), strKindText);
        ASSERT_NE(kinds.end(), it) << ::testing::PrintToString(kinds);
        ASSERT_TRUE(Driver::ChooseComboItem(hKinds, (int)(it - kinds.begin())));
        const int nFolderId = host.nProtocol == HostInfo::PROTOCOL_LOCAL ? IDC_LAN_FOLDER : IDC_HOST_FOLDER;
        HWND hFolder = nullptr;
        ASSERT_TRUE(Driver::WaitFor([&] { return (hFolder = VisibleItem(hSheet, nFolderId)) != nullptr; }));
        if (host.nProtocol != HostInfo::PROTOCOL_LOCAL)
        {
            Driver::Type(VisibleItem(hSheet, IDC_HOST_ADDRESS), host.strHost);
            Driver::Type(VisibleItem(hSheet, IDC_HOST_PORT), std::to_string(host.nPort));
            Driver::Type(VisibleItem(hSheet, IDC_HOST_USER), host.strUser);
            Driver::Type(VisibleItem(hSheet, IDC_HOST_PASSWORD), host.strPassword);
        }
        Driver::Type(hFolder, host.strFolder);
    }

    // From the Where page (filled) through Restore Data into the target, until the Restoring page
    // says the restore ended; the sheet closed with Finish.
    void RestoreInto(HWND hSheet, const std::string& strTarget, const std::string& strShot)
    {
        Screenshot(hSheet, "vk_restore_target_" + strShot);
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
        ASSERT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Data", OPERATION_TIMEOUT_MS)) << Driver::ReadText(hSheet);
        HWND hItems = VisibleItem(hSheet, IDC_RESTORE_ITEMS);
        ASSERT_NE(nullptr, hItems);
        ASSERT_TRUE(Driver::WaitFor([&] { return ::SendMessageA(hItems, LVM_GETITEMCOUNT, 0, 0) == 1; }));
        // The item ticked: state image 2 of the check boxes.
        EXPECT_EQ(2u, ((UINT)::SendMessageA(hItems, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK)) >> 12);
        const std::vector<std::string> items = Driver::ReadListItems(hItems);
        ASSERT_EQ(1u, items.size());
        EXPECT_NE(std::string::npos, items[0].find("data")) << items[0];
        Driver::Type(VisibleItem(hSheet, IDC_RESTORE_TARGET), strTarget);
        Screenshot(hSheet, "vk_restore_data_" + strShot);

        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
        ASSERT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restoring", OPERATION_TIMEOUT_MS)) << Driver::ReadText(hSheet);
        Screenshot(hSheet, "vk_restoring_" + strShot);
        HWND hFinish = ::GetDlgItem(hSheet, kFinishButton);
        ASSERT_TRUE(Driver::WaitFor(
            [&] { return hFinish && Driver::IsVisible(hFinish) && Driver::IsEnabled(hFinish); }, OPERATION_TIMEOUT_MS));
        EXPECT_EQ("Finished", Driver::ReadText(VisibleItem(hSheet, IDC_RESTORING_STATE)));
        Screenshot(hSheet, "vk_restoring_finished_" + strShot);
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_FINISH));
        EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hSheet); }));
    }

    CTestTempFolder m_scratch;
    FileTree m_original;
    std::string m_strServerFolder;
    CEngine m_engine;
    ChannelTest::CChildProcess m_vk;
};

class VkRestoreAfterLoss : public VkRestore, public ::testing::WithParamInterface<LossCase>
{
};

}   // namespace

// The set's own destination is on the Where page already: the user only goes on.
TEST_P(VkRestoreAfterLoss, TheDeletedFolderComesBackByteForByte)
{
    const HostInfo host = MakeDestination(GetParam().kind);
    StartEngineAndBackUp(host);
    if (HasFatalFailure())
        return;
    StartVk();
    HWND hFrame = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (hFrame = FindWindowOf(Pid(), nullptr, "Vaultkeep")) != nullptr; }, START_TIMEOUT_MS));
    Driver::WaitForPainted(hFrame);

    CTestTempFolder::RemoveTree(m_scratch.Path("data\\"));
    ASSERT_FALSE(CTestTempFolder::Exists(m_scratch.Path("data")));
    // File > "Restore From Backup...": the menu's handles are the other process's own.
    ::PostMessageA(hFrame, WM_COMMAND, ID_FILE_RESTORE, 0);
    HWND hSheet = WaitForSheet("Vaultkeep - Restore Target");
    ASSERT_NE(nullptr, hSheet);
    const int nFolderId = host.nProtocol == HostInfo::PROTOCOL_LOCAL ? IDC_LAN_FOLDER : IDC_HOST_FOLDER;
    ASSERT_TRUE(Driver::WaitFor([&] { return VisibleItem(hSheet, nFolderId) != nullptr; }));
    EXPECT_EQ(host.strFolder, Driver::ReadText(VisibleItem(hSheet, nFolderId)));

    RestoreInto(hSheet, m_scratch.Path(""), GetParam().pszName);
    ExpectSameTree(m_original, ReadTree(m_scratch.Path("data\\")));
}

INSTANTIATE_TEST_SUITE_P(Destinations, VkRestoreAfterLoss,
                         ::testing::Values(LossCase{"Local", LOCAL_FOLDER}, LossCase{"Ftp", FTP_PLAIN},
                                           LossCase{"Ftps", FTP_EXPLICIT_TLS}, LossCase{"Sftp", SFTP_PASSWORD}),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.pszName); });

// A new machine: no set, no settings, no log. vk starts the engine and opens the new-set wizard;
// its restore branch finds the set's configuration on the server alone.
TEST_F(VkRestore, AFreshMachineRestoresFromTheDestinationAlone)
{
    const HostInfo host = MakeDestination(FTP_PLAIN);
    StartEngineAndBackUp(host);
    if (HasFatalFailure())
        return;
    ForgetEverything();
    CTestTempFolder::RemoveTree(m_scratch.Path("data\\"));

    StartVk();
    HWND hSheet = WaitForSheet("Vaultkeep - ");
    ASSERT_NE(nullptr, hSheet);
    HWND hRestore = nullptr;
    ASSERT_TRUE(Driver::WaitFor([&] { return (hRestore = VisibleItem(hSheet, IDC_WELCOME_RESTORE)) != nullptr; }));
    Driver::Click(hRestore);
    HWND hBackup = VisibleItem(hSheet, IDC_WELCOME_BACKUP);
    EXPECT_TRUE(Driver::WaitFor([&] { return Driver::ReadCheck(hBackup) == BST_UNCHECKED; }));
    Screenshot(hSheet, "vk_fresh_welcome_restore");
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
    ASSERT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Target")) << Driver::ReadText(hSheet);
    ChooseAndFill(hSheet, host, "Restore from remote FTP (SSL/TLS) server");
    if (HasFatalFailure())
        return;
    RestoreInto(hSheet, m_scratch.Path(""), "FreshMachine");
    ExpectSameTree(m_original, ReadTree(m_scratch.Path("data\\")));
}
