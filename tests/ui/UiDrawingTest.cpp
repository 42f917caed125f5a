// The drawing pieces of the class library that owner-drawn controls need: bottom-up DIB sections
// in the row order of bitmap resources, icons drawn through DrawState, device contexts borrowed
// for a scope, and the request for a mouse-leave message.
#include "support/SolidIcon.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(UiDrawing, BottomUpDibKeepsTheBottomLineFirst)
{
    // Both row orders run through the same drawing, so only the place of the pixel in memory
    // differs between the passes.
    for (bool bBottomUp : {true, false})
    {
        CBitmap bitmap;
        DWORD* pBits = nullptr;
        ASSERT_TRUE(bBottomUp ? bitmap.CreateDIB32BottomUp(4, 3, &pBits) : bitmap.CreateDIB32(4, 3, &pBits));
        ASSERT_NE(nullptr, pBits);
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        // Declared last, so it is destroyed before the device context and the bitmap it refers to.
        CGdiSelection select(dc, bitmap);
        dc.SetPixel(1, 2, RGB(0x12, 0x34, 0x56));   // the bottom line
        ::GdiFlush();
        // A COLORREF keeps red in its low byte, a 32-bit DIB pixel keeps blue there, so RGB(0x12,
        // 0x34, 0x56) reads back as 0x123456.
        const DWORD dwExpected = 0x123456;
        // Row 2 of 3 is stored first when bottom-up, giving index 1; top-down it follows two rows
        // of 4, giving 2 * 4 + 1 = 9. The mask drops the unused high byte.
        EXPECT_EQ(dwExpected, pBits[bBottomUp ? 1 : 2 * 4 + 1] & 0xFFFFFF) << (bBottomUp ? "bottom-up" : "top-down");
        EXPECT_EQ(CSize(4, 3), bitmap.GetBitmapSize());
    }
}

TEST(UiDrawing, DrawStateDrawsAnIconNormalOrDisabled)
{
    CBitmap bitmap;
    DWORD* pBits = nullptr;
    ASSERT_TRUE(bitmap.CreateDIB32(40, 20, &pBits));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CGdiSelection select(dc, bitmap);
    CRect all(0, 0, 40, 20);
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    HICON hIcon = MakeSolidIcon(0xFFFF0000);
    EXPECT_TRUE(dc.DrawState(CPoint(2, 2), CSize(0, 0), hIcon, DSS_NORMAL));
    // At x = 22 this icon falls in the right half, apart from the normal one at x = 2.
    EXPECT_TRUE(dc.DrawState(CPoint(22, 2), CSize(0, 0), hIcon, DSS_DISABLED));
    ::GdiFlush();
    // Counts pure red pixels in the 20-wide half starting at x0; each row is 40 pixels long.
    auto red = [&](int x0) {
        int nCount = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = x0; x < x0 + 20; ++x)
                nCount += (pBits[y * 40 + x] & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
        return nCount;
    };
    // 256 is 16 by 16: the zero size passed above means no scaling.
    EXPECT_EQ(256, red(0)) << "at its own size";
    EXPECT_EQ(0, red(20)) << "disabled: no colour of its own";
    ::DestroyIcon(hIcon);
}

TEST(UiDrawing, BorrowedDCIsLeftToItsOwner)
{
    CDC owner;
    ASSERT_TRUE(owner.CreateCompatibleDC(nullptr));
    {
        CBorrowedDC borrowed(owner.m_hDC);
        EXPECT_EQ(owner.m_hDC, borrowed.GetSafeHdc());
    }
    // GetObjectType returns 0 for a handle that is no longer valid.
    EXPECT_NE(0u, ::GetObjectType(owner.m_hDC)) << "still alive after the borrow";
}

TEST(UiDrawing, TrackMouseLeaveAsksForTheLeaveMessage)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Tracked", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
    EXPECT_TRUE(window.TrackMouseLeave());
    TRACKMOUSEEVENT query = {sizeof(query), TME_QUERY, nullptr, 0};
    ::TrackMouseEvent(&query);
    // The system drops the request at once when the pointer is not over the window, so a null
    // handle here is no failure.
    if (query.hwndTrack)
    {
        EXPECT_EQ((HWND)window, query.hwndTrack);
    }
    window.DestroyWindow();
}
}
