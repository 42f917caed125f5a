// The set's Properties through the real "vk.exe" with the real "vke.exe". The set (a folder and a
// file, backed up once into a local folder) is changed on the sheet's pages as a user changes
// them: a folder added, the file removed, full backups encrypted with a password, a custom
// schedule; then OK. The engine holds the changed set and the password is stored sealed, the
// summary pad shows the schedule, the next backup stores the new set encrypted and leaves the
// removed file out, and a restore brings the set back byte for byte.

#include <winsock2.h>

#include "NewSetWizardDriver.h"
#include "VkAgreement.h"
#include "VkMainWindow.h"
#include "gui/wizard/CredentialsDlgIds.h"
#include "gui/wizard/HowToBackupPageIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/PasswordDlgIds.h"
#include "gui/wizard/RestoreDataPageIds.h"
#include "gui/wizard/RestoringPageIds.h"
#include "gui/wizard/SchedulerPageIds.h"
#include "gui/wizard/WhatToBackupPageIds.h"
#include "model/RegistryValue.h"
#include "model/StoredPassword.h"
#include "model/TimeUtils.h"
#include "tests/engine/DecryptedFile.h"
#include "tests/gui/wizard/LinkClick.h"
#include "tests/gui/wizard/QuietFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <prsht.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef CWindowDriver Driver;

enum SheetPage
{
    WHAT_PAGE = 0,
    WHERE_PAGE = 1,
    HOW_PAGE = 2,
    SCHEDULER_PAGE = 3,
    ACTIONS_PAGE = 4,
};

const char kSettingsKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings";
const char kPassword[] = "Blue whale & 7 krill";
const char kNewPassword[] = "Grey heron 12";
const int kIntervalHours = 6;
const int kFinishButton = 0x3025;
const int kApplyButton = 0x3021;
// The set's first start (UTC): a day and time of its own, so that the Scheduler shows whose it is.
const SYSTEMTIME kScheduledStart = {2027, 5, 0, 20, 10, 30, 0, 0};

std::string Lower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](char ch) { return (char)std::tolower((unsigned char)ch); });
    return strText;
}

bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() >= strEnd.size() &&
           Lower(strText).compare(strText.size() - strEnd.size(), std::string::npos, Lower(strEnd)) == 0;
}

// The set's roots, in lower case and sorted.
std::vector<std::string> RootPaths(const CStaticProperties& props)
{
    SourceList roots;
    props.source.GetRoots(roots);
    std::vector<std::string> paths;
    for (const SourceInfo& root : roots)
        paths.push_back(Lower(root.strLocalPath));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The stored path whose end is "\" + the relative path, or empty.
std::string StoredPathEndingIn(const FileTree& stored, const std::string& strRelative)
{
    for (const auto& file : stored)
        if (EndsWith("\\" + file.first, "\\" + strRelative))
            return file.first;
    return std::string();
}

// The user's files at the drive's root, where the shell's folder tree leaves a selection alone:
// the set's folder "data" and file "drop.txt", and the folder "more" the user adds later.
class VkProperties : public VkMainWindow
{
protected:
    VkProperties() : m_user("vk_props_"), m_scratch("vkprops") {}

    void SetUp() override
    {
        VkMainWindow::SetUp();
        if (HasFatalFailure())
            return;
        ForgetPasswordAndLastPath();
        m_user.File("data\\keep.txt", "kept as it was");
        m_user.File("data\\sub\\report.bin", PatternBytes(70000, 5));
        m_user.File("drop.txt", "leaves the set");
        m_user.File("more\\added.txt", "added on the What page");
        m_user.File("more\\deep\\figures.bin", PatternBytes(30000, 9));
        m_scratch.Folder("store");
        m_strStore = m_scratch.Path("store\\");
        m_props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        m_props.host.strFolder = m_strStore;
        m_props.schedule.schedule.stStart = kScheduledStart;
        if (m_bEncrypted)
        {
            m_props.config.nOptions |= BACKUP_ENCRYPT;
            ASSERT_TRUE(WriteStoredPassword(kPassword));
        }
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_user / "data", false));
        ASSERT_EQ(ERR_OK, m_props.source.AddRoot(m_user / "drop.txt", false));
        StartEngineWithSet(m_props, &m_status);
        if (HasFatalFailure())
            return;
        CClient client;
        Connect(client);
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
        ASSERT_FALSE(StoredPathEndingIn(ReadTree(m_strStore), m_bEncrypted ? "drop.txt.enc" : "drop.txt").empty())
            << "the first backup took no file";
    }
    void TearDown() override
    {
        VkMainWindow::TearDown();
        ForgetPasswordAndLastPath();
    }
    static void ForgetPasswordAndLastPath()
    {
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "pwd");
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "LastPath");
    }

    // The files the changed set holds, by their path below the user's folder.
    FileTree ChangedSetFiles()
    {
        FileTree files;
        for (const char* pszRoot : {"data", "more"})
            for (const auto& file : ReadTree(m_user / (std::string(pszRoot) + "\\")))
                files[std::string(pszRoot) + "\\" + file.first] = file.second;
        return files;
    }

    // The engine's set and status, read while vk is connected (the channel may be taken for a moment),
    // once the set is as the predicate wants: vk sends a committed set some time after its sheet ends.
    void ReadEngine(CStaticProperties& props, COperationStatus& status,
                    const std::function<bool(const CStaticProperties&)>& isReached = nullptr)
    {
        CClient client;
        Connect(client);
        EXPECT_TRUE(WaitFor(
            [&] {
            return client.Request(KernelCommand::GetProperties, true, props) == ERR_OK &&
                   (isReached == nullptr || isReached(props));
            },
            START_TIMEOUT_MS))
            << "the engine's set did not change as the sheet did";
        status = client.Status();
    }

    // The picture of the main window once it agrees with the engine after an operation: its rows
    // and status bar show the engine's last records and status (the pads follow in the same poll).
    void ScreenshotAgreeing(CClient& client, const std::string& strName)
    {
        std::string strWhy;
        EXPECT_TRUE(VkAgreement::WaitForVkToAgree(client, m_hFrame, "", &strWhy)) << strName << ": " << strWhy;
        Screenshot(m_hFrame, strName);
    }

    // A backup from the toolbar, until the engine has ended it: its end is the first one whose
    // finish time is not that of the operation before. The store is read only after it: a read
    // that holds a stored file open (a slow read on a loaded machine) keeps the engine from
    // replacing it, and the settings copy at the destination then stays the set's of before.
    void BackUpFromTheToolbar(CClient& client)
    {
        // Read while vk is connected too (the channel may be taken for a moment).
        COperationStatus before;
        ASSERT_TRUE(WaitFor(
            [&] {
            before = client.Status();
            return IsEndState(before.nState) || before.nState == 0;
            },
            OPERATION_TIMEOUT_MS))
            << "the engine was busy before the backup: " << before.strStatus;
        // vk takes the click once it has seen the engine idle.
        ASSERT_TRUE(WaitForIdleCommands());
        ASSERT_TRUE(ClickRemoteToolbarButton(m_hToolBar, kFileBackup));
        COperationStatus status;
        ASSERT_TRUE(WaitFor(
            [&] {
            status = client.Status();
            return IsEndState(status.nState) &&
                   std::memcmp(&status.stFinish, &before.stFinish, sizeof(before.stFinish)) != 0;
            },
            OPERATION_TIMEOUT_MS))
            << "the backup did not end: " << status.strStatus << "\n"
            << ReadLongText(m_hLog);
        EXPECT_EQ(6, status.nState) << status.strStatus << "\n" << ReadLongText(m_hLog);
    }

    HWND OpenProperties()
    {
        ::PostMessageA(m_hFrame, WM_COMMAND, kFileProperties, 0);
        const HWND hSheet = WaitForSheet();
        if (hSheet != nullptr)
            Driver::WaitForPainted(hSheet);
        return hSheet;
    }
    // The page chosen as its tab is clicked; the page's window once it shows.
    HWND ShowPage(HWND hSheet, int nPage)
    {
        ::SendMessageA(hSheet, PSM_SETCURSEL, nPage, 0);
        const HWND hPage = (HWND)::SendMessageA(hSheet, PSM_INDEXTOHWND, nPage, 0);
        Driver::WaitFor([&] { return hPage != nullptr && ::IsWindowVisible(hPage); });
        Driver::WaitForPainted(hSheet);
        return hPage;
    }
    void Screenshot(HWND hWnd, const std::string& strName)
    {
        Driver::WaitForPainted(hWnd);
        EXPECT_FALSE(Driver::SaveScreenshot(hWnd, strName).empty()) << strName;
    }
    // vk's message box after a command, read and answered (see AnswerVkBox); its texts, none
    // when none came.
    std::vector<std::string> AnswerBox(bool bAsked, int nButton = IDOK)
    {
        return AnswerVkBox(bAsked, nButton, "vk_properties_message");
    }

    // What: the folder "more" added through Add > Folder... and the browser's tree; the file removed.
    void ChangeSources(HWND hSheet)
    {
        const HWND hPage = ShowPage(hSheet, WHAT_PAGE);
        ASSERT_NE(nullptr, hPage);
        NewSetWizard::CDriver sheet(Pid(), hSheet);
        ASSERT_TRUE(sheet.AddFolder(m_user / "more"));
        const HWND hTree = ::GetDlgItem(hPage, IDC_WHAT_TREE);
        const HTREEITEM hDrop = NewSetWizard::WaitForTreeChild(hTree, nullptr, "drop.txt");
        ASSERT_NE(nullptr, hDrop);
        ASSERT_TRUE(TreeView_SelectItem(hTree, hDrop));
        const HWND hRemove = ::GetDlgItem(hPage, IDC_WHAT_REMOVE);
        ASSERT_TRUE(WaitFor([&] { return Driver::IsEnabled(hRemove); }, START_TIMEOUT_MS));
        Driver::Click(hRemove);
        ExpectChangedRoots(hTree);
        Screenshot(hSheet, "vk_properties_what");
    }
    void ExpectChangedRoots(HWND hTree)
    {
        std::vector<std::string> roots;
        EXPECT_TRUE(WaitFor(
            [&] {
            roots.clear();
            for (const std::string& strItem : Driver::ReadTreeItems(hTree))
                if (strItem.compare(0, 1, " ") != 0)
                    roots.push_back(Lower(strItem));
            std::sort(roots.begin(), roots.end());
            return roots == std::vector<std::string>{"data", "more"};
            },
            START_TIMEOUT_MS))
            << ::testing::PrintToString(roots);
    }

    // How: full backups, encrypted; the password asked for at once and given twice.
    void ChangeOptions(HWND hSheet)
    {
        const HWND hPage = ShowPage(hSheet, HOW_PAGE);
        ASSERT_NE(nullptr, hPage);
        Screenshot(hSheet, "vk_properties_how_before");
        const HWND hIncremental = ::GetDlgItem(hPage, IDC_HOW_INCREMENTAL);
        ASSERT_EQ(BST_CHECKED, Driver::ReadCheck(hIncremental));
        Driver::Click(hIncremental);
        EXPECT_TRUE(WaitFor([&] { return Driver::ReadCheck(hIncremental) == BST_UNCHECKED; }, START_TIMEOUT_MS));
        const HWND hEncryption = ::GetDlgItem(hPage, IDC_HOW_ENCRYPTION);
        const std::vector<std::string> kinds = Driver::ReadComboItems(hEncryption);
        const auto it = std::find(kinds.begin(), kinds.end(), "Encrypt With Blowfish");
        ASSERT_NE(kinds.end(), it) << ::testing::PrintToString(kinds);
        ASSERT_TRUE(Driver::ChooseComboItem(hEncryption, (int)(it - kinds.begin())));
        const HWND hDialog = NewSetWizard::WaitForDialogOf(Pid(), {hSheet}, START_TIMEOUT_MS);
        ASSERT_NE(nullptr, hDialog) << "no password was asked for";
        EXPECT_EQ("BlowFish Encryption", Driver::ReadText(hDialog));
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD), kPassword);
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD_CONFIRM), kPassword);
        Screenshot(hDialog, "vk_properties_password");
        Driver::Click(::GetDlgItem(hDialog, IDOK));
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hDialog); }, START_TIMEOUT_MS)) << "the password dialog stayed";
        EXPECT_TRUE(Driver::IsEnabled(::GetDlgItem(hPage, IDC_HOW_SET_PASSWORD)));
        Screenshot(hSheet, "vk_properties_how");
    }

    // Scheduler: on, every few hours.
    void ChangeSchedule(HWND hSheet)
    {
        const HWND hPage = ShowPage(hSheet, SCHEDULER_PAGE);
        ASSERT_NE(nullptr, hPage);
        Screenshot(hSheet, "vk_properties_scheduler_before");
        const HWND hEnabled = ::GetDlgItem(hPage, IDC_SCHEDULE_ENABLED);
        ASSERT_EQ(BST_UNCHECKED, Driver::ReadCheck(hEnabled));
        Driver::Click(hEnabled);
        Driver::Click(::GetDlgItem(hPage, IDC_SCHEDULE_CUSTOM));
        const HWND hHours = ::GetDlgItem(hPage, IDC_SCHEDULE_HOURS);
        ASSERT_TRUE(WaitFor([&] { return Driver::IsVisible(hHours) && Driver::IsEnabled(hHours); }, START_TIMEOUT_MS));
        Driver::Type(hHours, std::to_string(kIntervalHours));
        Screenshot(hSheet, "vk_properties_scheduler");
    }

    // Properties again: every page changed shows the change; Cancel.
    void ExpectSheetShowsTheChangedSet()
    {
        const HWND hSheet = OpenProperties();
        ASSERT_NE(nullptr, hSheet);
        HWND hPage = ShowPage(hSheet, WHAT_PAGE);
        ExpectChangedRoots(::GetDlgItem(hPage, IDC_WHAT_TREE));
        hPage = ShowPage(hSheet, HOW_PAGE);
        EXPECT_EQ(BST_UNCHECKED, Driver::ReadCheck(::GetDlgItem(hPage, IDC_HOW_INCREMENTAL)));
        EXPECT_EQ(1, ::SendMessageA(::GetDlgItem(hPage, IDC_HOW_ENCRYPTION), CB_GETCURSEL, 0, 0));
        EXPECT_EQ(nullptr, NewSetWizard::FindDialogOf(Pid(), {hSheet})) << "the stored password was asked for again";
        Screenshot(hSheet, "vk_properties_how_again");
        hPage = ShowPage(hSheet, SCHEDULER_PAGE);
        EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(::GetDlgItem(hPage, IDC_SCHEDULE_ENABLED)));
        EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(::GetDlgItem(hPage, IDC_SCHEDULE_CUSTOM)));
        EXPECT_EQ(std::to_string(kIntervalHours), Driver::ReadText(::GetDlgItem(hPage, IDC_SCHEDULE_HOURS)));
        Screenshot(hSheet, "vk_properties_scheduler_again");
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS)) << "the sheet stayed open";
        EXPECT_EQ(std::vector<std::string>{}, AnswerBox(false));
    }

    // File > "Restore From Backup...": the set's own place, both roots into the user's folder, the
    // password asked for, until the Restoring page says the restore ended.
    void RestoreEverything(const char* pszPassword = kPassword)
    {
        // vk takes the command only once it has seen the engine idle, as it takes Properties, which
        // the toolbar shows: asked for then, it goes once and its sheet can never come twice.
        ASSERT_TRUE(WaitForIdleCommands());
        ::PostMessageA(m_hFrame, WM_COMMAND, ID_FILE_RESTORE, 0);
        HWND hSheet = nullptr;
        ASSERT_TRUE(
            WaitFor([&] { return (hSheet = NewSetWizard::FindDialogOf(Pid(), {})) != nullptr; }, START_TIMEOUT_MS));
        NewSetWizard::CDriver wizard(Pid(), hSheet);
        ASSERT_TRUE(wizard.WaitForPage("Restore Target"));
        Screenshot(hSheet, "vk_properties_restore_target");
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));
        ASSERT_TRUE(wizard.WaitForPage("Restore Data"));
        const HWND hItems = wizard.Item(IDC_RESTORE_ITEMS);
        std::vector<std::string> items;
        EXPECT_TRUE(WaitFor(
            [&] {
            items = Driver::ReadListItems(hItems);
            return items.size() == 2;
            },
            START_TIMEOUT_MS))
            << ::testing::PrintToString(items);
        std::string strTarget = m_user / "";
        Driver::Type(wizard.Item(IDC_RESTORE_TARGET), strTarget);
        Screenshot(hSheet, "vk_properties_restore_data");
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_NEXT));

        HWND hPassword = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (hPassword = FindWindowOf(Pid(), "#32770", "Password Required")) != nullptr; },
                            OPERATION_TIMEOUT_MS))
            << "the encrypted set's restore asked for no password";
        Driver::Type(::GetDlgItem(hPassword, IDC_PASSWORD_REQUIRED), pszPassword);
        Screenshot(hPassword, "vk_properties_restore_password");
        Driver::Click(::GetDlgItem(hPassword, IDOK));

        ASSERT_TRUE(WaitFor([&] { return Driver::ReadText(hSheet).compare(0, 22, "Vaultkeep - Restoring ") == 0; },
                            START_TIMEOUT_MS))
            << Driver::ReadText(hSheet);
        const HWND hFinish = ::GetDlgItem(hSheet, kFinishButton);
        ASSERT_TRUE(WaitFor([&] { return hFinish && Driver::IsVisible(hFinish) && Driver::IsEnabled(hFinish); },
                            OPERATION_TIMEOUT_MS));
        EXPECT_TRUE(WaitFor([&] { return Driver::ReadText(wizard.Item(IDC_RESTORING_STATE)) == "Finished"; },
                            START_TIMEOUT_MS))
            << Driver::ReadText(wizard.Item(IDC_RESTORING_STATE));
        Screenshot(hSheet, "vk_properties_restored");
        ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_FINISH));
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));
    }

    // The local-folder page shown on the Where page: its link opens "User name and password" in
    // vk, which the test fills in and closes with the button; the dialog's texts as it opened.
    std::vector<std::string> EditShareAccount(HWND hWherePage, const std::string& strUser, int nButton)
    {
        HWND hLink = nullptr;
        EXPECT_TRUE(WaitFor(
            [&] {
            for (HWND hChild = ::GetWindow(hWherePage, GW_CHILD); hChild && !hLink;
                 hChild = ::GetWindow(hChild, GW_HWNDNEXT))
                if (Driver::IsVisible(hChild) && ::GetDlgItem(hChild, IDC_LAN_CREDENTIALS_LINK))
                    hLink = ::GetDlgItem(hChild, IDC_LAN_CREDENTIALS_LINK);
            return hLink != nullptr;
            },
            START_TIMEOUT_MS));
        if (hLink == nullptr || !ClickFirstLink(hLink))
            return {};
        HWND hDialog = nullptr;
        WaitFor([&] { return (hDialog = FindWindowOf(Pid(), "#32770", "User name and password")) != nullptr; },
                START_TIMEOUT_MS);
        if (hDialog == nullptr)
            return {};
        Screenshot(hDialog, "vk_share_account");
        const std::vector<std::string> texts = Driver::ReadChildTexts(hDialog);
        Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_USER), strUser);
        Driver::Click(::GetDlgItem(hDialog, nButton));
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDialog); }, START_TIMEOUT_MS));
        return texts;
    }

    // The date the Scheduler page's date picker holds.
    static SYSTEMTIME PickedDate(HWND hPicker)
    {
        SYSTEMTIME st = {};
        CRemoteBuffer buffer(hPicker, sizeof(st));
        EXPECT_EQ(GDT_VALID, buffer.Send(DTM_GETSYSTEMTIME, 0));
        EXPECT_TRUE(buffer.Read(0, &st, sizeof(st)));
        return st;
    }

    // The set encrypted with kPassword from its first backup on.
    bool m_bEncrypted = false;
    CQuietFolder m_user;
    CTestTempFolder m_scratch;
    std::string m_strStore;
    CStaticProperties m_props;
    COperationStatus m_status;
};

class VkPropertiesEncrypted : public VkProperties
{
protected:
    VkPropertiesEncrypted() { m_bEncrypted = true; }

    // The set's files by their path below the user's folder.
    FileTree SetFiles()
    {
        FileTree files;
        for (const auto& file : ReadTree(m_user / "data\\"))
            files["data\\" + file.first] = file.second;
        if (CTestTempFolder::Exists(m_user / "drop.txt"))
            files["drop.txt"] = ReadWholeFile(m_user / "drop.txt");
        return files;
    }

    // How: Set Password, a new one typed twice; what vk says about it.
    std::vector<std::string> ChangePassword(HWND hSheet)
    {
        const HWND hPage = ShowPage(hSheet, HOW_PAGE);
        if (hPage == nullptr)
            return {};
        Driver::Click(::GetDlgItem(hPage, IDC_HOW_SET_PASSWORD));
        const HWND hDialog = NewSetWizard::WaitForDialogOf(Pid(), {hSheet}, START_TIMEOUT_MS);
        if (hDialog == nullptr)
            return {};
        EXPECT_TRUE(Driver::IsEnabled(::GetDlgItem(hDialog, IDOK))) << "the set's own password was not offered";
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD), kNewPassword);
        Driver::Type(::GetDlgItem(hDialog, IDC_PASSWORD_CONFIRM), kNewPassword);
        Driver::Click(::GetDlgItem(hDialog, IDOK));
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hDialog); }, START_TIMEOUT_MS)) << "the password dialog stayed";
        return AnswerBox(true);
    }
};

}   // namespace

// A new password in Properties: vk says that every file is written again, the next backup writes
// the unchanged files too under the new key, and the new password alone restores the whole set.
TEST_F(VkPropertiesEncrypted, ANewPasswordRestoresTheWholeSetAfterTheNextBackup)
{
    const std::string strKeep = "data\\keep.txt";
    const FileTree first = ReadTree(m_strStore);
    const std::string strKeepCopy = StoredPathEndingIn(first, strKeep + ".enc");
    ASSERT_FALSE(strKeepCopy.empty()) << ::testing::PrintToString(TreeNames(first));
    StartVk();
    const HWND hSheet = OpenProperties();
    ASSERT_NE(nullptr, hSheet);
    const std::vector<std::string> told = ChangePassword(hSheet);
    EXPECT_NE(told.end(), std::find(told.begin(), told.end(),
                                    "The encryption password was changed.\nThe next backup will write every file "
                                    "again, encrypted with the new password."))
        << ::testing::PrintToString(told);
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_OK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS)) << "the sheet stayed open";
    EXPECT_EQ(std::vector<std::string>{}, AnswerBox(false));
    ASSERT_TRUE(WaitForIdleCommands());
    EXPECT_TRUE(WaitFor([&] { return ReadStoredPassword() == kNewPassword; }, START_TIMEOUT_MS))
        << "the new password was not stored";

    // One file changed since; the backup writes it, and with it every other file.
    m_user.File(strKeep, "changed after the new password");
    const FileTree files = SetFiles();
    CClient client;
    Connect(client);
    BackUpFromTheToolbar(client);
    ASSERT_FALSE(HasFatalFailure());
    const FileTree stored = ReadTree(m_strStore);
    for (const auto& file : files)
    {
        const std::string strCopy = StoredPathEndingIn(stored, file.first + ".enc");
        ASSERT_FALSE(strCopy.empty()) << file.first;
        EXPECT_TRUE(file.second == DecryptedFile(m_strStore + strCopy, kNewPassword))
            << file.first << " is not stored under the new password";
    }
    ScreenshotAgreeing(client, "vk_properties_new_password_backup");

    CTestTempFolder::RemoveTree(m_user / "data\\");
    ::DeleteFileA((m_user / "drop.txt").c_str());
    RestoreEverything(kNewPassword);
    ExpectSameTree(files, SetFiles());
    EXPECT_EQ(0u, CloseVk());
}

TEST_F(VkProperties, ChangedSourcesOptionsAndScheduleReachTheEngineTheNextBackupAndARestore)
{
    StartVk();
    const HWND hSheet = OpenProperties();
    ASSERT_NE(nullptr, hSheet);
    ChangeSources(hSheet);
    ASSERT_FALSE(HasFatalFailure());
    ChangeOptions(hSheet);
    ASSERT_FALSE(HasFatalFailure());
    ChangeSchedule(hSheet);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_OK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS)) << "the sheet stayed open";
    // The place is the same: nothing is asked, and nothing is refused.
    EXPECT_EQ(std::vector<std::string>{}, AnswerBox(false));
    ASSERT_TRUE(WaitForIdleCommands());

    // The engine holds the changed set; the password is stored sealed for this user.
    CStaticProperties held;
    COperationStatus status;
    const std::vector<std::string> changedRoots{Lower(m_user / "data\\"), Lower(m_user / "more\\")};
    ReadEngine(held, status, [&](const CStaticProperties& props) { return RootPaths(props) == changedRoots; });
    EXPECT_EQ(changedRoots, RootPaths(held));
    EXPECT_TRUE(held.config.HasOption(BACKUP_ENCRYPT));
    EXPECT_TRUE(held.config.HasOption(BACKUP_FULL));
    EXPECT_FALSE(held.config.HasOption(BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE));
    EXPECT_TRUE(held.schedule.bEnabled);
    EXPECT_EQ(ScheduleInfo::Custom, held.schedule.schedule.nType);
    EXPECT_EQ(kIntervalHours * 3600, held.schedule.schedule.nParam);
    EXPECT_EQ(kPassword, ReadStoredPassword());
    std::string strStored;
    CRegistryValue(GetStoredPasswordValue()).ReadString(strStored, "");
    EXPECT_TRUE(IsProtectedStoredPassword(strStored));
    EXPECT_EQ(std::string::npos, strStored.find(kPassword));

    // The summary pad shows the schedule and the encryption as it shows them for the engine's set,
    // no longer as for the set before; with the engine's status as it is when the pad is looked at,
    // as the engine refreshes the changed set by itself.
    {
        CClient client;
        Connect(client);
        EXPECT_TRUE(WaitForSummaryPad(m_hTasks, held, [&] { return status = client.Status(); }))
            << "the summary pad does not show the changed set";
    }
    RECT rcBefore = {};
    const std::vector<DWORD> before = ExpectedSummary(m_hTasks, m_props, status, rcBefore);
    EXPECT_FALSE(before.empty());
    EXPECT_NE(before, CaptureClientPart(m_hTasks, rcBefore));
    Screenshot(m_hFrame, "vk_properties_changed");

    ExpectSheetShowsTheChangedSet();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitForIdleCommands());
    CStaticProperties kept;
    ReadEngine(kept, status);
    EXPECT_TRUE(kept.source == held.source && kept.config.nOptions == held.config.nOptions &&
                kept.schedule.schedule.nParam == held.schedule.schedule.nParam)
        << "a cancelled sheet changed the set";
    EXPECT_EQ(kPassword, ReadStoredPassword());

    // The next backup stores each file of the changed set encrypted, and the removed file nowhere:
    // the copies of the set before the change go in a clean-up at the backup's end.
    const FileTree files = ChangedSetFiles();
    CClient client;
    Connect(client);
    BackUpFromTheToolbar(client);
    ASSERT_FALSE(HasFatalFailure());
    FileTree stored = ReadTree(m_strStore);
    for (const auto& file : files)
    {
        const std::string strCopy = StoredPathEndingIn(stored, file.first + ".enc");
        ASSERT_FALSE(strCopy.empty()) << file.first;
        EXPECT_NE(file.second, stored[strCopy]) << file.first << " is stored in the clear";
        EXPECT_TRUE(file.second == DecryptedFile(m_strStore + strCopy, kPassword))
            << file.first << " differs from its copy";
        EXPECT_EQ("", StoredPathEndingIn(stored, file.first)) << "a plain copy of " << file.first << " is left";
    }
    EXPECT_EQ("", StoredPathEndingIn(stored, "drop.txt"));
    EXPECT_EQ("", StoredPathEndingIn(stored, "drop.txt.enc"));
    ScreenshotAgreeing(client, "vk_properties_next_backup");

    // The user's folders lost; the restore brings them back.
    CTestTempFolder::RemoveTree(m_user / "data\\");
    CTestTempFolder::RemoveTree(m_user / "more\\");
    ASSERT_FALSE(CTestTempFolder::Exists(m_user / "data"));
    RestoreEverything();
    ExpectSameTree(files, ChangedSetFiles());
    EXPECT_EQ(0u, CloseVk());
}

// The sheet opens with nothing changed (Apply off), its Scheduler shows the set's own start, and
// the local folder's link for another account opens "User name and password" in the sheet and in
// the restore wizard; the account typed there reaches the engine with OK.
TEST_F(VkProperties, OpensUnchangedWithTheSetsStartAndItsLinkForAnotherAccount)
{
    StartVk();
    const HWND hSheet = OpenProperties();
    ASSERT_NE(nullptr, hSheet);
    const HWND hApply = ::GetDlgItem(hSheet, kApplyButton);
    Screenshot(hSheet, "vk_properties_opened");
    EXPECT_FALSE(Driver::IsEnabled(hApply)) << "Apply is on before anything changed";

    HWND hPage = ShowPage(hSheet, SCHEDULER_PAGE);
    ASSERT_NE(nullptr, hPage);
    SYSTEMTIME local = kScheduledStart;
    SystemTimeToLocalTime(local);
    const SYSTEMTIME shown = PickedDate(::GetDlgItem(hPage, IDC_SCHEDULE_DATE));
    EXPECT_EQ(local.wYear, shown.wYear);
    EXPECT_EQ(local.wMonth, shown.wMonth);
    EXPECT_EQ(local.wDay, shown.wDay);
    Screenshot(hSheet, "vk_properties_scheduler_start");

    for (int nPage : {HOW_PAGE, ACTIONS_PAGE, WHERE_PAGE})
    {
        hPage = ShowPage(hSheet, nPage);
        ASSERT_NE(nullptr, hPage);
        EXPECT_FALSE(Driver::IsEnabled(hApply)) << "Apply is on before anything changed, on tab " << nPage;
    }
    const std::vector<std::string> texts = EditShareAccount(hPage, "BACKUPS\\keeper", IDOK);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "&User name:")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(WaitFor([&] { return Driver::IsEnabled(hApply); }, START_TIMEOUT_MS)) << "a new account left Apply off";
    Screenshot(hSheet, "vk_properties_where_account");
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_OK));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS)) << "the sheet stayed open";
    // The account counts as part of the place, and the old place holds the first backup's copies,
    // so vk asks whether the data there is kept (after it asked the engine about those copies).
    const std::vector<std::string> question = AnswerBox(true, IDYES);
    EXPECT_NE(question.end(), std::find(question.begin(), question.end(), "&Yes"))
        << ::testing::PrintToString(question);
    ASSERT_TRUE(WaitForIdleCommands());
    CStaticProperties held;
    COperationStatus status;
    ReadEngine(held, status, [](const CStaticProperties& props) { return props.host.strUser == "BACKUPS\\keeper"; });
    EXPECT_EQ("BACKUPS\\keeper", held.host.strUser);
    EXPECT_TRUE(IsEqualSystemTime(kScheduledStart, held.schedule.schedule.stStart));

    // The restore wizard's page has the same link.
    ::PostMessageA(m_hFrame, WM_COMMAND, ID_FILE_RESTORE, 0);
    HWND hWizard = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (hWizard = NewSetWizard::FindDialogOf(Pid(), {})) != nullptr; }, START_TIMEOUT_MS));
    NewSetWizard::CDriver wizard(Pid(), hWizard);
    ASSERT_TRUE(wizard.WaitForPage("Restore Target"));
    hPage = (HWND)::SendMessageA(hWizard, PSM_GETCURRENTPAGEHWND, 0, 0);
    EXPECT_FALSE(EditShareAccount(hPage, "other", IDCANCEL).empty()) << "the restore wizard's link opened nothing";
    ASSERT_TRUE(Driver::PressSheetButton(hWizard, PSBTN_CANCEL));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hWizard); }, START_TIMEOUT_MS));
    EXPECT_EQ(0u, CloseVk());
}
