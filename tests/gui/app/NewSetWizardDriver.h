#pragma once
// vk.exe's new-set wizard driven from the test's process as a user goes through it: Welcome, What
// (a folder through Add > Folder... and the folder browser, a file through Add > Files... and the
// open dialog), Where (a local folder), How, When, Actions and Finish, with a screenshot of every
// page and dialog on the way.

#include "ProcessWindows.h"
#include "support/WindowDriver.h"

#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/WelcomePageIds.h"
#include "gui/wizard/WhatToBackupPageIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "tests/gui/wizard/BoxTyping.h"
#include "tests/gui/wizard/FileDialogItems.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace NewSetWizard
{
typedef CWindowDriver Driver;

const DWORD kWizardTimeout = OPERATION_LIMIT_MS;

// What the user gives the wizard: a folder and a file to back up, and the local folder to back up to.
struct SetChoice
{
    std::string strFolder;   // without a trailing "\"
    std::string strFile;
    std::string strDestination;   // ending with "\"
};

inline std::string CharLowerString(std::string strText)
{
    for (char& ch : strText)
        ch = (char)::tolower((unsigned char)ch);
    return strText;
}

inline std::string PageTitle(const char* pszPage)
{
    return std::string("Vaultkeep - ") + pszPage;
}

// A visible top-level dialog of the process other than those given.
inline HWND FindDialogOf(DWORD dwProcess, const std::vector<HWND>& except)
{
    struct Search
    {
        DWORD dwProcess;
        const std::vector<HWND>* pExcept;
        HWND hFound;
    } search = {dwProcess, &except, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            Search* pSearch = reinterpret_cast<Search*>(lParam);
            DWORD dwProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &dwProcess);
            for (HWND hExcept : *pSearch->pExcept)
                if (hExcept == hWnd)
                    return TRUE;
            if (dwProcess != pSearch->dwProcess || !::IsWindowVisible(hWnd) || Driver::ReadClassName(hWnd) != "#32770")
                return TRUE;
            pSearch->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

inline HWND WaitForDialogOf(DWORD dwProcess, const std::vector<HWND>& except, DWORD nTimeout = Driver::kDefaultTimeout)
{
    HWND hDialog = nullptr;
    Driver::WaitFor([&] { return (hDialog = FindDialogOf(dwProcess, except)) != nullptr; }, nTimeout);
    if (hDialog != nullptr)
        Driver::WaitForPainted(hDialog);
    return hDialog;
}

// The text of a tree item of another process.
inline std::string ReadTreeItemText(HWND hTree, HTREEITEM hItem)
{
    const size_t kTextSize = 260;
    CRemoteBuffer buffer(hTree, sizeof(TVITEMA) + kTextSize);
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = static_cast<char*>(buffer.At(sizeof(item)));
    item.cchTextMax = (int)kTextSize;
    char szText[kTextSize] = "";
    if (!buffer.IsValid() || !buffer.Write(0, &item, sizeof(item)) || !buffer.Write(sizeof(item), szText, 1))
        return std::string();
    buffer.Send(TVM_GETITEMA, 0);
    buffer.Read(sizeof(item), szText, sizeof(szText));
    szText[kTextSize - 1] = '\0';
    return szText;
}

// The child of the item (null: the roots) whose text holds the name, ignoring case, once the tree
// shows it.
inline HTREEITEM WaitForTreeChild(HWND hTree, HTREEITEM hParent, const std::string& strName)
{
    const std::string strWanted = CharLowerString(strName);
    HTREEITEM hFound = nullptr;
    Driver::WaitFor([&] {
        HTREEITEM hItem = hParent ? TreeView_GetChild(hTree, hParent) : TreeView_GetRoot(hTree);
        for (; hItem != nullptr && hFound == nullptr; hItem = TreeView_GetNextSibling(hTree, hItem))
            if (CharLowerString(ReadTreeItemText(hTree, hItem)).find(strWanted) != std::string::npos)
                hFound = hItem;
        return hFound != nullptr;
    });
    return hFound;
}

// Opens My Computer, the drive and each folder of the path in the shell's folder tree, as the
// user clicks them open, and selects the last.
inline bool SelectBrowserFolder(HWND hTree, const std::string& strFolder)
{
    // The tree's root is the desktop, with My Computer below it.
    HTREEITEM hItem = WaitForTreeChild(hTree, nullptr, "");
    if (hItem != nullptr && CharLowerString(ReadTreeItemText(hTree, hItem)) != "my computer")
    {
        TreeView_Expand(hTree, hItem, TVE_EXPAND);
        hItem = WaitForTreeChild(hTree, hItem, "My Computer");
    }
    std::string strRest = strFolder;
    std::string strStep = "(" + strRest.substr(0, 2) + ")";
    strRest = strRest.size() > 3 ? strRest.substr(3) : std::string();
    while (hItem != nullptr)
    {
        TreeView_Expand(hTree, hItem, TVE_EXPAND);
        hItem = WaitForTreeChild(hTree, hItem, strStep);
        if (strRest.empty())
            break;
        const size_t nEnd = strRest.find('\\');
        strStep = strRest.substr(0, nEnd);
        strRest = nEnd == std::string::npos ? std::string() : strRest.substr(nEnd + 1);
    }
    return hItem != nullptr && TreeView_SelectItem(hTree, hItem);
}

// The wizard of one vk process, from its Welcome page to Finish.
class CDriver
{
public:
    explicit CDriver(DWORD dwProcess) : m_dwProcess(dwProcess) {}
    // The Properties sheet holds the same What page: its Add commands are driven the same way.
    CDriver(DWORD dwProcess, HWND hSheet) : m_dwProcess(dwProcess), m_hSheet(hSheet) {}

    HWND Sheet() const { return m_hSheet; }

    // The wizard once it shows its Welcome page.
    ::testing::AssertionResult WaitForWelcome(DWORD nTimeout = kWizardTimeout)
    {
        Driver::WaitFor(
            [&] { return (m_hSheet = FindWindowOf(m_dwProcess, "#32770", PageTitle("Welcome").c_str())) != nullptr; },
            nTimeout);
        if (m_hSheet == nullptr)
            return ::testing::AssertionFailure() << "no wizard opened";
        return WaitForPage("Welcome");
    }

    // The page with the title is the sheet's current one and has painted.
    ::testing::AssertionResult WaitForPage(const char* pszPage)
    {
        const std::string strTitle = PageTitle(pszPage);
        // A page's Next checks its entries and builds the next page: on a loaded machine that may
        // take longer than a window's usual wait.
        if (!Driver::WaitFor([&] { return Driver::ReadText(m_hSheet) == strTitle && CurrentPage() != nullptr; },
                             kWizardTimeout))
        {
            Screenshot(std::string("vk_wizard_not_") + pszPage);
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "the wizard shows \"" << Driver::ReadText(m_hSheet) << "\", not \"" << strTitle << "\"";
            // A refusal of the page the wizard stayed on, as the user reads it.
            if (const HWND hBox = FindDialogOf(m_dwProcess, {m_hSheet}))
                failure << "; it shows \"" << Driver::ReadText(hBox)
                        << "\": " << ::testing::PrintToString(Driver::ReadChildTexts(hBox));
            return failure;
        }
        Driver::WaitForPainted(m_hSheet);
        return ::testing::AssertionSuccess();
    }

    HWND CurrentPage() const { return (HWND)::SendMessageA(m_hSheet, PSM_GETCURRENTPAGEHWND, 0, 0); }
    HWND Item(int nID) const { return ::GetDlgItem(CurrentPage(), nID); }

    void Screenshot(const std::string& strName) const { Driver::SaveScreenshot(m_hSheet, strName); }

    ::testing::AssertionResult Next(const char* pszNextPage)
    {
        if (!Driver::PressSheetButton(m_hSheet, PSBTN_NEXT))
            return ::testing::AssertionFailure() << "Next could not be pressed";
        return WaitForPage(pszNextPage);
    }

    // Chooses the item of the What page's Add menu that lies nSteps down its list.
    ::testing::AssertionResult ChooseAddItem(int nSteps, const std::string& strScreenshot)
    {
        Driver::Click(Item(IDC_WHAT_ADD));
        HWND hPopup = nullptr;
        Driver::WaitFor([&] {
            hPopup = Driver::FindTopWindow("#32768", nullptr);
            return hPopup != nullptr && ::IsWindowVisible(hPopup);
        });
        if (hPopup == nullptr || !::IsWindowVisible(hPopup))
            return ::testing::AssertionFailure() << "the Add menu did not open";
        Driver::SaveScreenshot(hPopup, strScreenshot);
        for (int i = 0; i < nSteps; ++i)
            Driver::PressKey(hPopup, VK_DOWN);
        Driver::PressKey(hPopup, VK_RETURN);
        Driver::WaitFor([&] { return !::IsWindowVisible(hPopup); });
        return ::testing::AssertionSuccess();
    }

    // Add > Folder...: the folder opened and chosen in the browser's tree.
    ::testing::AssertionResult AddFolder(const std::string& strFolder)
    {
        ::testing::AssertionResult chosen = ChooseAddItem(1, "vk_wizard_add_menu");
        if (!chosen)
            return chosen;
        const HWND hBrowser = WaitForDialogOf(m_dwProcess, {m_hSheet});
        if (hBrowser == nullptr)
            return ::testing::AssertionFailure() << "no folder browser opened";
        const HWND hTree = Driver::FindChild(hBrowser, WC_TREEVIEWA, nullptr);
        if (hTree == nullptr || !SelectBrowserFolder(hTree, strFolder))
            return ::testing::AssertionFailure() << strFolder << " not found in the folder browser";
        const HWND hOk = ::GetDlgItem(hBrowser, IDOK);
        Driver::WaitFor([&] {
            Driver::WaitForPainted(hBrowser);
            return Driver::IsEnabled(hOk);
        });
        Driver::SaveScreenshot(hBrowser, "vk_wizard_folder_browser");
        Driver::Click(hOk);
        if (!Driver::WaitFor([&] { return !::IsWindow(hBrowser); }))
            return ::testing::AssertionFailure() << "the folder browser stayed open";
        return WaitForTreeRoot(NameOf(strFolder));
    }

    // Add > Files...: the path typed into the open dialog.
    ::testing::AssertionResult AddFile(const std::string& strFile)
    {
        ::testing::AssertionResult chosen = ChooseAddItem(2, "vk_wizard_add_menu_files");
        if (!chosen)
            return chosen;
        const HWND hDialog = WaitForDialogOf(m_dwProcess, {m_hSheet});
        const HWND hName = hDialog ? FileNameEdit(hDialog) : nullptr;
        if (hName == nullptr)
            return ::testing::AssertionFailure() << "no file dialog with a name box opened";
        Driver::Type(hName, strFile);
        Driver::SaveScreenshot(hDialog, "vk_wizard_file_dialog");
        Driver::Click(::GetDlgItem(hDialog, IDOK));
        if (!Driver::WaitFor([&] { return !::IsWindow(hDialog); }))
            return ::testing::AssertionFailure() << "the file dialog stayed open";
        return WaitForTreeRoot(NameOf(strFile));
    }

    // Where: "Backup to Local or Network Disk" and the folder typed in and left.
    ::testing::AssertionResult ChooseLocalDestination(const std::string& strFolder)
    {
        const HWND hKinds = Item(IDC_WHERE_DESTINATION);
        const std::vector<std::string> kinds = Driver::ReadComboItems(hKinds);
        int nLocal = -1;
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i] == "Backup to Local or Network Disk")
                nLocal = (int)i;
        if (nLocal < 0 || !Driver::ChooseComboItem(hKinds, nLocal))
            return ::testing::AssertionFailure() << "no local kind among " << ::testing::PrintToString(kinds);
        HWND hFolder = nullptr;
        Driver::WaitFor([&] {
            hFolder = Driver::FindChildById(CurrentPage(), IDC_LAN_FOLDER);
            return hFolder != nullptr && Driver::IsVisible(hFolder);
        });
        if (hFolder == nullptr || !Driver::IsVisible(hFolder))
            return ::testing::AssertionFailure() << "the local folder's box did not show";
        return BoxTyping::TypeAndLeave(hFolder, strFolder);
    }

    // The whole way from Welcome to Finish; the wizard has closed at the end.
    ::testing::AssertionResult MakeSet(const SetChoice& choice)
    {
        ::testing::AssertionResult result = WaitForWelcome();
        if (!result)
            return result;
        Driver::Click(Item(IDC_WELCOME_BACKUP));
        Screenshot("vk_wizard_welcome");
        if (!(result = Next("What To Backup")) || !(result = AddFolder(choice.strFolder)) ||
            !(result = AddFile(choice.strFile)))
            return result;
        Screenshot("vk_wizard_what");
        if (!(result = Next("Where To Backup")) || !(result = ChooseLocalDestination(choice.strDestination)))
            return result;
        Screenshot("vk_wizard_where");
        if (!(result = Next("How To Backup")))
            return result;
        Screenshot("vk_wizard_how");
        if (!(result = Next("Scheduler")))
            return result;
        Screenshot("vk_wizard_when");
        if (!(result = Next("Actions")))
            return result;
        Screenshot("vk_wizard_actions");
        const HWND hSheet = m_hSheet;
        if (!Driver::PressSheetButton(hSheet, PSBTN_FINISH))
            return ::testing::AssertionFailure() << "Finish could not be pressed";
        if (!Driver::WaitFor([&] { return !::IsWindow(hSheet) || !::IsWindowVisible(hSheet); }, kWizardTimeout))
            return ::testing::AssertionFailure() << "the wizard stayed open on \"" << Driver::ReadText(hSheet) << "\"";
        return ::testing::AssertionSuccess();
    }

private:
    static std::string NameOf(const std::string& strPath) { return strPath.substr(strPath.find_last_of('\\') + 1); }

    // A top-level item of the What page's tree with the name.
    ::testing::AssertionResult WaitForTreeRoot(const std::string& strName)
    {
        const HWND hTree = Item(IDC_WHAT_TREE);
        std::vector<std::string> items;
        if (Driver::WaitFor([&] {
                items = Driver::ReadTreeItems(hTree);
                for (const std::string& strItem : items)
                    if (strItem == strName)
                        return true;
                return false;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << strName << " is not in the tree " << ::testing::PrintToString(items);
    }

    DWORD m_dwProcess;
    HWND m_hSheet = nullptr;
};

}   // namespace NewSetWizard
