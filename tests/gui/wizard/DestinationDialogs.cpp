// The dialogs of the destination pages as a user meets them: "Specify Home Folder" browsing the
// real vsftpd (plain and explicit FTPS) and sshd (password and key) servers, a login they refuse,
// "User name and password" and "SFTP Authentication Options".
#include <winsock2.h>

#include "gui/wizard/CredentialsDlg.h"
#include "gui/wizard/CredentialsDlgIds.h"
#include "gui/wizard/FtpHostInfoDlg.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlg.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/RemoteFolderDlg.h"
#include "gui/wizard/RemoteFolderDlgIds.h"
#include "gui/wizard/SftpAuthDlg.h"
#include "gui/wizard/SftpAuthDlgIds.h"
#include "gui/wizard/SftpHostInfoDlg.h"
#include "gui/wizard/SftpHostInfoDlgIds.h"
#include "tests/support/TempFolder.h"
#include "tests/transfer/ftp/VsftpdPeer.h"
#include "tests/transfer/sftp/SshdPeer.h"
#include "transfer/BaseSocket.h"
#include "transfer/FTPSession.h"

#include "FileDialogItems.h"
#include "GreyText.h"
#include "LinkClick.h"
#include "PostedMessages.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace
{
typedef CWindowDriver Driver;

// The program starts Winsock before any window can connect; so does this one.
class CWinsockEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { CBaseSocket::WSAStartup(); }
};
::testing::Environment* const g_pWinsock = ::testing::AddGlobalTestEnvironment(new CWinsockEnvironment);

enum ServerKind
{
    FTP_PLAIN,
    FTP_EXPLICIT_TLS,
    SFTP_PASSWORD,
    SFTP_KEY,
};

struct ServerCase
{
    const char* pszName;
    ServerKind kind;
};

void PrintTo(const ServerCase& serverCase, std::ostream* pOut) { *pOut << serverCase.pszName; }

// A folder of the test's own on the server: the destination that reaches it, its path as the
// server names it and the same folder as this program sees it on the disk.
struct ServerFolder
{
    HostInfo host;
    std::string strServerPath;   // ends with "/"
    std::string strLocalView;    // ends with "\"
};

ServerFolder MakeServerFolder(ServerKind kind)
{
    const std::string strName = "dlg-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount());
    ServerFolder folder;
    if (kind == SFTP_PASSWORD || kind == SFTP_KEY)
    {
        folder.host.nProtocol = HostInfo::PROTOCOL_SFTP;
        folder.host.strHost = "127.0.0.1";
        folder.host.nPort = (int32_t)sshd::Port();
        folder.host.strUser = sshd::User();
        if (kind == SFTP_PASSWORD)
            folder.host.strPassword = sshd::Password();
        else
        {
            folder.host.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
            folder.host.strPrivateKeyFile = sshd::KeyFile("id_ed25519");
            folder.host.strPublicKeyFile = folder.host.strPrivateKeyFile + ".pub";
        }
        folder.strServerPath = sshd::ServerDataFolder() + "/" + strName + "/";
        folder.strLocalView = sshd::LocalPath(folder.strServerPath);
    }
    else
    {
        folder.host = vsftpd::Host(kind == FTP_PLAIN ? vsftpd::Plain : vsftpd::Explicit);
        folder.strServerPath = "/" + strName + "/";
        folder.strLocalView = vsftpd::HomeFolder() + "\\" + strName + "\\";
    }
    return folder;
}

// The server's tree of the tests: a set's settings file (in capitals) two levels down, and a
// folder beside it without one.
class CServerTree
{
public:
    explicit CServerTree(ServerKind kind) : m_folder(MakeServerFolder(kind))
    {
        for (const char* pszFolder : {"", "Alpha\\", "Alpha\\Beta\\", "Alpha\\Empty\\", "Zeta\\"})
            ::CreateDirectoryA((m_folder.strLocalView + pszFolder).c_str(), nullptr);
        WriteWholeFile(m_folder.strLocalView + "Alpha\\Beta\\BACKUP.VKD", "settings");
        WriteWholeFile(m_folder.strLocalView + "Alpha\\readme.txt", "not a folder");
    }
    ~CServerTree() { CTestTempFolder::RemoveTree(m_folder.strLocalView); }

    const ServerFolder& Folder() const { return m_folder; }

private:
    ServerFolder m_folder;
};

// "Specify Home Folder" running on a thread of its own.
class CRunningFolderDialog
{
public:
    CRunningFolderDialog(const HostInfo& host, const char* pszRequiredFile, const std::string& strFolder)
        : m_dialog(host, pszRequiredFile)
    {
        m_dialog.m_strFolder = strFolder.c_str();
        m_pThread.reset(new CUiThread([this]() { m_nResult = m_dialog.DoModal(); }));
    }
    HWND WaitForWindow() { return m_hDialog = Driver::WaitForShownWindow("#32770", "Specify Home Folder"); }
    HWND Tree() const { return ::GetDlgItem(m_hDialog, IDC_REMOTE_FOLDER_TREE); }
    HWND OkButton() const { return ::GetDlgItem(m_hDialog, IDOK); }

    HTREEITEM Selected() const { return (HTREEITEM)::SendMessageA(Tree(), TVM_GETNEXTITEM, TVGN_CARET, 0); }
    std::string ItemText(HTREEITEM hItem) const
    {
        char szText[MAX_PATH] = "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = szText;
        item.cchTextMax = MAX_PATH;
        ::SendMessageA(Tree(), TVM_GETITEMA, 0, (LPARAM)&item);
        return szText;
    }
    bool WaitForSelected(const std::string& strName) const
    {
        return Driver::WaitFor([&]() { return ItemText(Selected()) == strName; });
    }
    void Select(HTREEITEM hItem) const { ::SendMessageA(Tree(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)hItem); }
    HTREEITEM Parent(HTREEITEM hItem) const { return (HTREEITEM)::SendMessageA(Tree(), TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)hItem); }
    // The item's picture and its picture while selected, as indexes into the tree's image list.
    std::pair<int, int> ItemImages(HTREEITEM hItem) const
    {
        TVITEMA item = {};
        item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = hItem;
        ::SendMessageA(Tree(), TVM_GETITEMA, 0, (LPARAM)&item);
        return {item.iImage, item.iSelectedImage};
    }
    std::string LogText() const { return Driver::ReadText(::GetDlgItem(m_hDialog, IDC_REMOTE_FOLDER_LOG)); }

    bool WaitForEnd() { return Driver::WaitFor([&]() { return m_nResult != -2; }); }
    INT_PTR Result() const { return m_nResult; }
    std::string ChosenFolder() const { return (const char*)m_dialog.m_strFolder; }
    HWND Window() const { return m_hDialog; }

private:
    CRemoteFolderDlg m_dialog;
    std::atomic<INT_PTR> m_nResult{-2};
    HWND m_hDialog = nullptr;
    std::unique_ptr<CUiThread> m_pThread;
};

class RemoteFolderDialog : public ::testing::TestWithParam<ServerCase>
{
};

} // namespace

// Restoring: the dialog opens at the typed folder whatever its case, keeps OK off until the
// selected folder's listing shows the settings file (in any case), and hands back the folder as
// the server names it, with its closing "/". The connection's lines show in the log pane.
TEST_P(RemoteFolderDialog, OpensAtTheTypedFolderAndAcceptsOnlyAFolderWithTheSettingsFile)
{
    const CServerTree tree(GetParam().kind);
    const ServerFolder& folder = tree.Folder();
    std::string strTyped = folder.strServerPath + "alpha/BETA";
    CRunningFolderDialog dialog(folder.host, "backup.vkd", strTyped);
    ASSERT_NE(nullptr, dialog.WaitForWindow());
    const bool bSelected = dialog.WaitForSelected("Beta");
    Driver::SaveScreenshot(dialog.Window(), std::string("remote-folder-") + GetParam().pszName);
    ASSERT_TRUE(bSelected) << dialog.ItemText(dialog.Selected()) << "\n" << dialog.LogText();
    EXPECT_TRUE(Driver::IsEnabled(dialog.OkButton()));
    EXPECT_FALSE(dialog.LogText().empty());

    const HTREEITEM hBeta = dialog.Selected();
    // Every folder shows the shell's small folder picture, selected or not.
    SHFILEINFOA folderIcon = {};
    const HIMAGELIST hShellList =
        (HIMAGELIST)::SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &folderIcon, sizeof(folderIcon),
                                     SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
    ASSERT_NE(nullptr, hShellList);
    EXPECT_EQ(hShellList, (HIMAGELIST)::SendMessageA(dialog.Tree(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    for (HTREEITEM hItem = hBeta; hItem; hItem = dialog.Parent(hItem))
        EXPECT_EQ(std::make_pair(folderIcon.iIcon, folderIcon.iIcon), dialog.ItemImages(hItem))
            << dialog.ItemText(hItem);
    dialog.Select(dialog.Parent(hBeta));
    ASSERT_TRUE(dialog.WaitForSelected("Alpha"));
    EXPECT_FALSE(Driver::IsEnabled(dialog.OkButton()));
    // Folders are items, sorted; files are not.
    std::vector<std::string> items = Driver::ReadTreeItems(dialog.Tree());
    for (std::string& strItem : items)
        strItem.erase(0, strItem.find_first_not_of(' '));
    const auto itBeta = std::find(items.begin(), items.end(), "Beta");
    EXPECT_TRUE(itBeta != items.end() && itBeta + 1 != items.end() && *(itBeta + 1) == "Empty")
        << ::testing::PrintToString(items);
    EXPECT_EQ(items.end(), std::find(items.begin(), items.end(), "readme.txt"));
    dialog.Select(hBeta);
    ASSERT_TRUE(dialog.WaitForSelected("Beta"));
    EXPECT_TRUE(Driver::IsEnabled(dialog.OkButton()));
    Driver::Click(dialog.OkButton());
    ASSERT_TRUE(dialog.WaitForEnd());
    EXPECT_EQ(IDOK, dialog.Result());
    EXPECT_EQ(folder.strServerPath + "Alpha/Beta/", dialog.ChosenFolder());
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteFolderDialog,
                         ::testing::Values(ServerCase{"FtpPlain", FTP_PLAIN}, ServerCase{"FtpsExplicit", FTP_EXPLICIT_TLS},
                                           ServerCase{"SftpPassword", SFTP_PASSWORD}, ServerCase{"SftpKey", SFTP_KEY}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.pszName); });

// Backing up, any folder may be chosen. A typed name that the server does not have is skipped
// and the next one is looked for among the same folders; names are matched in any case.
TEST(RemoteFolderDialogPaths, TypedPathSelectsTheDeepestFolderItCanFind)
{
    const CServerTree tree(FTP_PLAIN);
    const ServerFolder& folder = tree.Folder();
    struct PathCase
    {
        std::string strTyped;
        std::string strSelected;
        std::string strChosen;
    };
    const PathCase cases[] = {
        {folder.strServerPath + "ALPHA/empty", "Empty", folder.strServerPath + "Alpha/Empty/"},
        {folder.strServerPath + "Alpha/Missing/Beta/", "Beta", folder.strServerPath + "Alpha/Beta/"},
        {folder.strServerPath + "Missing", tree.Folder().strServerPath.substr(1, folder.strServerPath.size() - 2),
         folder.strServerPath},
        {"///", "/", "/"},
    };
    for (const PathCase& path : cases)
    {
        SCOPED_TRACE(path.strTyped);
        CRunningFolderDialog dialog(folder.host, nullptr, path.strTyped);
        ASSERT_NE(nullptr, dialog.WaitForWindow());
        ASSERT_TRUE(dialog.WaitForSelected(path.strSelected)) << dialog.ItemText(dialog.Selected());
        EXPECT_TRUE(Driver::IsEnabled(dialog.OkButton()));
        Driver::Click(dialog.OkButton());
        ASSERT_TRUE(dialog.WaitForEnd());
        EXPECT_EQ(IDOK, dialog.Result());
        EXPECT_EQ(path.strChosen, dialog.ChosenFolder());
    }
}

// A login the server refuses, or no server at all: the dialog says so and gives up, with no
// folder chosen.
TEST(RemoteFolderDialogPaths, RefusedLoginSaysTheConnectionFailedAndCancels)
{
    HostInfo ftpWrongPassword = vsftpd::Host(vsftpd::Plain);
    ftpWrongPassword.strPassword = "not the password";
    HostInfo sftpWrongPassword = MakeServerFolder(SFTP_PASSWORD).host;
    sftpWrongPassword.strPassword = "not the password";
    HostInfo noServer = vsftpd::Host(vsftpd::Plain);
    noServer.nPort = (int32_t)(vsftpd::PortBase() + 299);
    for (const HostInfo& host : {ftpWrongPassword, sftpWrongPassword, noServer})
    {
        SCOPED_TRACE(std::to_string(host.nProtocol) + " port " + std::to_string(host.nPort));
        CRunningFolderDialog dialog(host, nullptr, "/");
        // The message comes while the dialog is not shown yet: the first window of the process.
        const HWND hBox = Driver::WaitForNewWindow({}, 30000);
        ASSERT_NE(nullptr, hBox);
        const std::vector<std::string> texts = Driver::ReadChildTexts(hBox);
        Driver::SaveScreenshot(hBox, "remote-folder-refused-" + std::to_string(host.nPort));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Failed to establish connection"))
            << ::testing::PrintToString(texts);
        ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(dialog.WaitForEnd());
        EXPECT_EQ(IDCANCEL, dialog.Result());
        EXPECT_EQ("/", dialog.ChosenFolder());
    }
}

// OK takes both texts, also empty ones (the user's own account); Cancel keeps what was there.
TEST(CredentialsDialog, OkTakesTheTypedAccountAndCancelKeepsTheOldOne)
{
    struct CredentialsCase
    {
        int nButton;
        const char* pszUser;
        const char* pszPassword;
        const char* pszScreenshot;
    };
    const CredentialsCase cases[] = {
        {IDOK, "DOMAIN\\backup", "s3cret <b>", "credentials-typed"},
        {IDOK, "", "", "credentials-emptied"},
        {IDCANCEL, "old", "old password", "credentials-cancelled"},
    };
    for (const CredentialsCase& credentials : cases)
    {
        SCOPED_TRACE(credentials.pszScreenshot);
        CCredentialsDlg dialog;
        dialog.m_strUser = "old";
        dialog.m_strPassword = "old password";
        std::atomic<INT_PTR> nResult{-2};
        CUiThread thread([&]() { nResult = dialog.DoModal(); });
        const HWND hDialog = Driver::WaitForShownWindow("#32770", "User name and password");
        ASSERT_NE(nullptr, hDialog);
        EXPECT_EQ("old", Driver::ReadText(::GetDlgItem(hDialog, IDC_CREDENTIALS_USER)));
        EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(hDialog, IDC_CREDENTIALS_PASSWORD), GWL_STYLE) & ES_PASSWORD);
        Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_USER), "DOMAIN\\backup");
        Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_PASSWORD), "s3cret <b>");
        if (credentials.nButton == IDOK && *credentials.pszUser == '\0')
        {
            Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_USER), "");
            Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_PASSWORD), "");
        }
        Driver::SaveScreenshot(hDialog, credentials.pszScreenshot);
        Driver::Click(::GetDlgItem(hDialog, credentials.nButton));
        ASSERT_TRUE(thread.WaitDone());
        EXPECT_EQ(credentials.nButton, nResult);
        EXPECT_STREQ(credentials.pszUser, (const char*)dialog.m_strUser);
        EXPECT_STREQ(credentials.pszPassword, (const char*)dialog.m_strPassword);
    }
}

namespace
{
const int KEY_CONTROLS[] = {IDC_SFTP_PUBLIC_KEY_LABEL,  IDC_SFTP_PUBLIC_KEY,  IDC_SFTP_PUBLIC_KEY_BROWSE,
                            IDC_SFTP_PRIVATE_KEY_LABEL, IDC_SFTP_PRIVATE_KEY, IDC_SFTP_PRIVATE_KEY_BROWSE,
                            IDC_SFTP_PASSPHRASE_LABEL,  IDC_SFTP_PASSPHRASE};

int CountEnabled(HWND hDialog)
{
    int nEnabled = 0;
    for (int nID : KEY_CONTROLS)
        nEnabled += Driver::IsEnabled(::GetDlgItem(hDialog, nID)) ? 1 : 0;
    return nEnabled;
}
} // namespace

// The key controls follow the method, all eight at once; OK writes method, keys and passphrase
// into the destination as they stand (nothing is checked), Cancel leaves it untouched.
TEST(SftpAuthDialog, KeyControlsFollowTheMethodAndOnlyOkWritesTheDestination)
{
    for (const int nButton : {IDOK, IDCANCEL})
    {
        SCOPED_TRACE(nButton);
        HostInfo host = MakeServerFolder(SFTP_PASSWORD).host;
        host.strPublicKeyFile = "old.pub";
        const HostInfo before = host;
        CSftpAuthDlg dialog(&host);
        std::atomic<INT_PTR> nResult{-2};
        CUiThread thread([&]() { nResult = dialog.DoModal(); });
        const HWND hDialog = Driver::WaitForShownWindow("#32770", "SFTP Authentication Options");
        ASSERT_NE(nullptr, hDialog);
        const HWND hMethod = ::GetDlgItem(hDialog, IDC_SFTP_AUTH_METHOD);
        EXPECT_EQ((std::vector<std::string>{"Password Authentication", "Public Key Authentication",
                                            "Both Password & Public Key Authentication"}),
                  Driver::ReadComboItems(hMethod));
        EXPECT_EQ(0, CountEnabled(hDialog));
        EXPECT_EQ("old.pub", Driver::ReadText(::GetDlgItem(hDialog, IDC_SFTP_PUBLIC_KEY)));
        Driver::SaveScreenshot(hDialog, "sftp-auth-password");

        ASSERT_TRUE(Driver::ChooseComboItem(hMethod, HostInfo::AUTH_BOTH));
        EXPECT_TRUE(Driver::WaitFor([&]() { return CountEnabled(hDialog) == 8; }));
        ASSERT_TRUE(Driver::ChooseComboItem(hMethod, HostInfo::AUTH_PASSWORD));
        EXPECT_TRUE(Driver::WaitFor([&]() { return CountEnabled(hDialog) == 0; }));
        ASSERT_TRUE(Driver::ChooseComboItem(hMethod, HostInfo::AUTH_PUBLIC_KEY));
        EXPECT_TRUE(Driver::WaitFor([&]() { return CountEnabled(hDialog) == 8; }));
        Driver::Type(::GetDlgItem(hDialog, IDC_SFTP_PUBLIC_KEY), "");
        Driver::Type(::GetDlgItem(hDialog, IDC_SFTP_PRIVATE_KEY), "C:\\keys\\id_ed25519");
        Driver::Type(::GetDlgItem(hDialog, IDC_SFTP_PASSPHRASE), "phrase");
        Driver::SaveScreenshot(hDialog, "sftp-auth-public-key");
        Driver::Click(::GetDlgItem(hDialog, nButton));
        ASSERT_TRUE(thread.WaitDone());
        EXPECT_EQ(nButton, nResult);
        if (nButton == IDCANCEL)
        {
            EXPECT_TRUE(before == host);
            continue;
        }
        EXPECT_EQ(HostInfo::AUTH_PUBLIC_KEY, host.nAuthMethod);
        EXPECT_EQ("", host.strPublicKeyFile);
        EXPECT_EQ("C:\\keys\\id_ed25519", host.strPrivateKeyFile);
        EXPECT_EQ("phrase", host.strPassphrase);
        EXPECT_EQ(before.strPassword, host.strPassword);
    }
}

namespace
{
HWND FindVisibleWindowOf(DWORD nThreadId)
{
    HWND hFound = nullptr;
    if (nThreadId != 0)
        ::EnumThreadWindows(
            nThreadId,
            [](HWND hWnd, LPARAM lParam) {
                if (!::IsWindowVisible(hWnd))
                    return TRUE;
                *reinterpret_cast<HWND*>(lParam) = hWnd;
                return FALSE;
            },
            (LPARAM)&hFound);
    return hFound;
}

// The picture a message box shows: the icon of its icon static.
HICON MessageBoxIcon(HWND hBox)
{
    for (HWND hChild = ::GetWindow(hBox, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        if (Driver::ReadClassName(hChild) == "Static" && (::GetWindowLongA(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return (HICON)::SendMessageA(hChild, STM_GETICON, 0, 0);
    return nullptr;
}

// The window a host page lives in, as the Where page would hold it: it counts the page's
// "modified" messages.
class CHostParent : public CWnd
{
public:
    std::atomic<int> m_nChanges{0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HOST_INFO_CHANGED)
            ++m_nChanges;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A host page shown in its parent on a thread of its own; Apply runs on another thread, as a
// click would run it, so that the test can answer what it shows.
template <typename TPage>
class CRunningHostPage
{
public:
    CRunningHostPage(HostInfo& host, int nMode = 0) : m_nMode(nMode), m_page(&m_nMode, &host)
    {
        m_pThread.reset(new CUiThread([this]() {
            m_parent.CreateEx(0, "STATIC", "Host page", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 420, 360),
                              nullptr, 0);
            m_page.Create(m_page.m_nIDTemplate, &m_parent);
            m_page.ShowWindow(SW_SHOW);
            m_hPage = m_page.m_hWnd;
            MSG msg;
            while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
            {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            m_page.DestroyWindow();
            m_parent.DestroyWindow();
        }));
        Driver::WaitFor([&]() { return m_hPage != nullptr; });
    }
    HWND Page() const { return m_hPage; }
    HWND Item(int nID) const { return ::GetDlgItem(m_hPage, nID); }
    int Changes() const { return m_parent.m_nChanges; }
    // The picture of the last message Apply showed.
    HICON MessageIcon() const { return m_hMessageIcon; }

    // Applies the page; a message it shows is answered with OK and its texts kept.
    bool Apply(CString& strProblem, std::vector<std::string>* pMessage = nullptr)
    {
        std::atomic<DWORD> nThreadId{0};
        bool bApplied = false;
        std::thread apply([&]() {
            nThreadId = ::GetCurrentThreadId();
            bApplied = m_page.Apply(strProblem);
        });
        if (pMessage != nullptr)
        {
            // The message belongs to the thread that applies; its texts come a moment after it.
            HWND hBox = nullptr;
            Driver::WaitFor([&]() {
                hBox = FindVisibleWindowOf(nThreadId);
                *pMessage = hBox ? Driver::ReadChildTexts(hBox) : std::vector<std::string>();
                return !pMessage->empty();
            });
            if (hBox != nullptr)
            {
                m_hMessageIcon = MessageBoxIcon(hBox);
                Driver::SaveScreenshot(hBox, "host-page-port-refused");
                ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            }
        }
        apply.join();
        return bApplied;
    }

private:
    int m_nMode;
    TPage m_page;
    CHostParent m_parent;
    std::atomic<HWND> m_hPage{nullptr};
    std::unique_ptr<CUiThread> m_pThread;
    HICON m_hMessageIcon = nullptr;
};

std::string Text(HWND hWnd) { return Driver::ReadText(hWnd); }

} // namespace

// What the FTP page stores: an empty user logs in anonymously (the edit stays empty), a folder
// gets one closing "/", an empty folder becomes the login's home folder. A server that refuses
// the login leaves the folder empty and says why, instead of taking the server's root.
TEST(FtpHostPage, ApplyStoresTheLoginAndFolderAndRefusesWhatItCannotReach)
{
    struct ApplyCase
    {
        const char* pszName;
        const char* pszUser;
        const char* pszPassword;
        const char* pszFolder;
        bool bApplied;
        const char* pszStoredUser;
        const char* pszStoredFolder;   // null: any home folder with its closing "/"
    };
    const ApplyCase cases[] = {
        {"anonymous", "", "", "/pub//  ", true, "anonymous", "/pub/"},
        {"home folder", VK_VSFTPD_USER, VK_VSFTPD_PASSWORD, "", true, VK_VSFTPD_USER, nullptr},
        {"only slashes", VK_VSFTPD_USER, VK_VSFTPD_PASSWORD, " // ", true, VK_VSFTPD_USER, "/"},
        {"refused login", VK_VSFTPD_USER, "not the password", "", false, VK_VSFTPD_USER, ""},
    };
    for (const ApplyCase& apply : cases)
    {
        SCOPED_TRACE(apply.pszName);
        HostInfo host = vsftpd::Host(vsftpd::Plain);
        host.strFolder.clear();
        CRunningHostPage<CFtpHostInfoDlg> page(host);
        ASSERT_NE(nullptr, page.Page());
        EXPECT_EQ("Standard FTP", Text(page.Item(IDC_FTP_PROTOCOL)));
        Driver::Type(page.Item(IDC_HOST_USER), apply.pszUser);
        Driver::Type(page.Item(IDC_HOST_PASSWORD), apply.pszPassword);
        Driver::Type(page.Item(IDC_HOST_FOLDER), apply.pszFolder);
        EXPECT_TRUE(Driver::WaitFor([&]() { return page.Changes() > 0; }));
        CString strProblem;
        EXPECT_EQ(apply.bApplied, page.Apply(strProblem)) << (const char*)strProblem;
        Driver::SaveScreenshot(page.Page(), std::string("ftp-host-page-") + apply.pszName);
        EXPECT_EQ(apply.pszStoredUser, host.strUser);
        EXPECT_EQ(apply.pszUser, Text(page.Item(IDC_HOST_USER)));
        if (apply.pszStoredUser == std::string("anonymous"))
        {
            EXPECT_EQ(GetAnonymousPassword(), host.strPassword);
        }
        if (apply.pszStoredFolder != nullptr)
        {
            EXPECT_EQ(apply.pszStoredFolder, host.strFolder);
        }
        else
        {
            EXPECT_TRUE(!host.strFolder.empty() && host.strFolder.back() == '/') << host.strFolder;
        }
        EXPECT_EQ(host.strFolder, Text(page.Item(IDC_HOST_FOLDER)));
        if (!apply.bApplied)
        {
            EXPECT_NE(std::string::npos, std::string(strProblem).find("Reason: ")) << (const char*)strProblem;
        }
    }
}

// A port outside 1 to 65535 is refused with a message and stores nothing.
TEST(FtpHostPage, PortOutsideItsRangeIsRefused)
{
    for (const char* pszPort : {"0", "65536", "99999"})
    {
        SCOPED_TRACE(pszPort);
        HostInfo host = vsftpd::Host(vsftpd::Plain);
        host.strFolder = "/kept/";
        const HostInfo before = host;
        CRunningHostPage<CFtpHostInfoDlg> page(host);
        Driver::Type(page.Item(IDC_HOST_PORT), pszPort);
        CString strProblem;
        std::vector<std::string> message;
        EXPECT_FALSE(page.Apply(strProblem, &message));
        EXPECT_FALSE(message.empty());
        // The error icon, as every other refusal of the pages shows it.
        EXPECT_EQ(::LoadIcon(nullptr, IDI_ERROR), page.MessageIcon());
        EXPECT_TRUE(before == host);
    }
}

// The SFTP page takes the login's home folder on the real server, and leaves the folder empty
// with the connection's error when the server refuses the login (the root "/" of an SFTP server
// is the whole machine's).
TEST(SftpHostPage, EmptyFolderBecomesTheHomeFolderOrStaysEmptyWhenTheLoginFails)
{
    for (const bool bRightPassword : {true, false})
    {
        SCOPED_TRACE(bRightPassword);
        HostInfo host = MakeServerFolder(SFTP_PASSWORD).host;
        if (!bRightPassword)
            host.strPassword = "not the password";
        host.strFolder.clear();
        CRunningHostPage<CSftpHostInfoDlg> page(host);
        CString strProblem;
        EXPECT_EQ(bRightPassword, page.Apply(strProblem)) << (const char*)strProblem;
        Driver::SaveScreenshot(page.Page(), bRightPassword ? "sftp-host-page-home" : "sftp-host-page-refused");
        if (bRightPassword)
        {
            EXPECT_TRUE(host.strFolder.size() > 1 && host.strFolder.back() == '/') << host.strFolder;
        }
        else
        {
            EXPECT_EQ("", host.strFolder);
            EXPECT_NE(std::string::npos, std::string(strProblem).find("Reason: "));
        }
        EXPECT_EQ(host.strFolder, Text(page.Item(IDC_HOST_FOLDER)));
    }
}

// A folder is stored with exactly one closing "\"; a relative one is refused, since the engine
// would resolve it against its own working folder.
TEST(LanHostPage, ApplyKeepsFullPathsWithOneSeparatorAndRefusesRelativeOnes)
{
    struct FolderCase
    {
        const char* pszTyped;
        bool bApplied;
        const char* pszStored;
    };
    const FolderCase cases[] = {
        {"C:\\", true, "C:\\"},
        {"D:\\Backup\\ \\  ", true, "D:\\Backup\\"},
        {"\\\\server\\share", true, "\\\\server\\share\\"},
        {" \\ ", true, ""},
        {"backup", false, "kept\\"},
        {"backup\\daily", false, "kept\\"},
    };
    for (const FolderCase& folder : cases)
    {
        SCOPED_TRACE(folder.pszTyped);
        HostInfo host;
        host.strFolder = "kept\\";
        CRunningHostPage<CLanHostInfoDlg> page(host);
        Driver::Type(page.Item(IDC_LAN_FOLDER), folder.pszTyped);
        CString strProblem;
        EXPECT_EQ(folder.bApplied, page.Apply(strProblem));
        EXPECT_EQ(folder.pszStored, host.strFolder);
        EXPECT_EQ(folder.bApplied, strProblem.IsEmpty()) << (const char*)strProblem;
    }
}

namespace
{
// The dialog the host page opened, a top-level window of this process with the title.
HWND WaitForDialogTitled(const char* pszTitle)
{
    return Driver::WaitForShownWindow("#32770", pszTitle);
}
}   // namespace

// The link "different user name" opens "User name and password" on the page's account; only an
// account that differs (also in case alone) marks the Where page modified, and Apply stores it.
TEST(LanHostPage, TheLinkEditsTheShareAccountAndOnlyAChangeMarksThePage)
{
    struct AccountCase
    {
        const char* pszName;
        int nButton;
        const char* pszUser;
        const char* pszPassword;
        bool bMarks;
    };
    const AccountCase cases[] = {
        {"typed", IDOK, "DOMAIN\\keeper", "share secret", true},
        {"unchanged", IDOK, "DOMAIN\\keeper", "share secret", false},
        {"case of the user", IDOK, "domain\\keeper", "share secret", true},
        {"cancelled", IDCANCEL, "someone else", "", false},
    };
    HostInfo host;
    host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    host.strFolder = "\\\\server\\share\\";
    CRunningHostPage<CLanHostInfoDlg> page(host);
    ASSERT_NE(nullptr, page.Page());
    std::string strUser, strPassword;
    for (const AccountCase& account : cases)
    {
        SCOPED_TRACE(account.pszName);
        const int nChangesBefore = page.Changes();
        ASSERT_TRUE(ClickFirstLink(page.Item(IDC_LAN_CREDENTIALS_LINK)));
        const HWND hDialog = WaitForDialogTitled("User name and password");
        ASSERT_NE(nullptr, hDialog) << "the link opened no dialog";
        EXPECT_EQ(strUser, Text(::GetDlgItem(hDialog, IDC_CREDENTIALS_USER)));
        EXPECT_EQ(strPassword, Text(::GetDlgItem(hDialog, IDC_CREDENTIALS_PASSWORD)));
        Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_USER), account.pszUser);
        Driver::Type(::GetDlgItem(hDialog, IDC_CREDENTIALS_PASSWORD), account.pszPassword);
        Driver::Click(::GetDlgItem(hDialog, account.nButton));
        ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
        // The page's thread has handled the dialog's end and what it posted.
        ASSERT_TRUE(WaitForPostedMessages(page.Item(IDC_LAN_FOLDER)));
        EXPECT_EQ(account.bMarks ? nChangesBefore + 1 : nChangesBefore, page.Changes());
        if (account.nButton == IDOK)
        {
            strUser = account.pszUser;
            strPassword = account.pszPassword;
        }
    }
    Driver::SaveScreenshot(page.Page(), "lan-host-page-account");
    CString strProblem;
    EXPECT_TRUE(page.Apply(strProblem)) << (const char*)strProblem;
    EXPECT_EQ("domain\\keeper", host.strUser);
    EXPECT_EQ("share secret", host.strPassword);
    // A local path is no mapped share: it stays as typed.
    EXPECT_EQ("\\\\server\\share\\", host.strFolder);
}

// "Advanced" opens the authentication options on the destination itself: the key files come from
// the pickers, OK writes method, keys and passphrase, and the Where page is not marked modified.
TEST(SftpHostPage, AdvancedTakesTheKeyFilesFromThePickersWithoutMarkingThePage)
{
    CTestTempFolder keys("sftpkeys");
    keys.File("id_test.pub", "ssh-ed25519 AAAA test");
    keys.File("id_test", "private");
    HostInfo host = MakeServerFolder(SFTP_PASSWORD).host;
    CRunningHostPage<CSftpHostInfoDlg> page(host);
    ASSERT_NE(nullptr, page.Page());
    Driver::WaitForPainted(page.Page());
    const int nChangesBefore = page.Changes();
    Driver::Click(page.Item(IDC_SFTP_ADVANCED));
    const HWND hDialog = WaitForDialogTitled("SFTP Authentication Options");
    ASSERT_NE(nullptr, hDialog);
    ASSERT_TRUE(Driver::ChooseComboItem(::GetDlgItem(hDialog, IDC_SFTP_AUTH_METHOD), HostInfo::AUTH_PUBLIC_KEY));
    ASSERT_TRUE(Driver::WaitFor([&]() { return CountEnabled(hDialog) == 8; }));
    struct PickerCase
    {
        int nButton;
        const char* pszTitle;
        int nEdit;
        std::string strFile;
    };
    const PickerCase pickers[] = {
        {IDC_SFTP_PUBLIC_KEY_BROWSE, "SFTP Public Key", IDC_SFTP_PUBLIC_KEY, keys / "id_test.pub"},
        {IDC_SFTP_PRIVATE_KEY_BROWSE, "SFTP Private Key", IDC_SFTP_PRIVATE_KEY, keys / "id_test"},
    };
    for (const PickerCase& picker : pickers)
    {
        SCOPED_TRACE(picker.pszTitle);
        Driver::Click(::GetDlgItem(hDialog, picker.nButton));
        HWND hPicker = WaitForDialogTitled(picker.pszTitle);
        ASSERT_NE(nullptr, hPicker) << "no picker opened";
        Driver::SaveScreenshot(hPicker, std::string("sftp-auth-picker-") +
                                            (picker.nEdit == IDC_SFTP_PUBLIC_KEY ? "public" : "private"));
        Driver::Type(FileNameEdit(hPicker), picker.strFile);
        Driver::Click(::GetDlgItem(hPicker, IDOK));
        ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hPicker); }));
        EXPECT_TRUE(Driver::WaitFor([&]() {
            return ::lstrcmpiA(Text(::GetDlgItem(hDialog, picker.nEdit)).c_str(), picker.strFile.c_str()) == 0;
        })) << Text(::GetDlgItem(hDialog, picker.nEdit));
    }
    Driver::Type(::GetDlgItem(hDialog, IDC_SFTP_PASSPHRASE), "phrase");
    Driver::SaveScreenshot(hDialog, "sftp-auth-keys-picked");
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hDialog); }));
    ASSERT_TRUE(WaitForPostedMessages(page.Item(IDC_HOST_USER)));
    EXPECT_EQ(HostInfo::AUTH_PUBLIC_KEY, host.nAuthMethod);
    EXPECT_EQ(0, ::lstrcmpiA((keys / "id_test.pub").c_str(), host.strPublicKeyFile.c_str())) << host.strPublicKeyFile;
    EXPECT_EQ(0, ::lstrcmpiA((keys / "id_test").c_str(), host.strPrivateKeyFile.c_str())) << host.strPrivateKeyFile;
    EXPECT_EQ("phrase", host.strPassphrase);
    EXPECT_EQ(nChangesBefore, page.Changes());
}

// Every empty edit of the three host pages shows its grey prompt; typed text replaces it.
TEST(HostPages, EmptyEditsShowTheirGreyPrompts)
{
    const int kServerEdits[] = {IDC_HOST_ADDRESS, IDC_HOST_USER, IDC_HOST_PASSWORD, IDC_HOST_FOLDER, IDC_HOST_PORT};
    const auto ExpectPrompts = [](HWND hPage, const std::vector<int>& edits, const char* pszPage) {
        Driver::WaitForPainted(hPage);
        for (int nID : edits)
            Driver::Type(::GetDlgItem(hPage, nID), "");
        Driver::SaveScreenshot(hPage, std::string("host-page-prompts-") + pszPage);
        for (int nID : edits)
        {
            const HWND hEdit = ::GetDlgItem(hPage, nID);
            const int nPrompt = GreyTextPixels(hEdit);
            // (One digit: the port takes no other text, and its prompt is a short word.)
            Driver::Type(hEdit, "1");
            EXPECT_GT(nPrompt, GreyTextPixels(hEdit) + 10) << pszPage << " " << nID;
        }
    };
    HostInfo ftp;
    ftp.nProtocol = HostInfo::PROTOCOL_FTP;
    CRunningHostPage<CFtpHostInfoDlg> ftpPage(ftp);
    ExpectPrompts(ftpPage.Page(), std::vector<int>(std::begin(kServerEdits), std::end(kServerEdits)), "ftp");
    HostInfo sftp;
    sftp.nProtocol = HostInfo::PROTOCOL_SFTP;
    CRunningHostPage<CSftpHostInfoDlg> sftpPage(sftp);
    ExpectPrompts(sftpPage.Page(), std::vector<int>(std::begin(kServerEdits), std::end(kServerEdits)), "sftp");
    HostInfo lan;
    lan.nProtocol = HostInfo::PROTOCOL_LOCAL;
    CRunningHostPage<CLanHostInfoDlg> lanPage(lan);
    ExpectPrompts(lanPage.Page(), {IDC_LAN_FOLDER}, "lan");
}
