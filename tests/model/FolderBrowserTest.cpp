/*
 * Checks that browsing for a folder starts at the remembered path, and stores a new one only when
 * a folder was really chosen. Most tests install a scripted browser through SetFolderBrowserShell
 * and look at what it was handed and what came back. The last one opens the shell's own dialog,
 * which blocks the test's thread, while a second thread waits for the dialog and presses a button.
 * The remembered path lives in a registry key named after the process id, so that test programs
 * running side by side do not share it.
 */
#include "model/FolderBrowser.h"

#include "tests/support/OperationLimit.h"
#include "tests/support/TempFolder.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <thread>

namespace
{

// Answers as the person would: confirms with a chosen path (empty: the shell names none) or
// cancels, and remembers what it was shown.
class CScriptedBrowser : public IFolderBrowserShell
{
public:
    bool Browse(HWND hOwner, const std::string& strTitle, const std::string& strStart, IFolderTest* pTest,
                std::string& strChosen) override
    {
        ++nCalls;
        hSeenOwner = hOwner;
        strSeenTitle = strTitle;
        strSeenStart = strStart;
        pSeenTest = pTest;
        // Filled in even when the answer is to cancel, so a test can tell whether the caller
        // ignores the path in that case.
        strChosen = strAnswer;
        return bConfirm;
    }

    bool bConfirm = true;
    std::string strAnswer;
    int nCalls = 0;
    HWND hSeenOwner = nullptr;
    std::string strSeenTitle;
    std::string strSeenStart;
    IFolderTest* pSeenTest = nullptr;
};

class FolderBrowserTest : public ::testing::Test
{
protected:
    // m_lastPath is built from m_strKey, so the key has to be declared first: members are
    // initialised in the order of their declaration.
    FolderBrowserTest()
        : m_strKey("Software\\VaultkeepTest\\FolderBrowserTest_" + std::to_string(::GetCurrentProcessId())),
          m_lastPath(HKEY_CURRENT_USER, m_strKey.c_str(), "LastPath")
    {
    }
    ~FolderBrowserTest() override
    {
        // The scripted browser is a local of the test body and no longer exists here, so the
        // pointer to it must not stay installed.
        SetFolderBrowserShell(nullptr);
        RegDeleteKeyTree(HKEY_CURRENT_USER, m_strKey.c_str());
    }

    std::string LastPath() const { return CRegistryValue(m_lastPath).GetString(); }

    std::string m_strKey;
    RegValueInfo m_lastPath;
};

// Written by the pressing thread and read by the test. This works without a lock because the test
// resets it before the thread starts and reads it only after the join.
HWND s_hFound = nullptr;

// The text of the folder that the dialog's tree has selected.
std::string SelectedFolderName(HWND hDialog)
{
    // The callback cannot capture anything, so it returns the handle through lParam. FALSE ends
    // the search at the first tree; TRUE goes on to the next child.
    HWND hTree = nullptr;
    ::EnumChildWindows(
        hDialog,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            char szClass[32] = "";
            ::GetClassNameA(hWnd, szClass, sizeof(szClass));
            if (std::string(szClass) != WC_TREEVIEWA)
                return TRUE;
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hTree));
    // The caret item is the selected one. The call runs on the pressing thread and waits until the
    // dialog's thread handles the message; the text pointer below is valid there because both
    // threads belong to one process.
    const HTREEITEM hItem = hTree ? (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0) : nullptr;
    char szText[MAX_PATH] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = szText;
    item.cchTextMax = sizeof(szText);
    if (hItem == nullptr || !::SendMessageA(hTree, TVM_GETITEMA, 0, (LPARAM)&item))
        return std::string();
    return szText;
}

// The name the shell shows for a folder, as its browser's tree does.
std::string ShownName(const std::string& strFolder)
{
    SHFILEINFOA info = {};
    if (!::SHGetFileInfoA(strFolder.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME))
        return std::string();
    return info.szDisplayName;
}

// Presses a button of the first dialog that the given thread shows, once the dialog shows the
// start folder selected; strSelected receives what it showed selected last.
void PressDialogButton(DWORD dwThreadId, const std::string& strStart, int nButton, std::atomic<bool>& bPressed,
                       std::string& strSelected)
{
    const std::string strWanted = ShownName(strStart);
    // The unsigned difference stays right when the tick count wraps round to zero. The pause is in
    // the loop's last part, so that each "continue" waits 50 ms too.
    for (const DWORD dwStart = ::GetTickCount(); ::GetTickCount() - dwStart < OPERATION_LIMIT_MS; ::Sleep(50))
    {
        ::EnumThreadWindows(
            dwThreadId,
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                char szClass[32] = "";
                ::GetClassNameA(hWnd, szClass, sizeof(szClass));
                // This is the window class of standard dialogs. A hidden one is passed over, as it
                // may still be under construction.
                if (std::string(szClass) != "#32770" || !::IsWindowVisible(hWnd))
                    return TRUE;
                *reinterpret_cast<HWND*>(lParam) = hWnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&s_hFound));
        if (s_hFound == nullptr)
            continue;
        // Stored on each round, so that a failing test can report what was selected last.
        strSelected = SelectedFolderName(s_hFound);
        // A visible dialog may not have selected its start folder yet, and pressing OK too early
        // would return some other folder.
        if (strWanted.empty() || strSelected != strWanted)
            continue;
        ::PostMessageA(s_hFound, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), 0);
        // The message is only posted, so this says that the button was pressed and not that the
        // dialog has closed.
        bPressed = true;
        return;
    }
    // Nothing else would end the dialog, and the test waits for it.
    if (s_hFound != nullptr)
        ::PostMessageA(s_hFound, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}   // namespace

TEST_F(FolderBrowserTest, ConfirmedFolderIsReturnedAndRemembered)
{
    CScriptedBrowser browser;
    SetFolderBrowserShell(&browser);
    browser.strAnswer = "C:\\Chosen";
    std::string strFolder = "before";
    // The window handle is made up. That does no harm here, as the scripted browser just records
    // it.
    EXPECT_EQ(1, BrowseForFolderLastPath("ICQ Data", (HWND)0x1234, strFolder, nullptr, m_lastPath));
    EXPECT_EQ("C:\\Chosen", strFolder);
    EXPECT_EQ("C:\\Chosen", LastPath());
    EXPECT_EQ("", browser.strSeenStart);   // nothing remembered yet: the browser's default
    EXPECT_EQ("ICQ Data", browser.strSeenTitle);
    EXPECT_EQ((HWND)0x1234, browser.hSeenOwner);

    // The next browse starts there.
    browser.strAnswer = "C:\\Next";
    EXPECT_EQ(1, BrowseForFolderLastPath("Again", nullptr, strFolder, nullptr, m_lastPath));
    EXPECT_EQ("C:\\Chosen", browser.strSeenStart);
    EXPECT_EQ("C:\\Next", strFolder);
}

TEST_F(FolderBrowserTest, ConfirmedItemWithoutPathIsNoChoice)
{
    CScriptedBrowser browser;
    SetFolderBrowserShell(&browser);
    ASSERT_TRUE(CRegistryValue(m_lastPath).SetString("C:\\Start"));
    browser.strAnswer.clear();   // confirmed, but the shell names no path for the item
    std::string strFolder = "unchanged";
    // The same result as for a cancelled dialog, and neither the output string nor the remembered
    // path is touched.
    EXPECT_EQ(0, BrowseForFolderLastPath("Title", nullptr, strFolder, nullptr, m_lastPath));
    EXPECT_EQ("unchanged", strFolder);
    EXPECT_EQ("C:\\Start", LastPath());
    // The person is not asked a second time.
    EXPECT_EQ(1, browser.nCalls);
}

TEST_F(FolderBrowserTest, StartFolderLosesOneTrailingBackslash)
{
    CScriptedBrowser browser;
    SetFolderBrowserShell(&browser);
    browser.strAnswer = "C:\\Picked";
    struct Case
    {
        const char* pszInitial;
        const char* pszSeen;
    } cases[] = {{nullptr, ""},
                 {"", ""},
                 {"C:\\Data\\", "C:\\Data"},
                 {"C:\\Data", "C:\\Data"},
                 {"\\\\srv\\share\\\\", "\\\\srv\\share\\"}};
    // The last case ends in two backslashes and keeps one of them, so exactly one is removed. No
    // start path and an empty one look the same to the browser.
    for (const Case& c : cases)
    {
        std::string strResult;
        EXPECT_TRUE(BrowseForFolder(c.pszInitial, "T", nullptr, &strResult, nullptr));
        EXPECT_EQ(c.pszSeen, browser.strSeenStart) << (c.pszInitial ? c.pszInitial : "(none)");
        EXPECT_EQ("C:\\Picked", strResult);
    }
}

TEST_F(FolderBrowserTest, CancelChangesNothing)
{
    CScriptedBrowser browser;
    SetFolderBrowserShell(&browser);
    ASSERT_TRUE(CRegistryValue(m_lastPath).SetString("D:\\Kept"));
    browser.bConfirm = false;
    browser.strAnswer = "C:\\Ignored";
    std::string strFolder = "unchanged";
    EXPECT_EQ(0, BrowseForFolderLastPath("Title", nullptr, strFolder, nullptr, m_lastPath));
    EXPECT_EQ("unchanged", strFolder);
    EXPECT_EQ("D:\\Kept", LastPath());
    EXPECT_EQ("D:\\Kept", browser.strSeenStart);
}

TEST_F(FolderBrowserTest, ShellBrowserOpensAtTheLastPathAndReturnsTheSelection)
{
    char szWindows[MAX_PATH] = "";
    ::GetWindowsDirectoryA(szWindows, MAX_PATH);
    const std::string strStart = szWindows;
    ASSERT_TRUE(CRegistryValue(m_lastPath).SetString(strStart));

    std::atomic<bool> bPressed(false);
    std::string strSelected;
    s_hFound = nullptr;
    // Started before the browse, which does not return until the dialog ends. The thread id is
    // that of this thread, as the dialog's window belongs to it. std::ref is needed because
    // std::thread would otherwise copy the arguments.
    std::thread presser(PressDialogButton, ::GetCurrentThreadId(), strStart, IDOK, std::ref(bPressed),
                        std::ref(strSelected));
    std::string strFolder;
    const int nResult = BrowseForFolderLastPath("Pick a folder", nullptr, strFolder, nullptr, m_lastPath);
    // Comes before the checks because a failing ASSERT leaves the function, and destroying a
    // thread that was not joined ends the program.
    presser.join();
    ASSERT_NE(nullptr, s_hFound) << "the shell's browser did not show";
    ASSERT_TRUE(bPressed) << "the browser showed \"" << strSelected << "\" selected, not the start folder " << strStart;
    EXPECT_EQ(1, nResult);
    // Letter case is ignored, since the shell may spell the path differently from
    // GetWindowsDirectory.
    EXPECT_EQ(0, lstrcmpiA(strStart.c_str(), strFolder.c_str())) << strFolder;

    // Flag and handle are reset, or the second round could pass on what the first one left behind.
    bPressed = false;
    s_hFound = nullptr;
    ASSERT_TRUE(CRegistryValue(m_lastPath).SetString("C:\\"));
    std::thread canceller(PressDialogButton, ::GetCurrentThreadId(), "C:\\", IDCANCEL, std::ref(bPressed),
                          std::ref(strSelected));
    strFolder = "unchanged";
    EXPECT_EQ(0, BrowseForFolderLastPath("Pick a folder", nullptr, strFolder, nullptr, m_lastPath));
    canceller.join();
    EXPECT_TRUE(bPressed) << "the browser showed \"" << strSelected << "\" selected, not C:\\";
    EXPECT_EQ("unchanged", strFolder);
    EXPECT_EQ("C:\\", LastPath());
}
