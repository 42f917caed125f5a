// The sheet itself: the pages in order with their titles and buttons, what Finish, OK, Apply and
// Cancel commit, the tab remembered after OK, the side picture of secured destinations and the
// wizard's background.

#include "WizardTestSupport.h"

#include "gui/controls/ThemeManager.h"
#include "gui/wizard/WelcomePageIds.h"

using namespace WizardTest;

namespace
{
// Complete enough for the wizard to pass each page without an edit. The values are fixed, so two
// calls give equal sets, and a test can compare the committed set with a fresh SomeSet().
CStaticProperties SomeSet()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    // A root lets the wizard past the What page.
    props.source.AddRoot("C:\\windows\\", true);
    props.actions.strPreCommand = "C:\\tools\\before.bat";
    props.schedule.bEnabled = true;
    props.schedule.schedule.nType = ScheduleInfo::Daily;
    // A start of its own: the Scheduler page stores the moment it shows when there is none.
    props.schedule.schedule.stStart = {2026, 3, 6, 14, 23, 30, 0, 0};
    return props;
}

// The handle belongs to the page's control and is no copy, so callers must not delete it. Equal
// handles on two pages mean that they show the same bitmap object.
HBITMAP SidePicture(const CRunningSheet& run)
{
    return (HBITMAP)::SendMessageA(run.Item(IDC_SIDE_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0);
}

// The picture's pixels at 32 bits, so that two bitmaps are compared by what they show.
std::vector<DWORD> BitmapPixels(HBITMAP hBitmap)
{
    BITMAP info = {};
    // A null handle or one that is no bitmap gives an empty vector, which callers take as failure.
    if (!hBitmap || !::GetObjectA(hBitmap, sizeof(info), &info))
        return {};
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so width times height DWORDs hold the whole picture: 160
    // by 300 makes 48000. Palette colours are turned into real ones on the way.
    header.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels((size_t)info.bmWidth * info.bmHeight);
    HDC hDC = ::GetDC(nullptr);
    const int nLines = ::GetDIBits(hDC, hBitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hDC);
    // GetDIBits returns the number of lines it copied; a partly read picture counts as none.
    return nLines == info.bmHeight ? pixels : std::vector<DWORD>{};
}

// The pixels of one of the program's side pictures, as its resource holds it.
std::vector<DWORD> ResourcePicturePixels(UINT nID)
{
    // The null module name means the running program, so the test program itself must carry the
    // pictures. The loaded bitmap is this function's own and is deleted once its pixels are
    // copied. A missing resource ends as an empty vector.
    HBITMAP hBitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(nID));
    std::vector<DWORD> pixels = BitmapPixels(hBitmap);
    ::DeleteObject(hBitmap);
    return pixels;
}
}   // namespace

// Walks from Welcome to Actions without editing anything, so the committed set must equal the one
// put in. A page that wrote back something other than what it was given would break the last
// comparison.
TEST(WizardSheet, NewSetWizardWalksThePagesInOrderAndCommitsOnFinish)
{
    CRunningSheet run(SomeSet(), SheetKind::NewSet);
    ASSERT_NE(nullptr, run.Sheet());
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Welcome"));
    ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_BACKUP));
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(run.Item(IDC_WELCOME_BACKUP)));
    EXPECT_EQ("Welcome to Vaultkeep!", Driver::ReadText(run.Item(IDC_WELCOME_TITLE)));
    run.Screenshot("WizardWelcome");

    for (const char* pszTitle :
         {"Vaultkeep - What To Backup", "Vaultkeep - Where To Backup", "Vaultkeep - How To Backup",
          "Vaultkeep - Scheduler", "Vaultkeep - Actions"})
    {
        run.Press(PSBTN_NEXT);
        EXPECT_TRUE(run.WaitForTitle(pszTitle)) << pszTitle;
    }
    // The last page offers Finish, not Next.
    HWND hFinish = ::GetDlgItem(run.Sheet(), 0x3025);
    // A handle alone says little, since the sheet may hold the button hidden or disabled; both
    // states are awaited.
    EXPECT_TRUE(Driver::WaitFor([&]() { return hFinish && Driver::IsVisible(hFinish) && Driver::IsEnabled(hFinish); }));
    run.Press(PSBTN_FINISH);
    EXPECT_TRUE(run.Finish());
    EXPECT_TRUE(run.Wizard().IsCommitted());
    EXPECT_TRUE(run.Wizard().GetCommitted() == SomeSet());
}

TEST(WizardSheet, CancelledWizardCommitsNothing)
{
    CRunningSheet run(SomeSet(), SheetKind::NewSet);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Welcome"));
    run.Press(PSBTN_NEXT);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - What To Backup"));
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
    EXPECT_FALSE(run.Wizard().IsCommitted());
    // After Cancel the committed set is a default one, not the set the wizard was opened with.
    EXPECT_TRUE(run.Wizard().GetCommitted() == CStaticProperties());
}

TEST(WizardSheet, PropertiesSheetReopensOnTheTabLastClosedWithOk)
{
    // The remembered tab is static and outlives each sheet. This check needs that no sheet was
    // closed with OK on another tab earlier in the same process.
    EXPECT_EQ(0, CBackupWizard::GetLastPage());
    {
        // Each sheet lives in a block of its own, so it is destroyed before the next one opens and
        // only the static tab number carries over.
        CRunningSheet run(SomeSet(), SheetKind::Properties, false);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
        EXPECT_EQ(0, run.ActiveIndex());
        // The sheet keeps its caption: page titles are the wizard's.
        EXPECT_EQ("Backup Properties", Driver::ReadText(run.Sheet()));
        run.ChooseTab(2);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.ActiveIndex() == 2; }));
        run.Screenshot("PropertiesSheetActionsTab");
        run.Press(PSBTN_OK);
        EXPECT_TRUE(run.Finish());
    }
    EXPECT_EQ(2, CBackupWizard::GetLastPage());
    {
        CRunningSheet run(SomeSet(), SheetKind::Properties, false);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
        EXPECT_EQ(2, run.ActiveIndex());
        run.Press(PSBTN_CANCEL);
        EXPECT_FALSE(run.Finish());
    }
    {
        CRunningSheet run(SomeSet(), SheetKind::Properties, true);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
        // The remembered tab is still 2 here; the last constructor argument, true instead of
        // false, makes the sheet open on the first tab all the same.
        EXPECT_EQ(0, run.ActiveIndex());
        run.Press(PSBTN_CANCEL);
        EXPECT_FALSE(run.Finish());
    }
}

// First opens a Properties sheet for each protocol and compares its picture with the program's
// resources. Then a wizard shows that its pages share one bitmap and that SetSecure changes pages
// already made.
TEST(WizardSheet, SecuredDestinationsShowTheirSidePictureOnEveryPageShown)
{
    struct Case
    {
        // Held as an int so that a bare number can stand in the table beside the named protocols;
        // it is cast when the set is filled.
        int nProtocol;
        bool bSecure;
    };
    const Case cases[] = {{HostInfo::PROTOCOL_FTP, false},
                          {HostInfo::PROTOCOL_LOCAL, false},
                          {HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, true},
                          {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, true},
                          {HostInfo::PROTOCOL_SFTP, true},
                          {5, true}};
    const std::vector<DWORD> secure = ResourcePicturePixels(IDB_WIZARD_SIDE_SECURE);
    const std::vector<DWORD> plain = ResourcePicturePixels(IDB_WIZARD_SIDE);
    ASSERT_FALSE(secure.empty());
    // If both resources looked the same, the comparisons below would pass whichever picture a page
    // showed.
    ASSERT_NE(secure, plain);
    for (const Case& test : cases)
    {
        CStaticProperties props = SomeSet();
        props.host.nProtocol = (HostInfo::ProtocolType)test.nProtocol;
        CRunningSheet run(props, SheetKind::Properties);
        ASSERT_TRUE(run.WaitForItem(IDC_SIDE_PICTURE)) << test.nProtocol;
        // Compared by pixels, because the sheet's bitmap and the test's were loaded separately and
        // have different handles.
        EXPECT_TRUE(BitmapPixels(SidePicture(run)) == (test.bSecure ? secure : plain)) << test.nProtocol;
        run.Press(PSBTN_CANCEL);
        run.Finish();
    }

    CStaticProperties props = SomeSet();
    props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    CRunningSheet run(props, SheetKind::NewSet);
    ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_BACKUP));
    const HBITMAP hSecure = SidePicture(run);
    ASSERT_NE(nullptr, hSecure);
    run.Press(PSBTN_NEXT);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - What To Backup"));
    // Within one sheet the handles can be compared: the next page shows the very bitmap the
    // Welcome page had.
    EXPECT_EQ(hSecure, SidePicture(run));
    run.Screenshot("WizardSecureSidePicture");

    // Switching back to a plain destination changes the pages already made at once.
    HWND hWelcome = (HWND)::SendMessageA(run.Sheet(), PSM_INDEXTOHWND, 0, 0);
    // (The pages' pictures are set by messages, so the call may come from the test's thread.)
    run.Wizard().SetSecure(false);
    const HBITMAP hPlain = SidePicture(run);
    EXPECT_NE(hSecure, hPlain);
    // The Welcome page is not the one on display now, yet it has the plain picture too.
    EXPECT_EQ(hPlain, (HBITMAP)::SendDlgItemMessageA(hWelcome, IDC_SIDE_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
    run.Press(PSBTN_CANCEL);
    run.Finish();
}

TEST(WizardSheet, WizardPagesShareTheLightBackgroundAndTabsKeepTheirOwn)
{
    // A point of the page below its controls.
    const auto PagePixel = [](const CRunningSheet& run) {
        HWND hPage = (HWND)::SendMessageA(run.Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0);
        int nWidth = 0, nHeight = 0;
        std::vector<DWORD> pixels;
        EXPECT_TRUE(Driver::Capture(hPage, nWidth, nHeight, pixels));
        // Takes the pixel 4 in from the right and bottom edges. A page of 400 by 300 gives 296 *
        // 400 + 396 = 118796. With an empty capture, at() throws, which fails the test instead of
        // reading outside the vector.
        const DWORD rgb = pixels.at((size_t)(nHeight - 4) * nWidth + nWidth - 4);
        // The captured DWORD holds red in bits 16 to 23, while a COLORREF holds it in the lowest
        // byte. 0xF0E0D0 therefore becomes 0xD0E0F0 before it is compared with the theme colour.
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    {
        CRunningSheet run(SomeSet(), SheetKind::NewSet);
        ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_BACKUP));
        EXPECT_EQ(GetThemeLightColor(), PagePixel(run));
        run.Press(PSBTN_CANCEL);
        run.Finish();
    }
    {
        CRunningSheet run(SomeSet(), SheetKind::Properties);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
        // The tab's own background (the dialog colour or the visual style's), not the wizard's.
        EXPECT_NE(GetThemeLightColor(), PagePixel(run));
        run.Press(PSBTN_CANCEL);
        run.Finish();
    }
}

TEST(WizardSheet, SidePicturesAre160By300At8BitsPerPixel)
{
    for (UINT nID : {IDB_WIZARD_SIDE, IDB_WIZARD_SIDE_SECURE})
    {
        // Type 2 is RT_BITMAP. The resource is read raw because a loaded bitmap may take on the
        // screen's colour depth, and the stored 8 bits could no longer be seen.
        HRSRC hFound = ::FindResourceA(nullptr, MAKEINTRESOURCEA(nID), MAKEINTRESOURCEA(2));
        ASSERT_NE(nullptr, hFound) << nID;
        // A bitmap resource has no file header, so its data begins with the BITMAPINFOHEADER. The
        // memory belongs to the module and is not freed.
        const BITMAPINFOHEADER* pHeader =
            static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(nullptr, hFound)));
        ASSERT_NE(nullptr, pHeader);
        EXPECT_EQ(160, pHeader->biWidth) << nID;
        // The sign counts: a picture stored top row first would have a height of -300.
        EXPECT_EQ(300, pHeader->biHeight) << nID;
        EXPECT_EQ(8, pHeader->biBitCount) << nID;
    }
}
