// Restore after loss through the real "vk.exe" and the real "vke.exe": a set backed up into a
// local folder, onto vsftpd or onto sshd; the user's folder deleted; File > "Restore From
// Backup..." brings it back byte for byte into its place. An encrypted set asks its password; a
// wrong one restores nothing. Then a fresh machine's case: no settings at all, the new-set
// wizard's restore branch finds the set on the server alone, and the next backup leaves the set
// there whole. The wizard lives in vk's process and is driven and read from this one.
#include <winsock2.h>

#include "NewSetWizardDriver.h"
#include "PictureColours.h"
#include "ProcessWindows.h"
#include "VkFrameWait.h"
#include "VkStatusPoller.h"
#include "VkeOperations.h"
#include "gui/app/MainFrameIds.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/PasswordDlgIds.h"
#include "gui/wizard/RestoreDataPageIds.h"
#include "gui/wizard/RestoringPageIds.h"
#include "gui/wizard/WelcomePageIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "model/StoredPassword.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"

#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{
typedef CWindowDriver Driver;
const char kSettingsKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings";
const char kBalloonKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Info";
const int kBackButton = 0x3023;
const int kFinishButton = 0x3025;
const char kPassword[] = "Vk restore pass 7";
const COLORREF kFailedBar = PictureColours::kRed;

enum DestinationKind
{
    LOCAL_FOLDER,
    FTP_PLAIN,
    FTP_EXPLICIT_TLS,
    SFTP_PASSWORD,
    SFTP_KEY,
};

struct LossCase
{
    const char* pszName;
    DestinationKind kind;
};

void PrintTo(const LossCase& lossCase, std::ostream* pOut)
{
    *pOut << lossCase.pszName;
}

void ForgetProgramSettings()
{
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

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

// A visible dialog of the process, other than the sheet, one of whose texts starts with the text.
HWND FindDialogHolding(DWORD dwProcess, HWND hSheet, const std::string& strStart)
{
    struct Search
    {
        DWORD dwProcess;
        HWND hSheet;
        const std::string* pStart;
        HWND hFound;
    } search = {dwProcess, hSheet, &strStart, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            DWORD dwProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcess);
            if (hWnd == pSearch->hSheet || dwProcess != pSearch->dwProcess || !::IsWindowVisible(hWnd) ||
                Driver::ReadClassName(hWnd) != "#32770")
                return TRUE;
            for (const std::string& strText : Driver::ReadChildTexts(hWnd))
                if (strText.compare(0, pSearch->pStart->size(), *pSearch->pStart) == 0)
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
        const std::string strName =
            "vkr-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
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
        case SFTP_KEY:
            host.nProtocol = HostInfo::PROTOCOL_SFTP;
            host.strHost = "127.0.0.1";
            host.nPort = (int32_t)sshd::Port();
            host.strUser = sshd::User();
            if (kind == SFTP_PASSWORD)
                host.strPassword = sshd::Password();
            else
            {
                host.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
                host.strPrivateKeyFile = sshd::KeyFile("id_ed25519");
                host.strPublicKeyFile = host.strPrivateKeyFile + ".pub";
            }
            host.strFolder = sshd::ServerDataFolder() + "/" + strName + "/";
            m_strServerFolder = sshd::LocalPath(host.strFolder);
            return host;
        }
        return host;
    }

    // The engine with a set of "data" on the destination, backed up once; the test's client
    // leaves the channel to vk. An encrypted set's password is stored where vk keeps it.
    void StartEngineAndBackUp(const HostInfo& host, bool bEncrypted = false)
    {
        ASSERT_TRUE(m_engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        CStaticProperties props;
        props.host = host;
        props.config.nOptions = bEncrypted ? BACKUP_ENCRYPT : 0;
        ASSERT_TRUE(WriteStoredPassword(bEncrypted ? kPassword : ""));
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

    void StartVk() { ASSERT_TRUE(m_vk.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder())); }
    DWORD Pid() { return ::GetProcessId(m_vk.Process()); }

    HWND WaitForSheet(const std::string& strTitle)
    {
        HWND hSheet = nullptr;
        WaitFor([&] { return (hSheet = FindWindowStartingWith(Pid(), "#32770", strTitle)) != nullptr; },
                START_TIMEOUT_MS);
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

    // On the Where page: another kind's row of the text chosen, once its host page shows in place
    // of the one before (the FTP and SFTP pages share their controls' ids).
    HWND ChooseKind(HWND hSheet, const std::string& strKindText, int nFolderId)
    {
        HWND hBefore = FindVisibleChildById(hSheet, IDC_LAN_FOLDER);
        if (hBefore == nullptr)
            hBefore = FindVisibleChildById(hSheet, IDC_HOST_FOLDER);
        const HWND hPageBefore = hBefore ? ::GetParent(hBefore) : nullptr;
        HWND hKinds = FindVisibleChildById(hSheet, IDC_WHERE_DESTINATION);
        const std::vector<std::string> kinds = Driver::ReadComboItems(hKinds);
        const auto it = std::find(kinds.begin(), kinds.end(), strKindText);
        EXPECT_NE(kinds.end(), it) << ::testing::PrintToString(kinds);
        if (it == kinds.end() || !Driver::ChooseComboItem(hKinds, (int)(it - kinds.begin())))
            return nullptr;
        HWND hFolder = nullptr;
        Driver::WaitFor([&] {
            hFolder = FindVisibleChildById(hSheet, nFolderId);
            return hFolder != nullptr && ::GetParent(hFolder) != hPageBefore;
        });
        return hFolder;
    }

    // On the Where page: the kind chosen and its host page filled as a user types it, the folder
    // left as the user goes on.
    void ChooseAndFill(HWND hSheet, const HostInfo& host, const std::string& strKindText)
    {
        HWND hKinds = FindVisibleChildById(hSheet, IDC_WHERE_DESTINATION);
        ASSERT_NE(nullptr, hKinds);
        const std::vector<std::string> kinds = Driver::ReadComboItems(hKinds);
        const auto it = std::find(kinds.begin(), kinds.end(), strKindText);
        ASSERT_NE(kinds.end(), it) << ::testing::PrintToString(kinds);
        ASSERT_TRUE(Driver::ChooseComboItem(hKinds, (int)(it - kinds.begin())));
        const int nFolderId = host.nProtocol == HostInfo::PROTOCOL_LOCAL ? IDC_LAN_FOLDER : IDC_HOST_FOLDER;
        HWND hFolder = nullptr;
        ASSERT_TRUE(Driver::WaitFor([&] { return (hFolder = FindVisibleChildById(hSheet, nFolderId)) != nullptr; }));
        if (host.nProtocol != HostInfo::PROTOCOL_LOCAL)
        {
            Driver::Type(FindVisibleChildById(hSheet, IDC_HOST_ADDRESS), host.strHost);
            Driver::Type(FindVisibleChildById(hSheet, IDC_HOST_PORT), std::to_string(host.nPort));
            Driver::Type(FindVisibleChildById(hSheet, IDC_HOST_USER), host.strUser);
            Driver::Type(FindVisibleChildById(hSheet, IDC_HOST_PASSWORD), host.strPassword);
        }
        ASSERT_TRUE(BoxTyping::TypeAndLeave(hFolder, host.strFolder));
    }

    // The dialog that vk shows over the sheet (a message box, the password question): its texts,
    // with its screenshot, once the button closed it.
    std::vector<std::string> AnswerDialog(HWND hSheet, int nButton, const std::string& strShot,
                                          const std::function<void(HWND)>& fill = nullptr)
    {
        const HWND hDialog = NewSetWizard::WaitForDialogOf(Pid(), {hSheet});
        if (hDialog == nullptr)
            return {};
        const std::vector<std::string> texts = Driver::ReadChildTexts(hDialog);
        if (fill)
            fill(hDialog);
        Screenshot(hDialog, strShot);
        // A question where a message was due (or the other way round) is still closed.
        Driver::Click(::GetDlgItem(hDialog, ::GetDlgItem(hDialog, nButton) ? nButton : IDNO));
        EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hDialog); })) << strShot;
        return texts;
    }
    static bool HasText(const std::vector<std::string>& texts, const std::string& strText)
    {
        return std::find(texts.begin(), texts.end(), strText) != texts.end();
    }

    // From the Where page (filled) to Restore Data, which lists the set's one item ticked.
    void OpenRestoreData(HWND hSheet, const std::string& strShot)
    {
        Screenshot(hSheet, "vk_restore_target_" + strShot);
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
        ASSERT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Data", OPERATION_TIMEOUT_MS)) << Driver::ReadText(hSheet);
        HWND hItems = FindVisibleChildById(hSheet, IDC_RESTORE_ITEMS);
        ASSERT_NE(nullptr, hItems);
        ASSERT_TRUE(Driver::WaitFor([&] { return ::SendMessageA(hItems, LVM_GETITEMCOUNT, 0, 0) == 1; }));
        // The item ticked: state image 2 of the check boxes.
        EXPECT_EQ(2u, ((UINT)::SendMessageA(hItems, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK)) >> 12);
        const std::vector<std::string> items = Driver::ReadListItems(hItems);
        ASSERT_EQ(1u, items.size());
        EXPECT_NE(std::string::npos, items[0].find("data")) << items[0];
    }

    // On Restore Data: the target typed and Next pressed; the questions that follow are the caller's.
    void RestoreDataNext(HWND hSheet, const std::string& strTarget, const std::string& strShot)
    {
        Driver::Type(FindVisibleChildById(hSheet, IDC_RESTORE_TARGET), strTarget);
        Screenshot(hSheet, "vk_restore_data_" + strShot);
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
    }

    // What the Restoring page shows when the restore has ended.
    struct RestoreEnd
    {
        std::string strState;
        std::string strStatus;
        std::string strStatusCut;   // how the status text misses its box; empty when it shows whole
        std::string strLog;
        int nBarPosition;
        int nFailedBarPixels;   // the bar's pixels in the colour of a failed end
    };

    // The log's end of a restore: its last line, then the closing separator.
    static bool ShowsRestoreEnd(const std::string& strLog)
    {
        const size_t nEnd = strLog.rfind("Restore finished");
        return nEnd != std::string::npos && strLog.find("=====", nEnd) != std::string::npos;
    }

    // The Restoring page until its log shows the restore's end and the page has taken the
    // engine's state after those lines (it reads the state after every lines the log brings, and
    // offers Finish last: the log's text shows a moment before the rest of that step, so the two
    // are waited for together); what the page shows then; the sheet closed with Finish.
    RestoreEnd FinishRestore(HWND hSheet, const std::string& strShot)
    {
        EXPECT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restoring", OPERATION_TIMEOUT_MS)) << Driver::ReadText(hSheet);
        Screenshot(hSheet, "vk_restoring_" + strShot);
        // The sheet takes the page's title before it shows the page: the log is looked for until
        // it is there.
        HWND hLog = nullptr;
        const HWND hFinish = ::GetDlgItem(hSheet, kFinishButton);
        const HWND hStop = ::GetDlgItem(hSheet, IDCANCEL);
        EXPECT_TRUE(Driver::WaitFor(
            [&] {
            hLog = FindVisibleChildById(hSheet, IDC_RESTORING_LOG);
            return hLog != nullptr && ShowsRestoreEnd(Driver::ReadText(hLog)) && hFinish != nullptr &&
                   Driver::IsVisible(hFinish) && Driver::IsEnabled(hFinish) && !Driver::IsEnabled(hStop);
            },
            OPERATION_TIMEOUT_MS))
            << (hLog != nullptr ? Driver::ReadText(hLog) : "the page's log is not shown") << "\nFinish "
            << (Driver::IsEnabled(hFinish) ? "offered" : "not offered") << ", Stop "
            << (Driver::IsEnabled(hStop) ? "offered" : "not offered");
        // The lines came while the page showed them: its log shows no paint of lines that were
        // there before, in the bands where its scroll bars came.
        if (hLog != nullptr)
        {
            EXPECT_EQ("", PictureColours::FindStalePaint(hLog, "vk_restoring_log_" + strShot + "_stale"));
        }
        // The state and the engine's status text name files: an '&' in a name shows as it is, not
        // as the underline of the letter after it.
        for (const int nText : {IDC_RESTORING_STATE, IDC_RESTORING_DESCRIPTION})
            EXPECT_NE(0, ::GetWindowLongA(FindVisibleChildById(hSheet, nText), GWL_STYLE) & SS_NOPREFIX) << nText;
        const HWND hBar = FindVisibleChildById(hSheet, IDC_RESTORING_PROGRESS);
        const HWND hStatus = FindVisibleChildById(hSheet, IDC_RESTORING_DESCRIPTION);
        const RestoreEnd ended = {Driver::ReadText(FindVisibleChildById(hSheet, IDC_RESTORING_STATE)),
                                  Driver::ReadText(hStatus),
                                  FindCutText(hStatus),
                                  Driver::ReadText(hLog),
                                  (int)::SendMessageA(hBar, PBM_GETPOS, 0, 0),
                                  (Driver::WaitForPainted(hSheet), PictureColours::CountShown(hBar, kFailedBar))};
        EXPECT_EQ(100, ended.nBarPosition) << ended.strState;
        EXPECT_NE(std::string::npos, ended.strStatus.find("Restore finished")) << ended.strStatus;
        EXPECT_EQ("", ended.strStatusCut);
        // The page shows its own run: the download of the set's configuration, which the restore's
        // lines follow in the engine's log, stays out.
        EXPECT_EQ(std::string::npos, ended.strLog.find("Downloading backup configuration")) << ended.strLog;
        Screenshot(hSheet, "vk_restoring_finished_" + strShot);
        EXPECT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_FINISH));
        EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hSheet); }));
        return ended;
    }

    // How a page's wrapping text misses its box, measured in the pages' font: "" when it shows whole.
    static std::string FindCutText(HWND hText)
    {
        const std::string strText = Driver::ReadText(hText);
        RECT rcBox = {};
        ::GetClientRect(hText, &rcBox);
        HDC hDC = ::CreateCompatibleDC(nullptr);
        HFONT hFont = ::CreateFontA(-::MulDiv(8, ::GetDeviceCaps(hDC, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        RECT rcNeeded = {0, 0, rcBox.right, 0};
        ::DrawTextA(hDC, strText.c_str(), -1, &rcNeeded, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        ::SelectObject(hDC, hOld);
        ::DeleteObject(hFont);
        ::DeleteDC(hDC);
        if (rcNeeded.right <= rcBox.right && rcNeeded.bottom <= rcBox.bottom)
            return std::string();
        return "\"" + strText + "\" needs " + std::to_string(rcNeeded.right) + "x" + std::to_string(rcNeeded.bottom) +
               " px, has " + std::to_string(rcBox.right) + "x" + std::to_string(rcBox.bottom);
    }

    // From the Where page (filled) through Restore Data into an existing target, until the
    // Restoring page says the restore finished; the sheet closed with Finish.
    void RestoreInto(HWND hSheet, const std::string& strTarget, const std::string& strShot)
    {
        OpenRestoreData(hSheet, strShot);
        if (HasFatalFailure())
            return;
        RestoreDataNext(hSheet, strTarget, strShot);
        if (HasFatalFailure())
            return;
        const RestoreEnd ended = FinishRestore(hSheet, strShot);
        EXPECT_EQ("Finished", ended.strState);
        EXPECT_EQ(0, ended.nFailedBarPixels);
    }

    // File > "Restore From Backup...": the menu's handles are the other process's own.
    HWND OpenRestoreWizard(HWND hFrame, const HostInfo& host)
    {
        ::PostMessageA(hFrame, WM_COMMAND, ID_FILE_RESTORE, 0);
        HWND hSheet = WaitForSheet("Vaultkeep - Restore Target");
        if (hSheet == nullptr)
            return nullptr;
        const int nFolderId = host.nProtocol == HostInfo::PROTOCOL_LOCAL ? IDC_LAN_FOLDER : IDC_HOST_FOLDER;
        EXPECT_TRUE(Driver::WaitFor([&] { return FindVisibleChildById(hSheet, nFolderId) != nullptr; }));
        EXPECT_EQ(host.strFolder, Driver::ReadText(FindVisibleChildById(hSheet, nFolderId)));
        return hSheet;
    }

    // The set backed up, vk started with its frame painted, and the user's folder lost: the frame,
    // or null after a failure.
    HWND BackUpStartVkAndLoseData(const HostInfo& host, bool bEncrypted = false)
    {
        StartEngineAndBackUp(host, bEncrypted);
        if (HasFatalFailure())
            return nullptr;
        StartVk();
        const HWND hFrame = WaitForFrame();
        CTestTempFolder::RemoveTree(m_scratch.Path("data\\"));
        EXPECT_FALSE(CTestTempFolder::Exists(m_scratch.Path("data")));
        return hFrame;
    }

    HWND WaitForFrame() { return WaitForVkFrame(Pid()); }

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
    const HWND hFrame = BackUpStartVkAndLoseData(host);
    ASSERT_NE(nullptr, hFrame);
    HWND hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    RestoreInto(hSheet, m_scratch.Path(""), GetParam().pszName);
    ExpectSameTree(m_original, ReadTree(m_scratch.Path("data\\")));
}

INSTANTIATE_TEST_SUITE_P(Destinations, VkRestoreAfterLoss,
                         ::testing::Values(LossCase{"Local", LOCAL_FOLDER}, LossCase{"Ftp", FTP_PLAIN},
                                           LossCase{"Ftps", FTP_EXPLICIT_TLS}, LossCase{"Sftp", SFTP_PASSWORD}),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.pszName); });

// An encrypted set on sshd, reached with a key, restored into a folder that does not exist yet:
// "No" to creating it stays on the page; a wrong password ends in an error with nothing written;
// the next restore with the right one brings the folder back.
TEST_F(VkRestore, AnEncryptedSetRestoresWithItsPasswordOnlyAndAWrongOneWritesNothing)
{
    const HostInfo host = MakeDestination(SFTP_KEY);
    const HWND hFrame = BackUpStartVkAndLoseData(host, true);
    ASSERT_NE(nullptr, hFrame);
    const std::string strTarget = m_scratch.Path("restored\\twice");

    HWND hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    OpenRestoreData(hSheet, "EncryptedWrong");
    ASSERT_FALSE(HasFatalFailure());
    RestoreDataNext(hSheet, strTarget, "EncryptedWrong");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> refused = AnswerDialog(hSheet, IDNO, "vk_restore_create_no");
    EXPECT_TRUE(HasText(refused, "Folder doesn't exist.\nCreate?")) << ::testing::PrintToString(refused);
    EXPECT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Data"));
    EXPECT_FALSE(CTestTempFolder::Exists(m_scratch.Path("restored")));

    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
    const std::vector<std::string> created = AnswerDialog(hSheet, IDYES, "vk_restore_create_yes");
    EXPECT_TRUE(HasText(created, "Folder doesn't exist.\nCreate?")) << ::testing::PrintToString(created);
    const std::vector<std::string> asked = AnswerDialog(hSheet, IDOK, "vk_restore_password_wrong", [](HWND hDialog) {
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD_REQUIRED), "not the password");
    });
    EXPECT_FALSE(asked.empty()) << "no password question";
    // The file format cannot tell a wrong password from a damaged copy: the log names each file.
    const RestoreEnd failed = FinishRestore(hSheet, "EncryptedWrong");
    EXPECT_EQ("Error", failed.strState);
    // The reason lies above a line for each file that was not restored: the page says it at the
    // end, whole, where it is seen without scrolling the log.
    EXPECT_EQ(0u, failed.strStatus.find(
                      "Restore finished with errors.\r\nThe password does not fit this file, or the file is damaged."))
        << failed.strStatus;
    EXPECT_EQ("", failed.strStatusCut);
    EXPECT_GT(failed.nFailedBarPixels, 500) << "the bar of a failed restore looks like a success";
    EXPECT_NE(std::string::npos, failed.strLog.find("Failed to decrypt file")) << failed.strLog;
    EXPECT_NE(std::string::npos, failed.strLog.find("The password does not fit this file")) << failed.strLog;
    EXPECT_EQ(std::string::npos, failed.strLog.find("80070057")) << failed.strLog;
    EXPECT_NE(std::string::npos, failed.strLog.find("4 files were not restored")) << failed.strLog;
    EXPECT_TRUE(CTestTempFolder::Exists(strTarget));
    EXPECT_TRUE(ReadTree(strTarget + "\\").empty()) << ::testing::PrintToString(TreeNames(ReadTree(strTarget + "\\")));

    hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    OpenRestoreData(hSheet, "EncryptedRight");
    ASSERT_FALSE(HasFatalFailure());
    // The configuration was downloaded, and nothing restored yet: vk's status (the status pad's
    // text) says what ended, not that a restore finished.
    const HWND hPoller = FindStatusPoller(Pid());
    ASSERT_NE(nullptr, hPoller);
    EXPECT_TRUE(Driver::WaitForText([&] { return ReadPolledStatus(hPoller); },
                                    "Download of the backup configuration finished with no errors.",
                                    OPERATION_TIMEOUT_MS));
    RestoreDataNext(hSheet, strTarget, "EncryptedRight");
    ASSERT_FALSE(HasFatalFailure());
    AnswerDialog(hSheet, IDOK, "vk_restore_password_right",
                 [](HWND hDialog) { Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD_REQUIRED), kPassword); });
    EXPECT_EQ("Finished", FinishRestore(hSheet, "EncryptedRight").strState);
    ExpectSameTree(m_original, ReadTree(strTarget + "\\data\\"));
}

// A new machine: no set, no settings, no log. vk starts the engine and opens the new-set wizard;
// its restore branch finds the set's configuration on the server alone. The next backup of the set
// the wizard leaves at that place keeps the restored set there whole: a later restore still finds
// it and brings it back.
TEST_F(VkRestore, AFreshMachineRestoresFromTheDestinationAlone)
{
    const HostInfo host = MakeDestination(FTP_PLAIN);
    StartEngineAndBackUp(host);
    if (HasFatalFailure())
        return;
    ForgetEverything();
    CTestTempFolder::RemoveTree(m_scratch.Path("data\\"));
    // A fresh machine never hid the balloon that points at Backup.
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kBalloonKey);

    StartVk();
    HWND hSheet = WaitForSheet("Vaultkeep - ");
    ASSERT_NE(nullptr, hSheet);
    HWND hRestore = nullptr;
    ASSERT_TRUE(Driver::WaitFor([&] { return (hRestore = FindVisibleChildById(hSheet, IDC_WELCOME_RESTORE)) != nullptr; }));
    Driver::Click(hRestore);
    HWND hBackup = FindVisibleChildById(hSheet, IDC_WELCOME_BACKUP);
    EXPECT_TRUE(Driver::WaitFor([&] { return Driver::ReadCheck(hBackup) == BST_UNCHECKED; }));
    Screenshot(hSheet, "vk_fresh_welcome_restore");
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
    ASSERT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Target")) << Driver::ReadText(hSheet);
    ChooseAndFill(hSheet, host, "Restore from remote FTP (SSL/TLS) server");
    if (HasFatalFailure())
        return;
    RestoreInto(hSheet, m_scratch.Path(""), "FreshMachine");
    ExpectSameTree(m_original, ReadTree(m_scratch.Path("data\\")));

    // The wizard leaves a set at the place it restored from; its first backup keeps what is there.
    const HWND hFrame = WaitForFrame();
    ASSERT_NE(nullptr, hFrame);
    // The set holds no items yet: the summary pad says so and what to do, and no balloon invites a
    // backup of it (vk asks for the balloon as it makes its frame, which then takes "Hide").
    Screenshot(hFrame, "vk_fresh_machine_set_without_items");
    const HWND hBalloon = FindTopWindowOf(
        Pid(), [](HWND hWnd) { return Driver::FindChild(hWnd, "Button", "Do not show this again") != nullptr; });
    EXPECT_TRUE(hBalloon == nullptr ||
                (Driver::FindChild(hBalloon, "Button", "Hide") == nullptr && !::IsWindowVisible(hBalloon)))
        << "a balloon invites a backup of a set without items";
    const FileTree stored = ReadTree(m_strServerFolder);
    const HWND hToolBar = Driver::FindChild(hFrame, TOOLBARCLASSNAMEA, nullptr);
    const HWND hLog = Driver::FindChild(hFrame, "RICHEDIT", nullptr);
    ASSERT_TRUE(hToolBar != nullptr && hLog != nullptr);
    ASSERT_TRUE(
        WaitFor([&] { return (Driver::ReadToolbarButtonState(hToolBar, ID_FILE_BACKUP) & TBSTATE_ENABLED) != 0; },
                START_TIMEOUT_MS));
    ASSERT_TRUE(Driver::ClickToolbarButton(hToolBar, ID_FILE_BACKUP));
    ASSERT_TRUE(WaitFor([&] { return Driver::ReadText(hLog).find("Backup Finished.") != std::string::npos; },
                        OPERATION_TIMEOUT_MS))
        << Driver::ReadText(hLog);
    Screenshot(hFrame, "vk_fresh_machine_next_backup");
    // The backup refused for the empty set tells one story: the log, the status bar and the pad
    // (which shows the engine's status) say that it failed and why, and nothing ran to count as the
    // last run.
    const HWND hStatusBar = Driver::FindChild(hFrame, STATUSCLASSNAMEA, nullptr);
    ASSERT_NE(nullptr, hStatusBar);
    EXPECT_TRUE(WaitFor([&] { return Driver::ReadStatusPane(hStatusBar, 1) == "State: Error"; }, START_TIMEOUT_MS))
        << Driver::ReadStatusPane(hStatusBar, 1);
    EXPECT_EQ("Last Run: ", Driver::ReadStatusPane(hStatusBar, 2));
    const std::string strRefusedLog = Driver::ReadText(hLog);
    EXPECT_NE(std::string::npos, strRefusedLog.find("The backup set holds no items to back up.")) << strRefusedLog;
    EXPECT_NE(std::string::npos, strRefusedLog.find("Backup failed.")) << strRefusedLog;
    {
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        EXPECT_EQ("Backup failed. The backup set holds no items to back up.", client.Status().strStatus);
    }
    Screenshot(hFrame, "vk_fresh_machine_backup_of_empty_set_refused");
    const FileTree after = ReadTree(m_strServerFolder);
    for (const auto& file : stored)
        EXPECT_TRUE(after.count(file.first) == 1 && after.at(file.first) == file.second) << file.first << " changed";

    // The place still holds the whole set: a new restore lists it and brings it back.
    hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    OpenRestoreData(hSheet, "AfterNextBackup");
    ASSERT_FALSE(HasFatalFailure());
    RestoreDataNext(hSheet, m_scratch.Path("again"), "AfterNextBackup");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> created = AnswerDialog(hSheet, IDYES, "vk_restore_create_after_next_backup");
    EXPECT_TRUE(HasText(created, "Folder doesn't exist.\nCreate?")) << ::testing::PrintToString(created);
    EXPECT_EQ("Finished", FinishRestore(hSheet, "AfterNextBackup").strState);
    ExpectSameTree(m_original, ReadTree(m_scratch.Path("again\\data\\")));
}

// Targets that are no folder to restore into keep the user on Restore Data with the reason, and
// nothing is made anywhere: a relative folder (which would be taken from a working folder that
// the user never chose), a file, and a folder that cannot be made below a file.
TEST_F(VkRestore, TargetsThatAreNoFolderKeepTheUserOnRestoreData)
{
    m_scratch.File("a file.txt", "not a folder");
    const HostInfo host = MakeDestination(LOCAL_FOLDER);
    const HWND hFrame = BackUpStartVkAndLoseData(host);
    ASSERT_NE(nullptr, hFrame);
    HWND hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    OpenRestoreData(hSheet, "NoFolder");
    ASSERT_FALSE(HasFatalFailure());

    const std::string strFullPath = "Please specify the full path of the folder to restore into: a drive path such as "
                                    "\"D:\\Restored\" or a network path such as \"\\\\server\\share\\Restored\".";
    struct Case
    {
        const char* pszName;
        std::string strTarget;
        std::vector<std::string> questions;   // answered with Yes, in order
        std::string strRefusal;               // the message answered with OK
    };
    char szWorking[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, szWorking);
    const std::vector<std::string> workingFolders = {ChannelTest::BinFolder(), std::string(szWorking) + "\\"};
    const Case cases[] = {
        {"Relative", "restored", {}, strFullPath},
        {"RelativeDeeper", "restored\\deeper", {}, strFullPath},
        {"RootRelative", "\\restored", {}, strFullPath},
        {"File", m_scratch.Path("a file.txt"), {}, "Path is incorrect."},
        {"BelowAFile",
         m_scratch.Path("a file.txt\\sub"),
         {"Folder doesn't exist.\nCreate?"},
         "Failed to create folder.\nReason: "},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pszName);
        RestoreDataNext(hSheet, test.strTarget, std::string("NoFolder") + test.pszName);
        ASSERT_FALSE(HasFatalFailure());
        for (const std::string& strQuestion : test.questions)
        {
            const std::vector<std::string> asked =
                AnswerDialog(hSheet, IDYES, std::string("vk_restore_data_question_") + test.pszName);
            EXPECT_TRUE(HasText(asked, strQuestion)) << ::testing::PrintToString(asked);
        }
        const std::vector<std::string> refused =
            AnswerDialog(hSheet, IDOK, std::string("vk_restore_data_refused_") + test.pszName);
        EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [&](const std::string& strText) {
            return strText.rfind(test.strRefusal, 0) == 0;
        })) << ::testing::PrintToString(refused);
        EXPECT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Data"));
        for (const std::string& strFolder : workingFolders)
            EXPECT_FALSE(CTestTempFolder::Exists(strFolder + "restored")) << strFolder;
    }
    EXPECT_FALSE(CTestTempFolder::Exists(m_scratch.Path("data")));
    EXPECT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
    EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hSheet); }));
}

// The restore wizard opens on its Where page, which has nothing before it: Back is not offered.
TEST_F(VkRestore, TheFirstPageOffersNoBack)
{
    const HostInfo host = MakeDestination(LOCAL_FOLDER);
    const HWND hFrame = BackUpStartVkAndLoseData(host);
    ASSERT_NE(nullptr, hFrame);
    HWND hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    // Painted: the buttons the page asked for (posted when it became active) are set.
    Driver::WaitForPainted(hSheet);
    const HWND hBack = ::GetDlgItem(hSheet, kBackButton);
    EXPECT_TRUE(hBack == nullptr || !Driver::IsVisible(hBack) || !Driver::IsEnabled(hBack)) << "Back is offered";
    Screenshot(hSheet, "vk_restore_target_first_page");
    EXPECT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
    EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hSheet); }));
}

// A kind looked at and left again keeps the folder the user typed for it; a kind never typed
// into starts with none.
TEST_F(VkRestore, AKindChosenAgainKeepsTheFolderTypedForIt)
{
    const HostInfo host = MakeDestination(LOCAL_FOLDER);
    const HWND hFrame = BackUpStartVkAndLoseData(host);
    ASSERT_NE(nullptr, hFrame);
    HWND hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    const std::string strLanTyped = m_scratch.Path("typed here\\");
    const std::string strSftpTyped = "/typed/there/";
    const struct
    {
        const char* pszRow;
        int nFolderId;
        std::string strShown;   // the folder the row's page shows
        std::string strTyped;   // typed afterwards; empty: nothing typed
    } steps[] = {
        {"Restore from Local or Network Disk", IDC_LAN_FOLDER, host.strFolder, strLanTyped},
        {"Restore from remote SFTP server", IDC_HOST_FOLDER, "", strSftpTyped},
        {"Restore from Local or Network Disk", IDC_LAN_FOLDER, strLanTyped, ""},
        {"Restore from remote FTP (SSL/TLS) server", IDC_HOST_FOLDER, "", ""},
        {"Restore from remote SFTP server", IDC_HOST_FOLDER, strSftpTyped, ""},
        {"Restore from Local or Network Disk", IDC_LAN_FOLDER, strLanTyped, ""},
    };
    for (size_t nStep = 0; nStep < sizeof(steps) / sizeof(steps[0]); ++nStep)
    {
        const auto& step = steps[nStep];
        SCOPED_TRACE(std::to_string(nStep) + ": " + step.pszRow);
        const HWND hFolder =
            nStep == 0 ? FindVisibleChildById(hSheet, step.nFolderId) : ChooseKind(hSheet, step.pszRow, step.nFolderId);
        ASSERT_NE(nullptr, hFolder);
        EXPECT_EQ(step.strShown, Driver::ReadText(hFolder));
        if (!step.strTyped.empty())
            Driver::Type(hFolder, step.strTyped);
    }
    Screenshot(hSheet, "vk_restore_target_folder_kept");
    EXPECT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
    EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hSheet); }));
}

// A place that cannot be reached: the message says why, and the user stays on the Where page to
// correct it; the corrected place then restores.
TEST_F(VkRestore, AnUnreachablePlaceSaysWhyAndKeepsTheUserOnTheWherePage)
{
    const HostInfo host = MakeDestination(LOCAL_FOLDER);
    const HWND hFrame = BackUpStartVkAndLoseData(host);
    ASSERT_NE(nullptr, hFrame);
    HWND hSheet = OpenRestoreWizard(hFrame, host);
    ASSERT_NE(nullptr, hSheet);
    const HWND hFolder = FindVisibleChildById(hSheet, IDC_LAN_FOLDER);
    ASSERT_TRUE(BoxTyping::TypeAndLeave(hFolder, m_scratch.Path("no such folder\\")));
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));

    const std::string strFailed = "Failed to download backup configuration from remote host";
    HWND hBox = nullptr;
    ASSERT_TRUE(Driver::WaitFor([&] { return (hBox = FindDialogHolding(Pid(), hSheet, strFailed)) != nullptr; },
                                OPERATION_TIMEOUT_MS));
    const std::vector<std::string> texts = Driver::ReadChildTexts(hBox);
    Screenshot(hBox, "vk_restore_target_unreachable");
    std::string strMessage;
    for (const std::string& strText : texts)
        if (strText.compare(0, strFailed.size(), strFailed) == 0)
            strMessage = strText;
    // The reason the engine logged: the system's words for a path not found, and their code.
    const size_t nReason = strMessage.find("\nReason: ");
    ASSERT_NE(std::string::npos, nReason) << strMessage;
    const std::string strReason = strMessage.substr(nReason + 9);
    EXPECT_NE(std::string::npos, strReason.find("not found")) << strMessage;
    EXPECT_NE(std::string::npos, strReason.find("h)")) << strMessage;
    Driver::Click(::GetDlgItem(hBox, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hBox); }));

    ASSERT_TRUE(::IsWindow(hSheet)) << "the wizard closed";
    EXPECT_TRUE(WaitForTitle(hSheet, "Vaultkeep - Restore Target"));
    // The page as it came back shows the start of the folder that failed.
    EXPECT_TRUE(WaitFor([&] { return BoxTyping::FirstShownCharacter(hFolder) == 0; }, START_TIMEOUT_MS))
        << Driver::ReadText(hFolder);
    Screenshot(hSheet, "vk_restore_target_after_failure");
    ASSERT_TRUE(BoxTyping::TypeAndLeave(FindVisibleChildById(hSheet, IDC_LAN_FOLDER), host.strFolder));
    RestoreInto(hSheet, m_scratch.Path(""), "AfterUnreachable");
    ExpectSameTree(m_original, ReadTree(m_scratch.Path("data\\")));
}
