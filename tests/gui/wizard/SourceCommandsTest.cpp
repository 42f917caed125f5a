// The commands that add roots to a backup source, through the real dialogs they open.

#include "gui/wizard/SourceCommands.h"
#include "gui/wizard/RegistryBrowseDlgIds.h"

#include "FileDialogItems.h"
#include "TreeItems.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"
#include "tests/support/ScratchRegistryKey.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// Runs the commands that add files or a registry key to a backup source and works the dialogs they
// open as a user would. RunningCommand starts the command on a second thread, because the command
// returns only after its dialog has closed, while the test thread finds and operates the windows.
// Both threads reach the same CBackupSource, so a test waits for the command's thread to be done
// before it reads the result and the final roots. The remaining helpers turn roots and window
// texts into strings that can be searched.
typedef CWindowDriver Driver;

// A command run on a thread of its own; the first window it opens is found on the display.
struct RunningCommand
{
    // -1 until the command returns, then 1 for true and 0 for false. Atomic because the command's
    // thread writes it while the test may read it.
    std::atomic<int> nResult{-1};
    std::unique_ptr<CUiThread> pThread;
    HWND hDialog = nullptr;

    // The thread's function holds this object and the source by reference, so both must outlive
    // the command. hDialog stays null if no window appeared, which callers assert before using it.
    RunningCommand(bool (*pCommand)(CBackupSource&), CBackupSource& source)
    {
        pThread.reset(new CUiThread([this, pCommand, &source]() { nResult = pCommand(source) ? 1 : 0; }));
        hDialog = Driver::WaitForNewWindow({});
        if (hDialog)
            Driver::WaitForPainted(hDialog);
    }
};

std::vector<std::string> RootPaths(const CBackupSource& source)
{
    SourceList roots;
    source.GetRoots(roots);
    std::vector<std::string> paths;
    for (const SourceInfo& root : roots)
        paths.push_back(root.strLocalPath);
    return paths;
}

// A match on part of a text is enough, so a bare file name is found inside a full path or a longer
// message.
bool Contains(const std::vector<std::string>& texts, const std::string& strPart)
{
    for (const std::string& strText : texts)
        if (strText.find(strPart) != std::string::npos)
            return true;
    return false;
}

// The cast matters for characters above 127: tolower is undefined for negative values other than
// EOF, and char may be signed.
std::string Lower(std::string strText)
{
    for (char& ch : strText)
        ch = (char)::tolower((unsigned char)ch);
    return strText;
}

}   // namespace

// Ten files are typed as one selection while one of them is already a root. The command has to add
// the other nine, name the refused one in a message, and still return true.
TEST(AddFilesToSource, TakesASelectionLongerThanOnePathAndNamesWhatWasRefused)
{
    CTestTempFolder folder("addfiles");
    std::vector<std::string> names;
    std::string strTyped;
    for (int i = 0; i < 10; ++i)
    {
        names.push_back("a_rather_long_file_name_to_fill_the_selection_" + std::to_string(i) + ".txt");
        folder.File(names.back());
        // Quoted names separated by spaces are how the file dialog takes several files. One entry
        // is 51 characters of name plus two quotes and a space, so ten make 540, well over
        // MAX_PATH (260).
        strTyped += "\"" + names.back() + "\" ";
    }
    ASSERT_GT(strTyped.size(), 260u);
    CBackupSource source;
    ASSERT_EQ(ERR_OK, source.AddRoot(folder / names[3], true));   // already in the set

    // The dialog may take the typed names relative to the current folder when OK is pressed: the
    // files' folder stays the current folder while the dialog runs.
    char szPrevious[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, szPrevious);
    ::SetCurrentDirectoryA(folder.Path().c_str());
    // Restores the folder on every way out, a failed ASSERT included. The current folder belongs
    // to the whole process, and Windows does not remove a folder that is current. This object is
    // declared after the temporary folder, so it is destroyed first.
    struct CRestoreFolder
    {
        const char* pszFolder;
        ~CRestoreFolder() { ::SetCurrentDirectoryA(pszFolder); }
    } restoreFolder = {szPrevious};
    RunningCommand command(&AddFilesToSource, source);
    ASSERT_NE(nullptr, command.hDialog);
    ASSERT_TRUE(GoToFolderInFileDialog(command.hDialog, folder.Path())) << FileDialogFolder(command.hDialog);
    const HWND hName = FileNameEdit(command.hDialog);
    ASSERT_NE(nullptr, hName);
    Driver::Type(hName, strTyped);
    Driver::SaveScreenshot(command.hDialog, "add_files_long_selection");
    Driver::Click(::GetDlgItem(command.hDialog, IDOK));
    // The file dialog must be gone first, so that the window found next is the message and not the
    // dialog again.
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(command.hDialog); }));

    const HWND hMessage = Driver::WaitForNewWindow({});
    ASSERT_NE(nullptr, hMessage) << "the refused file is not named; added: "
                                 << ::testing::PrintToString(RootPaths(source)) << " result " << command.nResult;
    Driver::SaveScreenshot(hMessage, "add_files_refused_message");
    const std::vector<std::string> texts = Driver::ReadChildTexts(hMessage);
    EXPECT_TRUE(Contains(texts, names[3])) << ::testing::PrintToString(texts);
    // A file that was added must not be listed among the refused ones.
    EXPECT_FALSE(Contains(texts, names[4]));
    Driver::Click(::GetDlgItem(hMessage, IDOK));
    ASSERT_TRUE(command.pThread->WaitDone());
    EXPECT_EQ(1, command.nResult);
    const std::vector<std::string> roots = RootPaths(source);
    // Nine new roots plus the one added beforehand make ten; a duplicate of names[3] would make
    // eleven.
    EXPECT_EQ(names.size(), roots.size()) << ::testing::PrintToString(roots);
    for (const std::string& strName : names)
        EXPECT_TRUE(Contains(roots, Lower(strName))) << strName;
}

// Cancel and OK run the same steps on a fresh source each, so only the button can make the
// difference between no root and one.
TEST(AddRegistryKeyToSource, AddsTheChosenKeyAndNothingOnCancel)
{
    CScratchRegistryKey scratch("AddRegistryKey");
    ASSERT_TRUE(scratch.Set("value", "x"));
    // The scratch key ends in the process id, which makes it the last level to open in the tree.
    const std::string strPid = std::to_string(::GetCurrentProcessId());
    for (int nButton : {IDCANCEL, IDOK})
    {
        CBackupSource source;
        RunningCommand command(&AddRegistryKeyToSource, source);
        ASSERT_NE(nullptr, command.hDialog);
        const HWND hTree = ::GetDlgItem(command.hDialog, IDC_REGISTRY_TREE);
        HTREEITEM hItem = nullptr;
        for (const std::string& strName : {std::string("HKEY_CURRENT_USER"), std::string("Software"),
                                           std::string("VaultkeepTest"), std::string("AddRegistryKey"), strPid})
        {
            // The search starts at the roots with a null item and then goes one level down at a
            // time. Each item is expanded before the next search, since its children are filled in
            // on opening.
            hItem = FindTreeChild(hTree, hItem, strName);
            ASSERT_NE(nullptr, hItem) << strName;
            ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hItem);
        }
        ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hItem);
        Driver::Click(::GetDlgItem(command.hDialog, nButton));
        ASSERT_TRUE(command.pThread->WaitDone());
        EXPECT_EQ(nButton == IDOK ? 1 : 0, command.nResult);
        SourceList roots;
        source.GetRoots(roots);
        ASSERT_EQ(nButton == IDOK ? 1u : 0u, roots.size());
        if (nButton == IDOK)
        {
            EXPECT_EQ(scratch.Path(), roots.front().strPath);
        }
    }
}
