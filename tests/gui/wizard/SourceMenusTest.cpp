// The source menus as the test program's resources hold them: items, order and texts.

#include "gui/wizard/SourceMenusIds.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace
{
// Loads menus from the test program's own resources and compares their items, in order, with a
// list written in the test. LoadPopup gives the popup to look at, ReadItems turns it into ids and
// texts, and ExpectItems compares these position by position. The loaded menu must be destroyed by
// the test after the comparison, since the popup belongs to it.
struct MenuItem
{
    UINT nId;   // 0: separator; -1: a sub-menu
    const char* pszText;
};

const UINT SUB_MENU = (UINT)-1;

// Texts go into a separate list of strings, because pszText would otherwise point into a buffer
// that ends with the loop step; it stays null in the items returned.
std::vector<MenuItem> ReadItems(HMENU hMenu, std::vector<std::string>& texts)
{
    std::vector<MenuItem> items;
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        // Zeroed so that an item without text, such as a separator, reads as "".
        char szText[128] = {};
        ::GetMenuStringA(hMenu, i, szText, sizeof(szText), MF_BYPOSITION);
        texts.push_back(szText);
        UINT nId = ::GetSubMenu(hMenu, i) ? SUB_MENU : ::GetMenuItemID(hMenu, i);
        items.push_back({nId, nullptr});
    }
    return items;
}

void ExpectItems(HMENU hMenu, const std::vector<MenuItem>& expected)
{
    std::vector<std::string> texts;
    std::vector<MenuItem> items = ReadItems(hMenu, texts);
    // The sizes must match first, as the loop below indexes both lists by the expected count.
    ASSERT_EQ(expected.size(), items.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].nId, items[i].nId) << "item " << i;
        EXPECT_EQ(expected[i].pszText, texts[i]) << "item " << i;
    }
}

// Returns the first popup of the resource and hands the loaded menu to the caller through hLoaded.
// Destroying that one also destroys the popup.
HMENU LoadPopup(UINT nMenu, HMENU& hLoaded)
{
    hLoaded = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(nMenu));
    return hLoaded ? ::GetSubMenu(hLoaded, 0) : nullptr;
}
}   // namespace

TEST(SourceMenus, AddPopupHoldsTheSevenAddCommandsInGroups)
{
    HMENU hLoaded = nullptr;
    HMENU hPopup = LoadPopup(IDR_ADD_TO_BACKUP, hLoaded);
    ASSERT_NE(nullptr, hPopup);
    // Seven commands and two separators make nine items. The "&" that marks an access key is part
    // of the compared text.
    ExpectItems(hPopup, {{ID_ADD_FOLDER, "Fol&der..."},
                         {ID_ADD_FILES, "&Files..."},
                         {0, ""},
                         {ID_ADD_PROFILE, "My Windows Profile"},
                         {ID_ADD_REGISTRY_KEY, "Registry Key..."},
                         {0, ""},
                         {ID_ADD_ICQ, "ICQ Settings"},
                         {ID_ADD_OUTLOOK, "Outlook Settings"},
                         {ID_ADD_OUTLOOK_EXPRESS, "Outlook Express Settings"}});
    ::DestroyMenu(hLoaded);
}

TEST(SourceMenus, TreeMenuHoldsIncludeExcludeRemoveAndAnAddSubMenu)
{
    HMENU hLoaded = nullptr;
    HMENU hPopup = LoadPopup(IDR_SOURCE_TREE, hLoaded);
    ASSERT_NE(nullptr, hPopup);
    ExpectItems(hPopup, {{ID_SOURCE_INCLUDE, "&Include"},
                         {ID_SOURCE_EXCLUDE, "E&xclude"},
                         {0, ""},
                         {ID_SOURCE_REMOVE, "&Remove"},
                         {SUB_MENU, "&Add"}});
    // Position 4 counts the separator: Include 0, Exclude 1, separator 2, Remove 3, Add 4.
    ExpectItems(
        ::GetSubMenu(hPopup, 4),
        {{ID_ADD_FOLDER, "Fol&der..."}, {ID_ADD_FILES, "&Files..."}, {0, ""}, {ID_ADD_PROFILE, "My Windows Profile"}});
    ::DestroyMenu(hLoaded);
}
