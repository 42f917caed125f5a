// Every row of the command-picture table, read through the menus of the built vk.exe: each menu
// text names the command it should, and once its menu is made flat the item shows the picture of
// the row; the task panel's link finds its picture the same way.

#include "gui/app/CommandImages.h"
#include "gui/app/vk/VkResource.h"
#include "gui/controls/GdiSelectors.h"
#include "gui/controls/MenuXP.h"
#include "gui/controls/MenuXPItem.h"
#include "tests/gui/controls/PaintCanvas.h"
#include "tests/support/ProgramRun.h"
#include "ui/ResourceModule.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct CommandImageRow
{
    UINT nCommand;
    std::vector<std::string> texts;   // as the menus carry them; none for a task-panel link
    int nImage;
};

// clang-format off
const CommandImageRow kRows[] = {
    {32774, {"&Backup\tCtrl+B", "&Backup All\tCtrl+B"}, 0},
    {32781, {"Backup &Selected"}, 1},
    {32775, {"S&top\tEscape"}, 9},
    {32773, {"My Windows Profile"}, 11},
    {32771, {"Fol&der..."}, 10},
    {32772, {"&Files..."}, 15},
    {32792, {"&Remove From Backup Set...\tDelete"}, 6},
    {32803, {"&Delete"}, 6},
    {32776, {"Backup &Properties...\tAlt+Enter"}, 8},
    {32777, {"R&efresh\tF5"}, 7},
    {32795, {"&Contents\tF1"}, 13},
    {32780, {"Rest&ore From Backup..."}, 2},
    {32782, {"Restore S&elected", "Rest&ore Selected"}, 3},
    {32783, {"Restore Sele&cted To...", "Restore Selected &To..."}, 4},
    {32788, {"Clear Log", "Cl&ear Log"}, 6},
    {32807, {"Ope&n"}, 5},
    {57634, {"&Copy"}, 16},
    {57637, {"&Paste"}, 17},
    {57635, {"Cu&t"}, 18},
    {32796, {"&Vaultkeep on the Web..."}, 12},
    {32797, {"Send &Feedback..."}, 12},
    {32791, {"&Remove"}, 21},
    {32811, {}, 11},
    {32812, {"Registry Key..."}, 24},
    {32813, {"ICQ Settings"}, 27},
    {32814, {"Outlook Settings"}, 26},
    {32815, {"Outlook Express Settings"}, 25},
};
// clang-format on

// The menu resources of the program: the frame's bar, the set view's, the log's, the source
// tree's, the Add button's and the edit fields' context menus.
const UINT kMenus[] = {128, 150, 151, 152, 136, 153};

struct FoundItem
{
    HMENU hMenu;
    int nPos;
    UINT nCommand;
};

std::string ItemText(HMENU hMenu, int nPos)
{
    char szText[256] = {};
    ::GetMenuStringA(hMenu, nPos, szText, sizeof(szText) - 1, MF_BYPOSITION);
    return szText;
}

void FindItems(HMENU hMenu, const std::string& strText, std::vector<FoundItem>& found)
{
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        if (HMENU hSub = ::GetSubMenu(hMenu, i))
            FindItems(hSub, strText, found);
        else if (ItemText(hMenu, i) == strText)
            found.push_back({hMenu, i, ::GetMenuItemID(hMenu, i)});
    }
}

// Each popup as it shows, item below item, for a person to look at the pictures.
void SavePopupPictures(HMENU hMenu, const std::string& strName)
{
    const int nWidth = 260;
    const int nItemHeight = 20;
    const int nCount = ::GetMenuItemCount(hMenu);
    CPaintCanvas canvas(nWidth, nCount * nItemHeight);
    for (int i = 0; i < nCount; ++i)
    {
        CFontSelector font(canvas.Handle());
        CMenuXPItem(hMenu, i, TRUE)
            .Draw(canvas.DC(), CRect(0, i * nItemHeight, nWidth, (i + 1) * nItemHeight), FALSE, FALSE, FALSE, FALSE,
                  FALSE);
    }
    canvas.SavePng(strName);
}

class VkCommandImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hProgram = ::LoadLibraryExA((GetTestBinFolder() + "vk.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_hProgram);
        m_hOldResources = GetResourceModule();
        SetResourceModule(m_hProgram);
        InitCommandImages(IDB_MENU_IMAGES, IDB_MENU_IMAGES_DISABLED);
        for (UINT nMenu : kMenus)
        {
            m_menus.push_back(::LoadMenuA(m_hProgram, MAKEINTRESOURCEA(nMenu)));
            ASSERT_NE(nullptr, m_menus.back()) << nMenu;
        }
        m_host.CreateEx(0, nullptr, "Menu host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
        for (HMENU hMenu : m_menus)
            ::DestroyMenu(hMenu);
        SetResourceModule(m_hOldResources);
        if (m_hProgram)
            ::FreeLibrary(m_hProgram);
    }

    HMODULE m_hProgram = nullptr;
    HINSTANCE m_hOldResources = nullptr;
    std::vector<HMENU> m_menus;
    CWnd m_host;
};

TEST_F(VkCommandImages, EveryMenuItemOfTheTableShowsItsPicture)
{
    for (const CommandImageRow& row : kRows)
    {
        EXPECT_EQ(row.nImage, CMenuXP::GetCommandImage(row.nCommand)) << row.nCommand;
        for (const std::string& strText : row.texts)
        {
            std::vector<FoundItem> found;
            for (HMENU hMenu : m_menus)
                FindItems(hMenu, strText, found);
            ASSERT_FALSE(found.empty()) << "no menu item \"" << strText << "\"";
            for (const FoundItem& item : found)
            {
                EXPECT_EQ(row.nCommand, item.nCommand) << strText;
                CMenuXP::SetOwnerDraw(&m_host, item.hMenu, TRUE, FALSE);
                EXPECT_EQ(row.nImage, CMenuXPItem(item.hMenu, item.nPos, TRUE).GetImage()) << strText;
            }
        }
    }
    for (size_t m = 0; m < m_menus.size(); ++m)
        for (int i = 0; i < ::GetMenuItemCount(m_menus[m]); ++i)
            if (HMENU hPopup = ::GetSubMenu(m_menus[m], i))
            {
                CMenuXP::SetOwnerDraw(&m_host, hPopup, TRUE, FALSE);
                SavePopupPictures(hPopup, "command_images_" + std::to_string(kMenus[m]) + "_" + std::to_string(i));
            }
}

}   // namespace
