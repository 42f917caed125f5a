// The pickers on the shell's real folder browser and the system's file dialogs.

#include "gui/wizard/FilePickers.h"

#include "FileDialogItems.h"
#include "QuietFolder.h"
#include "TreeItems.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <shlobj.h>

namespace
{
// Opens each picker on a thread of its own, finds its window on the display, works it as a user
// would and checks the returned BOOL and path. OpenPicker ties the two threads together: the
// picker's thread fills in the results, and a test reads the path only after Ended has confirmed
// that the thread is done. A test must therefore first press the button that closes the window.
// The folder browser is steered through its tree, and its OK button is polled because it follows
// the selection with a delay. The folder test behind that button is also called directly, without
// a window.
typedef CWindowDriver Driver;

// A picker run on a thread of its own; the window it opens is found on the display.
struct OpenPicker
{
    // -2 is neither TRUE nor FALSE, so it means that the picker has not returned yet. It is atomic
    // because the test's thread may read it while the picker's thread is still running.
    std::atomic<BOOL> bResult{-2};
    // The marker text shows whether a picker wrote to the string: after Cancel it must still be
    // there.
    std::string strResult = "untouched";
    std::unique_ptr<CUiThread> pThread;
    HWND hDialog = nullptr;

    // Returns once the window is found and painted. If none appears hDialog stays null, so a test
    // asserts it before using it. The thread works on this object's members, so the object must
    // outlive the thread.
    explicit OpenPicker(std::function<BOOL(std::string*)> picker)
    {
        // The picker is captured by value: the parameter ends with the constructor, while the
        // thread goes on using it. The apartment is opened on this same thread because COM is
        // initialized per thread, and the shell's browser needs it.
        pThread.reset(new CUiThread([this, picker]() {
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // The picker fills strResult before its return value is stored here, so any value
            // other than -2 means the string is final.
            bResult = picker(&strResult);
            ::CoUninitialize();
        }));
        hDialog = Driver::WaitForNewWindow({});
        if (hDialog)
            Driver::WaitForPainted(hDialog);
    }
    bool Ended() { return pThread->WaitDone(); }
};

// Ignores case, as Windows file names do, but nothing else: "C:\set" and "C:\set\" differ here, so
// callers cut the separator first.
bool SamePath(const std::string& a, const std::string& b)
{
    return ::lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Cuts one trailing backslash, so "C:\set\" becomes "C:\set"; a forward slash stays, and an empty
// path stays empty.
std::string WithoutSeparator(std::string strPath)
{
    if (!strPath.empty() && strPath.back() == '\\')
        strPath.pop_back();
    return strPath;
}

HWND BrowserOkButton(HWND hBrowser)
{
    return ::GetDlgItem(hBrowser, IDOK);
}

// The browser settles OK after the selection's messages: wait for the state.
bool OkBecomes(HWND hBrowser, bool bEnabled)
{
    // One read right after a selection could still see the state left by the previous one, so
    // every try waits for the window to be painted and then reads the button anew.
    return Driver::WaitFor(
        [&]() {
        Driver::WaitForPainted(hBrowser);
        return Driver::IsEnabled(BrowserOkButton(hBrowser)) == bEnabled;
        });
}

// Opens "My Computer", the C: drive and the named folder below it, as the user clicks them open.
HTREEITEM OpenBrowserFolder(HWND hTree, const std::string& strFolder)
{
    // The browser fills in a folder's children when it is expanded, so each level is opened before
    // its child is looked up. Null comes back when a level is missing.
    HTREEITEM hItem = (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hItem);
    hItem = FindTreeChild(hTree, hItem, "My Computer");
    if (hItem == nullptr)
        return nullptr;
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hItem);
    HTREEITEM hDrive = nullptr;
    // The drive's text has a label before the letter, as in "Local Disk (C:)", and the label
    // differs between machines, so only the "(C:)" part is compared.
    for (const std::string& strText : TreeChildTexts(hTree, hItem))
        if (strText.find("(C:)") != std::string::npos)
            hDrive = FindTreeChild(hTree, hItem, strText);
    if (hDrive == nullptr)
        return nullptr;
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hDrive);
    hItem = FindTreeChild(hTree, hDrive, strFolder);
    // The folder found is opened as well, because the caller goes on to look up the folders inside
    // it.
    if (hItem != nullptr)
        ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hItem);
    return hItem;
}

// Pairs of a shown name and a pattern, each ended by a zero character. The list ends with an empty
// string, which the literal's own terminator supplies after the last written one.
const char kConfigFilter[] = "Vaultkeep Configuration Files (*.vkc)\0*.vkc\0All Files\0*.*\0";

}   // namespace

TEST(FolderHasDatabaseFile, AcceptsOnlyFoldersHoldingTheSettingsFile)
{
    CTestTempFolder folder("dbtest");
    // The name must match as a whole but in any case: "BACKUP.VKD" counts, "backup.vkd.old" does
    // not.
    folder.File("lower\\backup.vkd");
    folder.File("upper\\BACKUP.VKD");
    folder.File("other\\backup.vkd.old");
    folder.File("other\\notes.txt");
    folder.Folder("empty");
    folder.File("nested\\inner\\backup.vkd");
    struct Case
    {
        std::string strFolder;
        bool bAccepted;
    } cases[] = {
        {folder / "lower", true},    {folder / "lower\\", true},
        {folder / "upper", true},    {WithoutSeparator(folder / "upper/"), true},
        {folder / "other", false},   {folder / "empty", false},
        {folder / "nested", false},   // only the folder itself counts
        {folder / "missing", false},
    };
    FolderHasDatabaseFile test;
    for (const Case& c : cases)
        EXPECT_EQ(c.bAccepted, test.Accept(c.strFolder.c_str())) << c.strFolder;
}

TEST(BackupFolderBrowser, OkFollowsTheSettingsFileAndReturnsTheFolder)
{
    CQuietFolder folder;
    folder.File("set\\Backup.VKD");
    folder.File("plain\\a.txt");
    OpenPicker open([](std::string* pResult) { return BrowseForBackupFolder("Find Backup Set", nullptr, pResult); });
    ASSERT_NE(nullptr, open.hDialog);
    EXPECT_NE(nullptr, Driver::FindChild(open.hDialog, nullptr, "Find Backup Set"));
    EXPECT_TRUE(OkBecomes(open.hDialog, false)) << "the drive's root holds no backup set";
    const HWND hEdit = Driver::FindChild(open.hDialog, "Edit", nullptr);
    EXPECT_TRUE(hEdit == nullptr || !Driver::IsVisible(hEdit)) << "no edit box with a folder test";
    Driver::SaveScreenshot(open.hDialog, "backup_folder_browser_start");

    // The user opens the tree down to the folders and clicks between them.
    const HWND hTree = Driver::FindChild(open.hDialog, "SysTreeView32", nullptr);
    // The name is looked up directly below the C: drive, so the test's folder has to lie in the
    // drive's root.
    const HTREEITEM hFolder = OpenBrowserFolder(hTree, folder.Name());
    ASSERT_NE(nullptr, hFolder) << ::testing::PrintToString(Driver::ReadTreeItems(hTree));
    const HTREEITEM hSet = FindTreeChild(hTree, hFolder, "set");
    const HTREEITEM hPlain = FindTreeChild(hTree, hFolder, "plain");
    ASSERT_TRUE(hSet && hPlain) << ::testing::PrintToString(TreeChildTexts(hTree, hFolder));
    ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hPlain);
    EXPECT_TRUE(OkBecomes(open.hDialog, false));
    Driver::SaveScreenshot(open.hDialog, "backup_folder_browser_plain_folder");
    // Starting from the plain folder, this order switches OK on, off and on again, so both changes
    // are seen. It ends on the backup set, which the click on OK below relies on.
    for (HTREEITEM hItem : {hSet, hPlain, hSet})
    {
        ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hItem);
        EXPECT_TRUE(OkBecomes(open.hDialog, hItem == hSet));
    }
    Driver::SaveScreenshot(open.hDialog, "backup_folder_browser_backup_set");

    Driver::Click(BrowserOkButton(open.hDialog));
    ASSERT_TRUE(open.Ended());
    EXPECT_EQ(TRUE, open.bResult);
    EXPECT_TRUE(SamePath(folder / "set", open.strResult)) << open.strResult;
}

TEST(FolderBrowser, StartsAtTheGivenFolderWithAnEditBoxAndCancelLeavesTheResult)
{
    CQuietFolder folder;
    folder.File("start\\a.txt");
    const std::string strStart = folder / "start\\";   // a trailing backslash is selected all the same
    // Each round opens a new picker, with its own marker in strResult: Cancel must leave the
    // marker, OK must replace it with the path.
    for (int nButton : {IDCANCEL, IDOK})
    {
        OpenPicker open([&](std::string* pResult) {
            return BrowseForFolder(strStart.c_str(), "Backup Folder", nullptr, pResult, nullptr);
        });
        ASSERT_NE(nullptr, open.hDialog);
        const HWND hEdit = Driver::FindChild(open.hDialog, "Edit", nullptr);
        ASSERT_NE(nullptr, hEdit);
        EXPECT_TRUE(Driver::IsVisible(hEdit));
        // The start folder holds only "a.txt", yet OK is enabled: this browser does not ask for a
        // settings file.
        EXPECT_TRUE(Driver::IsEnabled(BrowserOkButton(open.hDialog)));
        if (nButton == IDOK)
            Driver::SaveScreenshot(open.hDialog, "folder_browser_with_edit_box");
        Driver::Click(::GetDlgItem(open.hDialog, nButton));
        ASSERT_TRUE(open.Ended());
        if (nButton == IDCANCEL)
        {
            EXPECT_EQ(FALSE, open.bResult);
            EXPECT_EQ("untouched", open.strResult);
        }
        else
        {
            EXPECT_EQ(TRUE, open.bResult);
            // The start path ends in a backslash and the result does not, so the separator is cut
            // before comparing.
            EXPECT_TRUE(SamePath(WithoutSeparator(strStart), open.strResult)) << open.strResult;
        }
    }
}

TEST(FileBrowser, OpensAtTheCurrentPathOrTheDefaultFolder)
{
    CTestTempFolder folder("filebrowse");
    folder.File("current\\settings.vkc");
    folder.File("default\\other.vkc");
    // The first row gives both paths, and the current file wins: its folder opens with its name
    // filled in. The second has only the default folder, so the name starts empty and the bare
    // "other.vkc" is taken from that folder.
    struct Case
    {
        std::string strCurrent;
        std::string strDefault;
        std::string strTyped;   // empty: the name filled in is confirmed as it stands
        std::string strShownName;
        std::string strChosen;
    } cases[] = {
        {folder / "current\\settings.vkc", folder / "default", "", "settings.vkc", folder / "current\\settings.vkc"},
        {"", folder / "default", "other.vkc", "", folder / "default\\other.vkc"},
    };
    for (const Case& c : cases)
    {
        OpenPicker open([&](std::string* pResult) {
            // An empty string in the table stands for no current file, which the picker is told
            // with a null pointer.
            return BrowseForFile(false, nullptr, "Load Configuration",
                                 c.strCurrent.empty() ? nullptr : c.strCurrent.c_str(), c.strDefault.c_str(),
                                 kConfigFilter, "vkc", pResult);
        });
        ASSERT_NE(nullptr, open.hDialog);
        const HWND hName = FileNameEdit(open.hDialog);
        ASSERT_NE(nullptr, hName);
        EXPECT_EQ(c.strShownName, Driver::ReadText(hName));
        Driver::SaveScreenshot(open.hDialog,
                               c.strCurrent.empty() ? "file_open_default_folder" : "file_open_current_path");
        if (!c.strTyped.empty())
            Driver::Type(hName, c.strTyped);
        Driver::Click(::GetDlgItem(open.hDialog, IDOK));
        ASSERT_TRUE(open.Ended());
        EXPECT_EQ(TRUE, open.bResult);
        EXPECT_TRUE(SamePath(c.strChosen, open.strResult)) << open.strResult;
    }
}

TEST(FileBrowser, SavingOverAnExistingFileAsksFirst)
{
    CTestTempFolder folder("filesave");
    folder.File("settings.vkc", "kept");
    const std::string strPath = folder / "settings.vkc";
    OpenPicker open([&](std::string* pResult) {
        return BrowseForFile(true, nullptr, "Save Configuration", strPath.c_str(), nullptr, kConfigFilter, "vkc",
                             pResult);
    });
    ASSERT_NE(nullptr, open.hDialog);
    // The name is filled in from strPath, so OK alone already chooses the existing file.
    Driver::Click(::GetDlgItem(open.hDialog, IDOK));
    // The file dialog is passed as a window already known, so that the question is found and not
    // the dialog itself.
    const HWND hQuestion = Driver::WaitForNewWindow({open.hDialog});
    ASSERT_NE(nullptr, hQuestion) << "no overwrite question";
    Driver::SaveScreenshot(hQuestion, "file_save_overwrite_question");
    Driver::Click(::GetDlgItem(hQuestion, IDNO));
    // The question disables the file dialog while it is open, so the second OK has to wait until
    // it is gone.
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hQuestion); }));
    EXPECT_TRUE(::IsWindow(open.hDialog));
    // Still the starting value: No leads back to the dialog and does not end the picker.
    EXPECT_EQ(-2, open.bResult);

    Driver::Click(::GetDlgItem(open.hDialog, IDOK));
    // Text in the answer shows that the question came up a second time; the earlier No is not
    // remembered.
    EXPECT_FALSE(Driver::AnswerMessageBox(open.hDialog, IDYES).empty());
    ASSERT_TRUE(open.Ended());
    EXPECT_EQ(TRUE, open.bResult);
    EXPECT_TRUE(SamePath(strPath, open.strResult)) << open.strResult;
}
