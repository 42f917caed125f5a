// The What To Backup page: the source tree with its state icons, clicks that include and exclude,
// the Add and context menus, Remove, and the refusal of an empty new set.

#include "WizardTestSupport.h"

#include "TreeItems.h"

#include "gui/wizard/RegistryBrowseDlgIds.h"
#include "gui/wizard/SourceMenusIds.h"
#include "gui/wizard/WelcomePageIds.h"
#include "gui/wizard/WhatToBackupPageIds.h"
#include "tests/support/ScratchRegistryKey.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <climits>
#include <map>

using namespace WizardTest;

namespace
{
// Opens the wizard's sheet on a set built by SetOf, works the source tree with mouse and menu
// input, and checks the tree, its drawn icons and the committed set. StateOf reads the state the
// tree holds, while ReadStateIcon reads the pixels, so a right state with a wrong picture is
// noticed. Clicks and menu requests are posted and handled later, hence the waits between an
// action and the look at its result. Each test closes its sheet with OK or Cancel and then calls
// Finish, which is true after OK and false after Cancel.
const UINT kIncluded = 0x1000;
// The values are state image numbers shifted left by 12 bits, just as StateOf returns them under
// TVIS_STATEIMAGEMASK: 1 for included, 2 for excluded (2 << 12 = 0x2000) and 3 for partly
// included.
const UINT kExcluded = 0x2000;
const UINT kPartly = 0x3000;

struct StateIconLook
{
    bool bTicked = false;
    // Black is neither of the two expected face colours, so a look returned without a box also
    // fails the colour check in ExpectLook.
    COLORREF crFace = 0;
};

// What the state icon shows on the screen: the box is found by its dark frame; inside it, a tick
// or none, and the colour of the box's face at its lower left corner.
StateIconLook ReadStateIcon(HWND hTree, HTREEITEM hItem)
{
    StateIconLook look;
    RECT rcIcon;
    EXPECT_TRUE(StateIconRect(hTree, hItem, rcIcon));
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    EXPECT_TRUE(Driver::Capture(hTree, nWidth, nHeight, pixels));
    RECT rcWindow;
    ::GetWindowRect(hTree, &rcWindow);
    POINT origin = {0, 0};
    ::ClientToScreen(hTree, &origin);
    // The icon's rectangle is in client coordinates, but the picture starts at the window's
    // corner. With a border of 2 pixels, client point (5, 9) is found in column 7 of row 11.
    const int dx = origin.x - rcWindow.left, dy = origin.y - rcWindow.top;
    auto colour = [&](int x, int y) {
        // The vector's at() throws for an index past the end, so a rectangle outside the picture
        // cannot read foreign memory.
        const DWORD rgb = pixels.at((size_t)(y + dy) * nWidth + x + dx);
        // A captured pixel has red in bits 16 to 23, whereas a COLORREF keeps red in its lowest
        // byte; without the exchange red and blue would be swapped.
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    // Blue is not looked at. The grey of a partly included box, 192 in each part, is well above
    // the limit and does not count as dark.
    auto isDark = [&](int x, int y) { return GetRValue(colour(x, y)) < 100 && GetGValue(colour(x, y)) < 100; };
    // The box starts inside out, so the first dark pixel sets all four sides. If none is found,
    // right minus left stays negative and the width check below fails.
    RECT rcBox = {INT_MAX, INT_MAX, -1, -1};
    for (int y = rcIcon.top; y < rcIcon.bottom; ++y)
        for (int x = rcIcon.left; x < rcIcon.right; ++x)
            if (isDark(x, y))
                rcBox = {std::min<LONG>(rcBox.left, x), std::min<LONG>(rcBox.top, y), std::max<LONG>(rcBox.right, x),
                         std::max<LONG>(rcBox.bottom, y)};
    EXPECT_GE(rcBox.right - rcBox.left, 10) << "no box drawn";
    // EXPECT_GE records the failure but goes on, so the function has to leave here: without a box
    // the coordinates below would be meaningless.
    if (rcBox.right - rcBox.left < 10)
        return look;
    // The search starts one pixel inside the frame; the frame itself is dark and would pass for a
    // tick.
    for (int y = rcBox.top + 1; y < rcBox.bottom; ++y)
        for (int x = rcBox.left + 1; x < rcBox.right; ++x)
            look.bTicked = look.bTicked || isDark(x, y);
    look.crFace = colour(rcBox.left + 1, rcBox.bottom - 1);
    return look;
}

void ExpectLook(HWND hTree, HTREEITEM hItem, UINT nState)
{
    const StateIconLook look = ReadStateIcon(hTree, hItem);
    // Included and partly included items both have a tick, and the face tells them apart: white
    // for the first, grey for the second. An excluded item is white without a tick.
    EXPECT_EQ(nState != kExcluded, look.bTicked) << TreeItemText(hTree, hItem);
    EXPECT_EQ(nState == kPartly ? RGB(192, 192, 192) : RGB(255, 255, 255), look.crFace) << TreeItemText(hTree, hItem);
}

std::string Lower(std::string strText)
{
    // tolower is undefined for negative values other than EOF, and a char above 127 can be
    // negative, hence the cast to unsigned char.
    for (char& ch : strText)
        ch = (char)::tolower((unsigned char)ch);
    return strText;
}

CStaticProperties SetOf(const std::vector<std::string>& roots)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    // A root that is refused is reported with its path, and the rest are still added: a fatal
    // gtest assertion would need a function that returns void.
    for (const std::string& strRoot : roots)
        EXPECT_EQ(ERR_OK, props.source.AddRoot(strRoot, true)) << strRoot;
    return props;
}

HWND PageTree(const CRunningSheet& run)
{
    return run.Item(IDC_WHAT_TREE);
}

// The popup menu the page opened, its states read, then the item with the command chosen (0:
// the menu closed).
std::map<UINT, UINT> AnswerPopup(UINT nChoose, const std::string& strScreenshot)
{
    std::map<UINT, UINT> states;
    // "#32768" is the window class the system gives to popup menus.
    HWND hPopup = Driver::WaitForShownWindow("#32768", nullptr);
    EXPECT_NE(nullptr, hPopup);
    if (!hPopup)
        return states;
    HMENU hMenu = (HMENU)::SendMessageA(hPopup, MN_GETHMENU, 0, 0);
    // The keyboard's way to the item: one step down for each item up to it, separators skipped.
    int nSteps = 0;
    // nSteps counts the items passed until the chosen command is met, and then its sign is turned,
    // which both stops the counting and marks the command as found. If the command is the second
    // item, the count goes 1, 2 and becomes -2: two steps down, then Enter.
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        const UINT nId = ::GetMenuItemID(hMenu, i);
        // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu. Neither
        // is a command to record, though a submenu's item still counts as a step down.
        if (nId != 0 && nId != (UINT)-1)
            states[nId] = ::GetMenuState(hMenu, i, MF_BYPOSITION);
        if (nSteps >= 0 && !(::GetMenuState(hMenu, i, MF_BYPOSITION) & MF_SEPARATOR))
            ++nSteps;
        if (nId == nChoose)
            nSteps = -nSteps;
    }
    EXPECT_FALSE(Driver::SaveScreenshot(hPopup, strScreenshot).empty());
    // A count that did not end up negative leads to Escape; the loop below then makes no step, and
    // Enter is not pressed.
    if (nSteps >= 0)
        Driver::PressKey(hPopup, VK_ESCAPE);
    for (int i = 0; i < -nSteps; ++i)
        Driver::PressKey(hPopup, VK_DOWN);
    if (nSteps < 0)
        Driver::PressKey(hPopup, VK_RETURN);
    // The menu has to be gone before the caller opens another, or the next search for a popup
    // could find this one.
    Driver::WaitFor([&]() { return !::IsWindowVisible(hPopup); });
    return states;
}

bool IsEnabledIn(const std::map<UINT, UINT>& states, UINT nCommand)
{
    auto found = states.find(nCommand);
    // A command that is absent counts as not enabled, so a false result does not prove that the
    // menu has the item. Where presence matters, the map itself has to be asked.
    return found != states.end() && !(found->second & (MF_GRAYED | MF_DISABLED));
}
}   // namespace

TEST(WhatToBackupPage, TreeShowsTheSourceAndClicksOnStateIconsIncludeAndExclude)
{
    CTestTempFolder folder("what");
    folder.File("docs\\sub\\deep.txt");
    folder.File("docs\\a.txt");
    folder.File("docs\\b.txt");
    folder.File("single\\one.txt");
    // One root is a folder, given with a closing backslash, and the other a single file; the tree
    // shows both by the last part of their path.
    CRunningSheet run(SetOf({folder / "docs\\", folder / "single\\one.txt"}), SheetKind::Properties);
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    const HWND hTree = PageTree(run);
    EXPECT_EQ((std::vector<std::string>{"docs", "one.txt"}), TreeChildTexts(hTree, TVI_ROOT));
    HTREEITEM hDocs = FindTreeChild(hTree, nullptr, "docs");
    ASSERT_NE(nullptr, hDocs);
    // The tree must announce children before the folder is opened, or the user would have no
    // button to expand it.
    EXPECT_EQ(1, TreeItemChildrenFlag(hTree, hDocs));
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hDocs);
    // The subfolder comes before the files, although "sub" would sort after "a.txt" and "b.txt".
    EXPECT_EQ((std::vector<std::string>{"sub", "a.txt", "b.txt"}), TreeChildTexts(hTree, hDocs));
    HTREEITEM hA = FindTreeChild(hTree, hDocs, "a.txt");
    HTREEITEM hSub = FindTreeChild(hTree, hDocs, "sub");
    for (HTREEITEM hItem : {hDocs, hA, hSub})
    {
        EXPECT_EQ(kIncluded, StateOf(hTree, hItem));
        ExpectLook(hTree, hItem, kIncluded);
    }
    run.Screenshot("WhatPageIncluded");
    const HWND hApply = ::GetDlgItem(run.Sheet(), 0x3021);
    // Showing the source and expanding a folder are no changes, so there is nothing to apply yet.
    EXPECT_FALSE(Driver::IsEnabled(hApply));

    // Excluding one file leaves its folder partly included.
    ASSERT_TRUE(ClickStateIcon(hTree, hA));
    // The click is posted, so the file's new state is awaited. The folder above is then read
    // without another wait: its state has to be up to date by the time the file's is.
    ASSERT_TRUE(Driver::WaitFor([&]() { return StateOf(hTree, hA) == kExcluded; }));
    EXPECT_EQ(kPartly, StateOf(hTree, hDocs));
    EXPECT_EQ(kIncluded, StateOf(hTree, hSub));
    ExpectLook(hTree, hA, kExcluded);
    ExpectLook(hTree, hDocs, kPartly);
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(hApply); }));
    run.Screenshot("WhatPagePartlyIncluded");

    // A click on the partly included folder excludes it with everything below it.
    ASSERT_TRUE(ClickStateIcon(hTree, hDocs));
    ASSERT_TRUE(Driver::WaitFor([&]() { return StateOf(hTree, hDocs) == kExcluded; }));
    // The children must carry the new state themselves, including "sub", which was not clicked,
    // and "b.txt", which was never touched.
    for (HTREEITEM hItem : {hA, hSub, FindTreeChild(hTree, hDocs, "b.txt")})
        EXPECT_EQ(kExcluded, StateOf(hTree, hItem)) << TreeItemText(hTree, hItem);
    ExpectLook(hTree, hDocs, kExcluded);
    run.Screenshot("WhatPageExcluded");

    // A folder with only an included file below it is partly included as well.
    ASSERT_TRUE(ClickStateIcon(hTree, hA));
    ASSERT_TRUE(Driver::WaitFor([&]() { return StateOf(hTree, hA) == kIncluded; }));
    EXPECT_EQ(kPartly, StateOf(hTree, hDocs));

    run.Press(PSBTN_OK);
    ASSERT_TRUE(run.Finish());
    const CBackupSource& committed = run.Wizard().GetCommitted().source;
    // The committed set has to keep the exception: the folder was excluded as a whole and "a.txt"
    // included again afterwards, so "b.txt" stays out. The other root was left alone throughout.
    EXPECT_TRUE(committed.IsIncluded(Lower(folder / "docs\\a.txt")));
    EXPECT_FALSE(committed.IsIncluded(Lower(folder / "docs\\b.txt")));
    EXPECT_TRUE(committed.IsIncluded(Lower(folder / "single\\one.txt")));
}

TEST(WhatToBackupPage, RemoveAndTheMenusFollowTheSelection)
{
    CTestTempFolder folder("what");
    folder.File("docs\\a.txt");
    CScratchRegistryKey scratch("WhatPage");
    // The key has to exist before the registry browser opens, since the test walks down to it
    // there.
    ASSERT_TRUE(scratch.Set("value", "x"));
    CRunningSheet run(SetOf({folder / "docs\\"}), SheetKind::Properties);
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    const HWND hTree = PageTree(run);
    HTREEITEM hDocs = FindTreeChild(hTree, nullptr, "docs");
    ::SendMessageA(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hDocs);
    HTREEITEM hA = FindTreeChild(hTree, hDocs, "a.txt");
    ASSERT_NE(nullptr, hA);

    // Below a root: no Remove, in the button and in the context menu. The menu key and Shift+F10
    // reach the tree as a menu request without a point (the system's default handling of the
    // keys sends it to the focused window): the menu opens under the selected item.
    ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hA);
    EXPECT_FALSE(Driver::IsEnabled(run.Item(IDC_WHAT_REMOVE)));
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it fills. The
    // result is in client coordinates and is mapped to the screen below, to be compared with the
    // menu's window.
    RECT rcItem = {};
    *reinterpret_cast<HTREEITEM*>(&rcItem) = hA;
    ASSERT_TRUE(::SendMessageA(hTree, TVM_GETITEMRECT, TRUE, (LPARAM)&rcItem));
    ::MapWindowPoints(hTree, nullptr, reinterpret_cast<POINT*>(&rcItem), 2);
    ::PostMessageA(hTree, WM_CONTEXTMENU, (WPARAM)hTree, MAKELPARAM(-1, -1));
    // The menu is caught here first, while it is still open, to measure its place; AnswerPopup
    // then finds the same window again and closes it.
    HWND hPopup = Driver::WaitForShownWindow("#32768", nullptr);
    ASSERT_NE(nullptr, hPopup) << "the keyboard's menu request on the tree opened no menu";
    RECT rcPopup = {};
    ::GetWindowRect(hPopup, &rcPopup);
    EXPECT_EQ(rcItem.left, rcPopup.left);
    EXPECT_EQ(rcItem.bottom, rcPopup.top);
    std::map<UINT, UINT> states = AnswerPopup(ID_SOURCE_EXCLUDE, "WhatPageTreeMenu");
    // The states were read before the command was chosen, so they describe the file while it was
    // still included: there is nothing to include, and Exclude is offered.
    EXPECT_FALSE(IsEnabledIn(states, ID_SOURCE_INCLUDE));
    EXPECT_TRUE(IsEnabledIn(states, ID_SOURCE_EXCLUDE));
    EXPECT_FALSE(IsEnabledIn(states, ID_SOURCE_REMOVE));
    ASSERT_TRUE(Driver::WaitFor([&]() { return StateOf(hTree, hA) == kExcluded; }));
    ::PostMessageA(hTree, WM_CONTEXTMENU, (WPARAM)hTree, MAKELPARAM(-1, -1));
    states = AnswerPopup(0, "WhatPageTreeMenuExcluded");
    // With the file excluded, the two commands have changed places.
    EXPECT_TRUE(IsEnabledIn(states, ID_SOURCE_INCLUDE));
    EXPECT_FALSE(IsEnabledIn(states, ID_SOURCE_EXCLUDE));

    // The Add button's menu adds a registry key through its browser.
    Driver::Click(run.Item(IDC_WHAT_ADD));
    states = AnswerPopup(ID_ADD_REGISTRY_KEY, "WhatPageAddMenu");
    for (UINT nCommand : {ID_ADD_FOLDER, ID_ADD_FILES, ID_ADD_PROFILE, ID_ADD_REGISTRY_KEY})
        EXPECT_TRUE(IsEnabledIn(states, nCommand)) << nCommand;
    // The settings of other programs are offered too, enabled or not.
    for (UINT nCommand : {ID_ADD_ICQ, ID_ADD_OUTLOOK, ID_ADD_OUTLOOK_EXPRESS})
        EXPECT_EQ(1u, states.count(nCommand)) << nCommand;
    HWND hBrowser = WaitForDialogOver({run.Sheet()});
    ASSERT_NE(nullptr, hBrowser);
    const HWND hKeys = ::GetDlgItem(hBrowser, IDC_REGISTRY_TREE);
    // Null makes the first search start at the browser's root items. Each round finds one part of
    // the path and expands it, so that the next part can be found beneath it; the last part is the
    // process number.
    HTREEITEM hKey = nullptr;
    for (const std::string& strName :
         {std::string("HKEY_CURRENT_USER"), std::string("Software"), std::string("VaultkeepTest"),
          std::string("WhatPage"), std::to_string(::GetCurrentProcessId())})
    {
        hKey = FindTreeChild(hKeys, hKey, strName);
        ASSERT_NE(nullptr, hKey) << strName;
        ::SendMessageA(hKeys, TVM_EXPAND, TVE_EXPAND, (LPARAM)hKey);
    }
    ::SendMessageA(hKeys, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hKey);
    Driver::Click(::GetDlgItem(hBrowser, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&]() { return !::IsWindow(hBrowser); }));
    // The new root is awaited separately, because the browser's window can be gone before the page
    // has added the key to its tree.
    ASSERT_TRUE(Driver::WaitFor([&]() { return TreeChildTexts(hTree, TVI_ROOT).size() == 2; }));
    // A registry root is shown with its whole path, unlike the folder, which appears by its last
    // name.
    EXPECT_EQ((std::vector<std::string>{"docs", scratch.Path()}), TreeChildTexts(hTree, TVI_ROOT));
    run.Screenshot("WhatPageRegistryKeyAdded");

    // A root selected: Remove takes it away.
    hDocs = FindTreeChild(hTree, nullptr, "docs");
    ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hDocs);
    // No wait is needed: the tree reports the new selection to the page before SendMessage
    // returns, so the button is already up to date.
    EXPECT_TRUE(Driver::IsEnabled(run.Item(IDC_WHAT_REMOVE)));
    Driver::Click(run.Item(IDC_WHAT_REMOVE));
    ASSERT_TRUE(Driver::WaitFor([&]() { return TreeChildTexts(hTree, TVI_ROOT).size() == 1; }));
    EXPECT_EQ((std::vector<std::string>{scratch.Path()}), TreeChildTexts(hTree, TVI_ROOT));

    // Cancel: nothing of it reaches the committed set.
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
    // The added key and the removed folder were changes to the page's working state, and Cancel
    // must leave no committed set behind.
    EXPECT_FALSE(run.Wizard().IsCommitted());
}

TEST(WhatToBackupPage, EmptyTreeShowsItsPromptAndTheNewSetNeedsARoot)
{
    CRunningSheet run(SetOf({}), SheetKind::NewSet);
    // A new set opens on the Welcome page, so Next is needed to reach the tree, whereas a
    // properties sheet shows the tree straight away.
    ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_BACKUP));
    run.Press(PSBTN_NEXT);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - What To Backup"));
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    const HWND hTree = PageTree(run);
    EXPECT_EQ(0, (int)::SendMessageA(hTree, TVM_GETCOUNT, 0, 0));
    // The prompt is dark text in a band at the top of the white tree.
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(Driver::Capture(hTree, nWidth, nHeight, pixels));
    int nTopDark = 0, nLowerDark = 0;
    // Two pixels on each side are left out to keep the border from counting. The mask drops the
    // top byte, and because the colour is compared as one number, red decides first: pure blue,
    // 0x0000FF, would count as dark too.
    for (int y = 2; y < nHeight - 2; ++y)
        for (int x = 2; x < nWidth - 2; ++x)
            if ((pixels[(size_t)y * nWidth + x] & 0xFFFFFF) < 0x404040)
                ++(y < 30 ? nTopDark : nLowerDark);
    // More than 20 dark pixels above row 30 stand for the prompt's letters; from row 30 down there
    // must be none, so the text may not wrap or slip below its band.
    EXPECT_GT(nTopDark, 20);
    EXPECT_EQ(0, nLowerDark);
    run.Screenshot("WhatPageEmpty");

    run.Press(PSBTN_NEXT);
    EXPECT_TRUE(Contains(AnswerBox({run.Sheet()}, "WhatPageNeedsARoot"), "Please specify at least one backup target."));
    // The refusal has to keep the user on this page, not merely show the message and move on.
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageWhat));
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}

TEST(WhatToBackupPage, PropertiesSheetLetsAnEmptyTreeGo)
{
    CRunningSheet run(SetOf({}), SheetKind::Properties);
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    run.ChoosePage(&run.Wizard().m_pageHow);
    EXPECT_TRUE(Driver::WaitFor([&]() { return run.IsActive(&run.Wizard().m_pageHow); }));
    // A message box could still come up after the page has changed, so the sheet is left to settle
    // before the absence of one is taken as proof.
    run.WaitUntilIdle();
    EXPECT_EQ(nullptr, run.WindowOver());
    run.Press(PSBTN_CANCEL);
    // Leaving the page with an empty tree was allowed, but the sheet is cancelled, so no empty set
    // is committed.
    EXPECT_FALSE(run.Finish());
}
