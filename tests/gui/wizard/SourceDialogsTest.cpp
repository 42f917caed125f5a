// The dialogs the source side of the wizard opens: the file-mask filter and the registry-key
// browser, on the real registry of the test's prefix.

#include "gui/wizard/FilterSettingsDlg.h"
#include "gui/wizard/FilterSettingsDlgIds.h"
#include "gui/wizard/RegistryBrowseDlg.h"
#include "gui/wizard/RegistryBrowseDlgIds.h"

#include "TreeItems.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"
#include "tests/support/OperationLimit.h"
#include "tests/support/ScratchRegistryKey.h"
#include "tests/transfer/EndsWithin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// Opens the filter dialog and the registry browser modally on a second thread and operates them
// from the test thread through window messages. OpenDialog starts DoModal there and finds the
// window by its caption; the test then reads controls, clicks a button and calls Ended before it
// looks at the result. What the dialog leaves behind, a CMaskFilter or the chosen key, is owned by
// the test and outlives the window. The registry tests create real keys under a scratch key first.
// The last test needs no window: it calls the browser's key walk directly under a time limit.
typedef CWindowDriver Driver;

// A modal dialog run on a thread of its own, found on the display by its caption.
template <class TDialog>
struct OpenDialog
{
    // Held by reference: the test keeps the dialog object and reads its members after the window
    // has closed.
    TDialog& dialog;
    // -2 means DoModal has not returned. It differs from IDOK (1), IDCANCEL (2) and the -1 of a
    // dialog that could not be created, so a test can tell that the dialog is still open.
    std::atomic<INT_PTR> nResult{-2};
    std::unique_ptr<CUiThread> pThread;
    HWND hDialog = nullptr;

    OpenDialog(TDialog& d, const char* pszCaption) : dialog(d)
    {
        pThread.reset(new CUiThread([this]() { nResult = dialog.DoModal(); }));
        // "#32770" is the window class of standard Windows dialogs. A null handle means the dialog
        // did not show, and callers assert on it before going on.
        hDialog = Driver::WaitForShownWindow("#32770", pszCaption);
        if (hDialog)
            Driver::WaitForPainted(hDialog);
    }
    // Must succeed before nResult or anything the dialog writes is read; until then its thread may
    // still be changing them.
    bool Ended() { return pThread->WaitDone(); }
};

// Expands the path of names from the roots down, as the user opens each level; the last item.
HTREEITEM ExpandPath(HWND hTree, const std::vector<std::string>& names)
{
    HTREEITEM hItem = nullptr;
    for (const std::string& strName : names)
    {
        hItem = FindTreeChild(hTree, hItem, strName);
        // Stops at a missing name, because a null item stands for the root level and the next name
        // would be searched among the roots.
        if (hItem == nullptr)
            return nullptr;
        ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hItem);
    }
    return hItem;
}

// RegCreateKeyEx also creates missing parents and opens a key that exists already, so
// "Alpha\\inner" makes both levels in one call.
void MakeKey(const std::string& strPath)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, strPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &hKey, nullptr));
    ::RegCloseKey(hKey);
}

}   // namespace

// Masks are shown joined by "; " whatever spacing they were set with. Typed text is split at
// commas and semicolons, spaces are trimmed and empty parts dropped, so the untidy line below
// gives exactly three masks.
TEST(FilterSettingsDialog, ShowsTheFilterAndOkStoresTheChoice)
{
    CMaskFilter filter;
    filter.bIncludeAll = true;
    filter.SetMasks("*.tmp;*.bak");
    CFilterSettingsDlg dialog(&filter);
    OpenDialog<CFilterSettingsDlg> open(dialog, "Filter Settings");
    ASSERT_NE(nullptr, open.hDialog);
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(::GetDlgItem(open.hDialog, IDC_FILTER_INCLUDE_ALL)));
    EXPECT_EQ(BST_UNCHECKED, Driver::ReadCheck(::GetDlgItem(open.hDialog, IDC_FILTER_EXCLUDE_ALL)));
    EXPECT_EQ("*.tmp; *.bak", Driver::ReadText(::GetDlgItem(open.hDialog, IDC_FILTER_MASKS)));
    Driver::SaveScreenshot(open.hDialog, "filter_settings_include_all");

    Driver::Click(::GetDlgItem(open.hDialog, IDC_FILTER_EXCLUDE_ALL));
    Driver::Type(::GetDlgItem(open.hDialog, IDC_FILTER_MASKS), " *.doc, *.xls ;; *.txt ");
    // The switch to the other choice is waited for before OK, so that OK stores the new state.
    ASSERT_TRUE(Driver::WaitFor(
        [&]() { return Driver::ReadCheck(::GetDlgItem(open.hDialog, IDC_FILTER_EXCLUDE_ALL)) == BST_CHECKED; }));
    Driver::SaveScreenshot(open.hDialog, "filter_settings_typed");
    Driver::Click(::GetDlgItem(open.hDialog, IDOK));
    ASSERT_TRUE(open.Ended());
    EXPECT_EQ(IDOK, open.nResult);
    // The filter is the test's own object, passed by pointer; OK wrote the choice into it.
    EXPECT_FALSE(filter.bIncludeAll);
    EXPECT_EQ((StringList{"*.doc", "*.xls", "*.txt"}), filter.lstMasks);
}

// Starts from "*.log" with exclusion set. Typing "*.exe" and cancelling must leave that mask,
// while clearing the box and pressing OK must leave an empty list and the exclusion as it was.
TEST(FilterSettingsDialog, CancelAndAnEmptyListBehaveAsTheUserMeantThem)
{
    struct Case
    {
        const char* pszTyped;
        int nButton;
        bool bIncludeAllAfter;
        StringList masksAfter;
    } cases[] = {
        {"*.exe", IDCANCEL, false, {"*.log"}},   // Cancel changes nothing
        {"", IDOK, false, {}},                   // an empty list is accepted
    };
    for (const Case& c : cases)
    {
        CMaskFilter filter;
        filter.bIncludeAll = false;
        filter.SetMasks("*.log");
        CFilterSettingsDlg dialog(&filter);
        OpenDialog<CFilterSettingsDlg> open(dialog, "Filter Settings");
        ASSERT_NE(nullptr, open.hDialog);
        EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(::GetDlgItem(open.hDialog, IDC_FILTER_EXCLUDE_ALL)));
        Driver::Type(::GetDlgItem(open.hDialog, IDC_FILTER_MASKS), c.pszTyped);
        Driver::Click(::GetDlgItem(open.hDialog, c.nButton));
        ASSERT_TRUE(open.Ended());
        EXPECT_EQ(c.nButton, open.nResult);
        EXPECT_EQ(c.bIncludeAllAfter, filter.bIncludeAll) << c.pszTyped;
        EXPECT_EQ(c.masksAfter, filter.lstMasks) << c.pszTyped;
    }
}

TEST(RegistryBrowseDialog, ShowsKeysOnDemandSortedAndReturnsTheSelectedPath)
{
    CScratchRegistryKey scratch("RegistryBrowse");
    ASSERT_TRUE(scratch.Set("value", "x"));
    // The registry calls take a path relative to HKEY_CURRENT_USER, so the root's name and its
    // backslash are cut off.
    const std::string strBase = scratch.Path().substr(strlen("HKEY_CURRENT_USER\\"));
    // Created out of alphabetical order, so the sorted list expected below has to come from the
    // dialog. Two of the keys bring a sub-key along, which gives them an expand button.
    for (const char* pszKey : {"zeta", "Alpha\\inner", "mid", "empty", "vanishing\\gone"})
        MakeKey(strBase + "\\" + pszKey);

    CRegistryBrowseDlg dialog;
    OpenDialog<CRegistryBrowseDlg> open(dialog, "Browse For Registry Key");
    ASSERT_NE(nullptr, open.hDialog);
    const HWND hTree = ::GetDlgItem(open.hDialog, IDC_REGISTRY_TREE);
    const HWND hKey = ::GetDlgItem(open.hDialog, IDC_REGISTRY_KEY);
    // The roots keep a fixed order and are not sorted: HKEY_CURRENT_CONFIG comes last.
    EXPECT_EQ((std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                        "HKEY_CURRENT_CONFIG"}),
              TreeChildTexts(hTree, TVI_ROOT));
    Driver::SaveScreenshot(open.hDialog, "registry_browse_roots");

    const std::string strPid = std::to_string(::GetCurrentProcessId());
    const HTREEITEM hScratch =
        ExpandPath(hTree, {"HKEY_CURRENT_USER", "Software", "VaultkeepTest", "RegistryBrowse", strPid});
    ASSERT_NE(nullptr, hScratch);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "empty", "mid", "vanishing", "zeta"}),
              TreeChildTexts(hTree, hScratch));
    // The flag decides whether an item has an expand button: 0 for a key without sub-keys, 1 for a
    // key that has some, known before the item is opened.
    EXPECT_EQ(0, TreeItemChildrenFlag(hTree, FindTreeChild(hTree, hScratch, "empty")));
    EXPECT_EQ(1, TreeItemChildrenFlag(hTree, FindTreeChild(hTree, hScratch, "Alpha")));

    // A key whose sub-keys went since it was shown loses its button when opened.
    const HTREEITEM hVanishing = FindTreeChild(hTree, hScratch, "vanishing");
    ASSERT_EQ(1, TreeItemChildrenFlag(hTree, hVanishing));
    // Deleted after the tree has set the flag to 1 and before the item is opened, so the item is
    // out of date at the moment of expanding.
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteKeyA(HKEY_CURRENT_USER, (strBase + "\\vanishing\\gone").c_str()));
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hVanishing);
    EXPECT_EQ(0, TreeItemChildrenFlag(hTree, hVanishing));

    const HTREEITEM hInner = ExpandPath(
        hTree, {"HKEY_CURRENT_USER", "Software", "VaultkeepTest", "RegistryBrowse", strPid, "Alpha", "inner"});
    ASSERT_NE(nullptr, hInner);
    struct Case
    {
        HTREEITEM hItem;
        std::string strShown;
    } cases[] = {
        {FindTreeChild(hTree, nullptr, "HKEY_USERS"), "HKEY_USERS"},
        {hInner, scratch.Path() + "\\Alpha\\inner"},
    };
    for (const Case& c : cases)
    {
        ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)c.hItem);
        EXPECT_EQ(c.strShown, Driver::ReadText(hKey));
        EXPECT_TRUE(Driver::IsEnabled(::GetDlgItem(open.hDialog, IDOK)));
    }
    Driver::SaveScreenshot(open.hDialog, "registry_browse_key_selected");
    Driver::Click(::GetDlgItem(open.hDialog, IDOK));
    ASSERT_TRUE(open.Ended());
    EXPECT_EQ(IDOK, open.nResult);
    EXPECT_EQ(scratch.Path() + "\\Alpha\\inner", dialog.m_strKey);
}

TEST(RegistryBrowseDialog, OkNeedsASelection)
{
    CRegistryBrowseDlg dialog;
    OpenDialog<CRegistryBrowseDlg> open(dialog, "Browse For Registry Key");
    ASSERT_NE(nullptr, open.hDialog);
    const HWND hTree = ::GetDlgItem(open.hDialog, IDC_REGISTRY_TREE);
    ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)FindTreeChild(hTree, nullptr, "HKEY_USERS"));
    ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, 0);
    // Selecting an item and then null leaves the tree with no selection at all, even if the dialog
    // had chosen one when it opened.
    ASSERT_EQ(nullptr, (HTREEITEM)::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    EXPECT_FALSE(Driver::IsEnabled(::GetDlgItem(open.hDialog, IDOK)));
    EXPECT_EQ("", Driver::ReadText(::GetDlgItem(open.hDialog, IDC_REGISTRY_KEY))) << "a key shows while none is chosen";
    Driver::SaveScreenshot(open.hDialog, "registry_browse_no_selection");

    // Enter reaches OnOK even with the button disabled: it keeps the dialog open.
    ::PostMessageA(open.hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The command was posted, so PostMessage returned before the dialog handled it; the wait comes
    // before the checks that the dialog is still there.
    Driver::WaitForPainted(open.hDialog);
    EXPECT_TRUE(::IsWindow(open.hDialog));
    EXPECT_EQ(-2, open.nResult);
    Driver::Click(::GetDlgItem(open.hDialog, IDCANCEL));
    ASSERT_TRUE(open.Ended());
    EXPECT_EQ(IDCANCEL, open.nResult);
}

// Calls the walk on a real key handle in three conditions. The failing ones must return their
// error code and no names, instead of asking for the next sub-key again and again.
TEST(RegistryBrowseDialog, SubKeyWalkEndsOnALastingFailure)
{
    CScratchRegistryKey scratch("RegistryWalk");
    ASSERT_TRUE(scratch.Set("value", "x"));
    const std::string strBase = scratch.Path().substr(strlen("HKEY_CURRENT_USER\\"));
    MakeKey(strBase + "\\one");
    MakeKey(strBase + "\\two");

    struct Case
    {
        const char* pszName;
        REGSAM nAccess;
        bool bDeleteFirst;
        LONG nExpected;
        size_t nNames;
    } cases[] = {
        {"readable", KEY_ENUMERATE_SUB_KEYS, false, ERROR_SUCCESS, 2},
        {"no right to enumerate", KEY_QUERY_VALUE, false, ERROR_ACCESS_DENIED, 0},
        {"deleted meanwhile", KEY_ENUMERATE_SUB_KEYS, true, ERROR_KEY_DELETED, 0},
    };
    for (const Case& c : cases)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CURRENT_USER, strBase.c_str(), 0, c.nAccess, &hKey)) << c.pszName;
        if (c.bDeleteFirst)
        {
            // The handle was opened before the deletion and stays open, so calls on it report
            // ERROR_KEY_DELETED instead of a missing key.
            ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeA(HKEY_CURRENT_USER, strBase.c_str()));
        }
        // A walk that never ends would hold the test: it runs on a thread of its own, and one
        // still running at the road's limit fails the case and ends the program.
        std::vector<std::string> names;
        // -1 is none of the expected codes, so a walk that set no result cannot pass as
        // ERROR_SUCCESS.
        LONG nResult = -1;
        RunWithinLimit([&] { nResult = CRegistryBrowseDlg::ReadSubKeyNames(hKey, 10, names); }, OPERATION_LIMIT_MS);
        EXPECT_EQ(c.nExpected, nResult) << c.pszName;
        EXPECT_EQ(c.nNames, names.size()) << c.pszName;
        ::RegCloseKey(hKey);
    }
}
