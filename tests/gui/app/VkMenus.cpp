// The menus of the built vk.exe, item by item: the menu bar and every context menu, with their
// order, separators and sub-menus, against the table below.

#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace
{
// One menu item as the table names it: a command, a separator or a sub-menu with its items.
struct MenuEntry
{
    // ExpectItems tells the three kinds apart by these fields: a non-empty items list means a
    // sub-menu, otherwise 0 means a separator, and the rest are commands. A sub-menu given an
    // empty list would therefore be checked as a separator.
    UINT nCommand;   // 0 for a separator and for a sub-menu
    std::string strText;
    std::vector<MenuEntry> items;   // the sub-menu's items
};

// The text is compared as it stands in the resource, so the ampersand of the access key and the
// tab before the shortcut belong to it.
MenuEntry Item(UINT nCommand, const char* pszText)
{
    return {nCommand, pszText, {}};
}

MenuEntry Separator()
{
    return {0, "", {}};
}

MenuEntry SubMenu(const char* pszText, std::vector<MenuEntry> items)
{
    return {0, pszText, std::move(items)};
}

// clang-format off
// The seven Add commands in their groups.
std::vector<MenuEntry> AllAddCommands()
{
    // Serves both the File menu's sub-menu and menu 136, so a change here is expected of both at
    // once. If only one of them changes, it needs a list of its own.
    return {Item(32771, "Fol&der..."),
            Item(32772, "&Files..."),
            Separator(),
            Item(32773, "My Windows Profile"),
            Item(32812, "Registry Key..."),
            Separator(),
            Item(32813, "ICQ Settings"),
            Item(32814, "Outlook Settings"),
            Item(32815, "Outlook Express Settings")};
}

// The first four entries of AllAddCommands, shared by the sub-menus of menus 150 and 152.
std::vector<MenuEntry> FolderFilesAndProfile()
{
    return {Item(32771, "Fol&der..."), Item(32772, "&Files..."), Separator(), Item(32773, "My Windows Profile")};
}

std::vector<MenuEntry> LogDetails()
{
    return {Item(32785, "Basic"), Item(32786, "Medium"), Item(32787, "Full")};
}

struct MenuCase
{
    // Also the suffix of the test's name, so no two rows may share it.
    UINT nResource;
    const char* pszName;
    // For a context menu: the items of its one pop-up, the menu shown. For the menu bar: its items.
    std::vector<MenuEntry> items;
};

// Each row becomes one test. The same command may carry a different text in another menu: 32774 is
// "&Backup\tCtrl+B" in the menu bar and "&Backup All\tCtrl+B" in menu 150, so texts can't be
// looked up by command alone.
std::vector<MenuCase> ExpectedMenus()
{
    return {
        {128,
         "menu bar",
         {SubMenu("&File",
                  {Item(32774, "&Backup\tCtrl+B"), Item(32780, "Rest&ore From Backup..."), Separator(),
                   Item(32781, "Backup &Selected"), Item(32782, "Restore S&elected"),
                   Item(32783, "Restore Sele&cted To..."), Separator(), SubMenu("&Add to Backup", AllAddCommands()),
                   Item(32792, "&Remove From Backup Set...\tDelete"), Separator(), Item(32775, "S&top\tEscape"),
                   Separator(), Item(32776, "Backup &Properties...\tAlt+Enter"), Separator(),
                   Item(57665, "E&xit\tAlt+F4")}),
          SubMenu("&View",
                  {Item(59392, "&Toolbar"), Item(59393, "&Status Bar"), Item(32778, "Summary &Pad"), Separator(),
                   Item(32788, "Clear Log"), SubMenu("Log Detail", LogDetails()), Separator(),
                   Item(32777, "R&efresh\tF5")}),
          SubMenu("&Tools", {Item(32805, "&Save Configuration..."), Item(32806, "&Load Configuration...")}),
          SubMenu("&Help",
                  {Item(32795, "&Contents\tF1"), Separator(), Item(32796, "&Vaultkeep on the Web..."),
                   Item(32797, "Send &Feedback..."), Separator(), Item(57664, "&About Vaultkeep...")})}},
        {136, "Add button's pop-up", AllAddCommands()},
        {150,
         "backup set view's context menu",
         {SubMenu("&Add to Backup", FolderFilesAndProfile()), Separator(), Item(32807, "Ope&n"), Separator(),
          Item(32774, "&Backup All\tCtrl+B"), Item(32781, "Backup &Selected"), Separator(),
          Item(32782, "Rest&ore Selected"), Item(32783, "Restore Selected &To..."), Separator(),
          Item(32792, "&Remove From Backup Set...\tDelete"), Separator(), Item(32777, "R&efresh\tF5"), Separator(),
          Item(32776, "Backup &Properties...\tAlt+Enter")}},
        {151,
         "log pane's context menu",
         {Item(57634, "&Copy\tCtrl+C"), Separator(), Item(32788, "Cl&ear Log"), SubMenu("Log Detail", LogDetails())}},
        {152,
         "source tree's context menu",
         {Item(32789, "&Include"), Item(32790, "E&xclude"), Separator(), Item(32791, "&Remove"),
          SubMenu("&Add", FolderFilesAndProfile())}},
        {153,
         "edit fields' context menu",
         {Item(57643, "&Undo"), Separator(), Item(57635, "Cu&t"), Item(57634, "&Copy"), Item(57637, "&Paste"),
          Item(32803, "&Delete"), Separator(), Item(32804, "&Select All")}},
    };
}

// clang-format on

std::string ItemText(HMENU hMenu, int nPos)
{
    // Zeroed first, so an item without text, or a failed call, gives an empty string.
    char szText[256] = {};
    ::GetMenuStringA(hMenu, nPos, szText, sizeof(szText) - 1, MF_BYPOSITION);
    return szText;
}

bool IsSeparator(HMENU hMenu, int nPos)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    // Asks for the type alone; TRUE in the call below makes nPos a position, not a command id. A
    // failed call counts as no separator.
    info.fMask = MIIM_FTYPE;
    return ::GetMenuItemInfoA(hMenu, nPos, TRUE, &info) && (info.fType & MFT_SEPARATOR) != 0;
}

// Compares the menu's items, position by position, with the table; strPath names the menu in
// the messages ("menu bar > &File").
void ExpectItems(HMENU hMenu, const std::vector<MenuEntry>& expected, const std::string& strPath)
{
    // With differing counts the positions no longer match, so this level stops here. The assertion
    // returns from this call only: a parent level goes on with its next item.
    ASSERT_EQ((int)expected.size(), ::GetMenuItemCount(hMenu)) << strPath;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const MenuEntry& entry = expected[i];
        const int nPos = (int)i;
        // Counts from 1 and includes separators: "Backup &Selected", at i = 3, is "menu bar >
        // &File, item 4".
        const std::string strWhere = strPath + ", item " + std::to_string(i + 1);
        // Null for an item that opens no sub-menu, which the branches below rely on in both
        // directions.
        HMENU hSub = ::GetSubMenu(hMenu, nPos);
        if (!entry.items.empty())
        {
            // Must stop here, as the recursion below needs a real menu handle.
            ASSERT_NE(nullptr, hSub) << strWhere << " is no sub-menu \"" << entry.strText << "\"";
            EXPECT_EQ(entry.strText, ItemText(hMenu, nPos)) << strWhere;
            ExpectItems(hSub, entry.items, strPath + " > " + entry.strText);
        }
        else if (entry.nCommand == 0)
        {
            EXPECT_TRUE(IsSeparator(hMenu, nPos))
                << strWhere << " is no separator: \"" << ItemText(hMenu, nPos) << "\"";
        }
        else
        {
            EXPECT_EQ(nullptr, hSub) << strWhere;
            EXPECT_FALSE(IsSeparator(hMenu, nPos)) << strWhere;
            EXPECT_EQ(entry.nCommand, ::GetMenuItemID(hMenu, nPos)) << strWhere;
            EXPECT_EQ(entry.strText, ItemText(hMenu, nPos)) << strWhere;
        }
    }
}

class VkMenus : public ::testing::TestWithParam<MenuCase>
{
protected:
    static void SetUpTestSuite()
    {
        // Mapped as data, the program's code does not run, yet its menu resources can be loaded.
        // The result is checked in each test, not here.
        s_hProgram = ::LoadLibraryExA((GetTestBinFolder() + "vk.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        if (s_hProgram)
            ::FreeLibrary(s_hProgram);
        s_hProgram = nullptr;
    }
    static HMODULE s_hProgram;
};

HMODULE VkMenus::s_hProgram = nullptr;

TEST_P(VkMenus, HoldTheirItemsInOrderWithSeparatorsAndSubMenus)
{
    const MenuCase& menu = GetParam();
    ASSERT_NE(nullptr, s_hProgram);
    HMENU hLoaded = ::LoadMenuA(s_hProgram, MAKEINTRESOURCEA(menu.nResource));
    ASSERT_NE(nullptr, hLoaded) << menu.pszName;
    if (menu.nResource == 128)
    {
        // A fatal failure inside ExpectItems returns only from there, so DestroyMenu below is
        // still reached.
        ExpectItems(hLoaded, menu.items, menu.pszName);
    }
    else
    {
        // A context menu's resource holds one pop-up, the menu shown.
        EXPECT_EQ(1, ::GetMenuItemCount(hLoaded)) << menu.pszName;
        // Belongs to hLoaded and is destroyed along with it, so it needs no DestroyMenu of its
        // own. The checks around it are non-fatal so that the clean-up runs.
        HMENU hPopup = ::GetSubMenu(hLoaded, 0);
        EXPECT_NE(nullptr, hPopup) << menu.pszName;
        if (hPopup)
            ExpectItems(hPopup, menu.items, menu.pszName);
    }
    ::DestroyMenu(hLoaded);
}

// Test names allow no spaces or punctuation, which pszName contains, so the number is used: menu
// 150 gives "Menu150".
std::string MenuName(const ::testing::TestParamInfo<MenuCase>& info)
{
    return "Menu" + std::to_string(info.param.nResource);
}

INSTANTIATE_TEST_SUITE_P(Resources, VkMenus, ::testing::ValuesIn(ExpectedMenus()), MenuName);
}   // namespace
