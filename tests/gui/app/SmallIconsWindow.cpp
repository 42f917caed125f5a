// The shared small icon list: built once, each call a new icon, and the pictures the program's
// buttons take from it drawn with their colours and a transparent ground, from the 32-bit list
// of high-colour displays and from the 8-bit list of 256-colour ones; the backup-set view's up
// button on the display showing its picture.

#include "PictureColours.h"
#include "gui/app/BackupSetView.h"
#include "gui/app/EngineClient.h"
#include "gui/app/SmallIconList.h"
#include "gui/app/SmallIconListIds.h"
#include "tests/gui/controls/PaintCanvas.h"
#include "ui/WinApp.h"

#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PictureColours;

namespace
{
typedef CWindowDriver Driver;

// A point of an icon and the colour the drawing gives it; kGround: nothing is drawn there.
const COLORREF kGround = CLR_NONE;

struct IconPoint
{
    int nIndex;
    int x;
    int y;
    COLORREF cr;
};

const IconPoint kIconPoints[] = {
    {SMALL_ICON_ADD, 8, 8, kGreen},
    {SMALL_ICON_ADD, 0, 0, kGround},
    {SMALL_ICON_REMOVE, 8, 8, kRed},
    {SMALL_ICON_REMOVE, 8, 1, kGround},
    {SMALL_ICON_UP_ONE_LEVEL, 8, 8, kGreen},
    {SMALL_ICON_UP_ONE_LEVEL, 3, 10, kFolderYellow},
    {SMALL_ICON_UP_ONE_LEVEL, 0, 0, kGround},
    {SMALL_ICON_BROWSE_FOLDER, 8, 10, kFolderYellow},
    {SMALL_ICON_BROWSE_FOLDER, 8, 1, kGround},
    {SMALL_ICON_BROWSE_SERVER, 13, 13, kBlue},
    {SMALL_ICON_BROWSE_SERVER, 3, 8, kFolderYellow},
};

// Every image of the list side by side, once on each ground.
const COLORREF kGrounds[] = {RGB(255, 255, 255), RGB(0, 0, 0)};

void DrawStrip(CPaintCanvas& canvas, HIMAGELIST hList)
{
    for (int nGround = 0; nGround < 2; ++nGround)
    {
        RECT rcRow = {0, nGround * 16, canvas.Width(), nGround * 16 + 16};
        canvas.DC()->FillSolidRect(&rcRow, kGrounds[nGround]);
        for (int i = 0; i < ::ImageList_GetImageCount(hList); ++i)
            ::ImageList_Draw(hList, i, canvas.Handle(), i * 16, nGround * 16, ILD_NORMAL);
    }
}

void ExpectPoints(const CPaintCanvas& canvas, const char* pszList)
{
    for (const IconPoint& point : kIconPoints)
        for (int nGround = 0; nGround < 2; ++nGround)
        {
            const COLORREF crShown = canvas.Pixel(point.nIndex * 16 + point.x, nGround * 16 + point.y);
            const COLORREF crWanted = point.cr == kGround ? kGrounds[nGround] : point.cr;
            EXPECT_TRUE(IsNear((GetRValue(crShown) << 16) | (GetGValue(crShown) << 8) | GetBValue(crShown), crWanted))
                << pszList << " icon " << point.nIndex << " at " << point.x << "," << point.y << " on ground "
                << nGround << ": " << std::hex << crShown;
        }
}

}   // namespace

TEST(VkSmallIconList, TheListIsBuiltOnceAndEachCallGivesANewIcon)
{
    const HIMAGELIST hList = GetSmallIconList();
    ASSERT_NE(nullptr, hList);
    EXPECT_EQ(hList, GetSmallIconList());
    EXPECT_EQ(28, ::ImageList_GetImageCount(hList));
    int cx = 0, cy = 0;
    EXPECT_TRUE(::ImageList_GetIconSize(hList, &cx, &cy));
    EXPECT_EQ(16, cx);
    EXPECT_EQ(16, cy);

    HICON hFirst = GetSmallIcon(SMALL_ICON_ADD);
    HICON hSecond = GetSmallIcon(SMALL_ICON_ADD);
    EXPECT_NE(nullptr, hFirst);
    EXPECT_NE(nullptr, hSecond);
    EXPECT_NE(hFirst, hSecond);
    ::DestroyIcon(hFirst);
    ::DestroyIcon(hSecond);
    EXPECT_EQ(nullptr, GetSmallIcon(28));
}

TEST(VkSmallIconList, PicturesShowTheirColoursOverAnyGroundAtBothDisplayDepths)
{
    CPaintCanvas highColor(28 * 16, 32);
    DrawStrip(highColor, GetSmallIconList());
    highColor.SavePng("small_icons_high_colour");
    ExpectPoints(highColor, "32-bit list");

    const HIMAGELIST hLowColor = CreateLowColorSmallIconList();
    ASSERT_NE(nullptr, hLowColor);
    EXPECT_EQ(28, ::ImageList_GetImageCount(hLowColor));
    CPaintCanvas lowColor(28 * 16, 32);
    DrawStrip(lowColor, hLowColor);
    ::ImageList_Destroy(hLowColor);
    lowColor.SavePng("small_icons_low_colour");
    ExpectPoints(lowColor, "8-bit list");

    // A button draws the icon it was given, not the list.
    CPaintCanvas button(16, 16, RGB(255, 255, 255));
    HICON hIcon = GetSmallIcon(SMALL_ICON_REMOVE);
    ASSERT_NE(nullptr, hIcon);
    EXPECT_TRUE(::DrawIconEx(button.Handle(), 0, 0, hIcon, 16, 16, 0, nullptr, DI_NORMAL));
    ::DestroyIcon(hIcon);
    EXPECT_EQ(kRed, button.Pixel(8, 8));
    EXPECT_EQ(RGB(255, 255, 255), button.Pixel(8, 1));
}

TEST(VkSmallIconList, TheSetViewsUpButtonShowsItsPicture)
{
    CWinApp app("Vaultkeep");
    CEngineClient client;   // connected to nothing: the view shows an empty set
    CWnd host, stack;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "Backup set view", WS_POPUP | WS_VISIBLE, 10, 10, 400, 160, nullptr, nullptr));
    app.m_pMainWnd = &host;
    ASSERT_TRUE(stack.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 160, host.m_hWnd, (HMENU)123));
    auto pView = std::make_unique<CBackupSetView>();
    ASSERT_TRUE(pView->Create(&stack, &client));
    pView->MoveWindow(0, 0, 400, 160);

    const HWND hUp = pView->GetUpButton().m_hWnd;
    EXPECT_GT(CountShown(hUp, kGreen), 12);
    EXPECT_GT(CountShown(hUp, kFolderYellow), 12);
    EXPECT_FALSE(Driver::SaveScreenshot(host.m_hWnd, "set_view_up_button").empty());

    pView.reset();
    app.m_pMainWnd = nullptr;
    host.DestroyWindow();
}
