// The boxes of vk.exe's sheets that hold a path, a folder or a command, with the real "vke.exe":
// a path longer than its box shows its start whenever nobody edits the box. Each box is typed in
// as a user types and left with Tab, then its page is left and shown again; what the box shows
// first is read across the processes (the character at its left edge).

#include "NewSetWizardDriver.h"
#include "VkSession.h"
#include "gui/app/MainFrameIds.h"
#include "gui/wizard/ActionsPageIds.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/RestoreDataPageIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "tests/support/TempFolder.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{
typedef CWindowDriver Driver;

enum PropertiesPage
{
    WHERE_PAGE = 1,
    HOW_PAGE = 2,
    ACTIONS_PAGE = 4,
};

const char kLongFolder[] = "a folder with a rather long name for the backups\\and one more level below it";

// The index of the first character a one-line box shows at its left edge.
int FirstShownCharacter(HWND hEdit)
{
    RECT rc = {};
    ::GetClientRect(hEdit, &rc);
    return LOWORD(::SendMessageA(hEdit, EM_CHARFROMPOS, 0, MAKELPARAM(2, rc.bottom / 2)));
}

// A left click in the middle of a window of another process, as the mouse gives it.
void PostClick(HWND hWnd)
{
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    const LPARAM lPos = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    ::PostMessageA(hWnd, WM_MOUSEMOVE, 0, lPos);
    ::PostMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, lPos);
    ::PostMessageA(hWnd, WM_LBUTTONUP, 0, lPos);
}

class VkPathBoxes : public VkSession
{
protected:
    VkPathBoxes() : m_scratch("vkpathboxes") {}

    // The engine with a set of "data" backed up into a folder whose path is longer than the
    // boxes; vk started.
    void SetUp() override
    {
        VkSession::SetUp();
        if (HasFatalFailure())
            return;
        m_scratch.File("data\\file.txt", "some bytes");
        m_scratch.Folder(kLongFolder);
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = m_scratch.Path(kLongFolder) + "\\";
        ASSERT_EQ(ERR_OK, props.source.AddRoot(m_scratch.Path("data"), false));
        StartEngineWithSet(props);
        if (HasFatalFailure())
            return;
        {
            CClient client;
            Connect(client);
            ASSERT_TRUE(WaitFor(
                [&] { return StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()) == ERR_OK; },
                START_TIMEOUT_MS));
            ASSERT_EQ(6, WaitForEndOf(client, "Backup"));
        }
        StartVkFrame();
    }

    // The page chosen as its tab is clicked, once it shows; posted, so that a refusal of the page
    // left (a message box) fails the wait instead of holding the test.
    static bool ShowPage(HWND hSheet, int nPage)
    {
        ::PostMessageA(hSheet, PSM_SETCURSEL, nPage, 0);
        return Driver::WaitFor([&] {
            const HWND hPage = (HWND)::SendMessageA(hSheet, PSM_INDEXTOHWND, nPage, 0);
            return hPage != nullptr && hPage == (HWND)::SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0) &&
                   Driver::IsVisible(hPage);
        });
    }

    // The sheet that the command opens.
    HWND OpenSheet(UINT nCommand)
    {
        ::PostMessageA(m_hFrame, WM_COMMAND, nCommand, 0);
        return NewSetWizard::WaitForDialogOf(Pid(), {}, START_TIMEOUT_MS);
    }

    // The visible box with the id, once it shows on a page other than the one of hBefore (the
    // FTP and SFTP pages share their controls' ids).
    static HWND WaitForBox(HWND hSheet, int nId, HWND hBefore = nullptr)
    {
        HWND hBox = nullptr;
        Driver::WaitFor([&] {
            hBox = FindVisibleChildById(hSheet, nId);
            return hBox != nullptr && hBox != hBefore && (hBefore == nullptr || ::GetParent(hBox) != ::GetParent(hBefore));
        });
        return hBox;
    }

    // The kind of place chosen on the Where page as its list is used; its folder box.
    static HWND ChooseKind(HWND hSheet, const std::string& strKind, int nFolderId)
    {
        HWND hBefore = FindVisibleChildById(hSheet, IDC_LAN_FOLDER);
        if (hBefore == nullptr)
            hBefore = FindVisibleChildById(hSheet, IDC_HOST_FOLDER);
        const HWND hKinds = FindVisibleChildById(hSheet, IDC_WHERE_DESTINATION);
        const std::vector<std::string> kinds = Driver::ReadComboItems(hKinds);
        const auto it = std::find(kinds.begin(), kinds.end(), strKind);
        EXPECT_NE(kinds.end(), it) << ::testing::PrintToString(kinds);
        if (it == kinds.end() || !Driver::ChooseComboItem(hKinds, (int)(it - kinds.begin())))
            return nullptr;
        return WaitForBox(hSheet, nFolderId, hBefore);
    }

    // The text typed into the box as a user types it, and the box left with Tab.
    static void TypeAndLeave(HWND hBox, const std::string& strText)
    {
        PostClick(hBox);
        if (!Driver::WaitFor([&] { return Driver::ReadFocus(hBox) == hBox; }))
        {
            Driver::SaveScreenshot(::GetAncestor(hBox, GA_ROOT), "vk_path_box_took_no_focus");
            FAIL() << "the box took no focus; the focus is on " << Driver::ReadClassName(Driver::ReadFocus(hBox)) << " \""
                   << Driver::ReadText(Driver::ReadFocus(hBox)) << "\"";
        }
        Driver::Type(hBox, strText);
        Driver::PressKey(hBox, VK_TAB);
        ASSERT_TRUE(Driver::WaitFor([&] { return Driver::ReadFocus(hBox) != hBox; })) << "Tab did not leave the box";
    }

    // Once the sheet has settled, the box (not focused) shows the start of its text.
    static void ExpectShowsStart(HWND hSheet, HWND hBox, const std::string& strState)
    {
        Driver::WaitForPainted(hSheet);
        EXPECT_NE(hBox, Driver::ReadFocus(hBox)) << strState;
        EXPECT_EQ(0, FirstShownCharacter(hBox))
            << strState << ": \"" << Driver::ReadText(hBox) << "\" shows from its character "
            << FirstShownCharacter(hBox);
    }

    CTestTempFolder m_scratch;
};

}   // namespace

// Properties: the local and SFTP folders of the Where page and the commands of the Actions page,
// each typed in and left, then shown again after another page; the sheet opened again.
TEST_F(VkPathBoxes, PropertiesBoxesShowTheStartOfALongPathWhenLeft)
{
    ASSERT_FALSE(HasFatalFailure());
    const std::string strLocal = m_scratch.Path(kLongFolder) + "\\";
    const std::string strRemote = "/a folder with a rather long name on the server/and one more level below it/";
    const std::string strCommand = m_scratch.Path("a folder with a rather long name for the tools\\after.cmd");
    const struct
    {
        const char* pszName;
        int nPage;
        const char* pszKind;   // the kind of place chosen first; null: the page as it is
        int nId;
        std::string strTyped;
        bool bLeavePage;   // a server's page without its address keeps the user on it (the last one)
    } boxes[] = {
        {"local_folder", WHERE_PAGE, nullptr, IDC_LAN_FOLDER, strLocal, true},
        {"command_before", ACTIONS_PAGE, nullptr, IDC_ACTIONS_PRE, strCommand, true},
        {"command_after", ACTIONS_PAGE, nullptr, IDC_ACTIONS_POST, strCommand, true},
        {"sftp_folder", WHERE_PAGE, "Backup to remote SFTP server", IDC_HOST_FOLDER, strRemote, false},
    };

    HWND hSheet = OpenSheet(ID_FILE_PROPERTIES);
    ASSERT_NE(nullptr, hSheet);
    for (const auto& box : boxes)
    {
        SCOPED_TRACE(box.pszName);
        ASSERT_TRUE(ShowPage(hSheet, box.nPage));
        const HWND hBox = box.pszKind ? ChooseKind(hSheet, box.pszKind, box.nId) : WaitForBox(hSheet, box.nId);
        ASSERT_NE(nullptr, hBox);
        ExpectShowsStart(hSheet, hBox, "filled by vk");
        TypeAndLeave(hBox, box.strTyped);
        ASSERT_FALSE(HasFatalFailure());
        ExpectShowsStart(hSheet, hBox, "typed in and left");
        Driver::SaveScreenshot(hSheet, std::string("vk_path_box_") + box.pszName + "_left");
        if (!box.bLeavePage)
            continue;
        ASSERT_TRUE(ShowPage(hSheet, HOW_PAGE));
        ASSERT_TRUE(ShowPage(hSheet, box.nPage));
        ExpectShowsStart(hSheet, hBox, "after another page");
    }
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));

    hSheet = OpenSheet(ID_FILE_PROPERTIES);
    ASSERT_NE(nullptr, hSheet);
    ASSERT_TRUE(ShowPage(hSheet, WHERE_PAGE));
    const HWND hFolder = WaitForBox(hSheet, IDC_LAN_FOLDER);
    ASSERT_NE(nullptr, hFolder);
    EXPECT_EQ(strLocal, Driver::ReadText(hFolder));
    ExpectShowsStart(hSheet, hFolder, "opened again");
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));
}

// The restore wizard: the folder of the set's place and the folder to restore into, each typed in
// and left, then shown again after Back and Next; an FTP server's folder typed in and left.
TEST_F(VkPathBoxes, RestoreWizardBoxesShowTheStartOfALongPathWhenLeft)
{
    ASSERT_FALSE(HasFatalFailure());
    const HWND hSheet = OpenSheet(ID_FILE_RESTORE);
    ASSERT_NE(nullptr, hSheet);
    NewSetWizard::CDriver wizard(Pid(), hSheet);
    ASSERT_TRUE(wizard.WaitForPage("Restore Target"));
    const HWND hFolder = WaitForBox(hSheet, IDC_LAN_FOLDER);
    ASSERT_NE(nullptr, hFolder);
    ExpectShowsStart(hSheet, hFolder, "the place's folder filled by vk");
    TypeAndLeave(hFolder, m_scratch.Path(kLongFolder) + "\\");
    ASSERT_FALSE(HasFatalFailure());
    ExpectShowsStart(hSheet, hFolder, "the place's folder typed in and left");
    Driver::SaveScreenshot(hSheet, "vk_path_box_restore_place_left");

    ASSERT_TRUE(wizard.Next("Restore Data"));
    const HWND hTarget = wizard.Item(IDC_RESTORE_TARGET);
    ASSERT_NE(nullptr, hTarget);
    TypeAndLeave(hTarget, m_scratch.Path("a folder with a rather long name for the restored files\\"));
    ASSERT_FALSE(HasFatalFailure());
    ExpectShowsStart(hSheet, hTarget, "the target typed in and left");
    Driver::SaveScreenshot(hSheet, "vk_path_box_restore_target_left");

    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_BACK));
    ASSERT_TRUE(wizard.WaitForPage("Restore Target"));
    ExpectShowsStart(hSheet, hFolder, "the place's folder after Back");
    ASSERT_TRUE(wizard.Next("Restore Data"));
    // The page gives its box the focus: it is being edited then, and shows its start until the
    // user moves the caret.
    EXPECT_EQ(0, FirstShownCharacter(hTarget)) << Driver::ReadText(hTarget);

    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_BACK));
    ASSERT_TRUE(wizard.WaitForPage("Restore Target"));
    const HWND hFtpFolder = ChooseKind(hSheet, "Restore from remote FTP (SSL/TLS) server", IDC_HOST_FOLDER);
    ASSERT_NE(nullptr, hFtpFolder);
    TypeAndLeave(hFtpFolder, "/a folder with a rather long name on the server/and one more level below it/");
    ASSERT_FALSE(HasFatalFailure());
    ExpectShowsStart(hSheet, hFtpFolder, "the FTP server's folder typed in and left");
    Driver::SaveScreenshot(hSheet, "vk_path_box_restore_ftp_folder_left");
    ASSERT_TRUE(Driver::PressSheetButton(hSheet, PSBTN_CANCEL));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hSheet); }, START_TIMEOUT_MS));
}
