// The pictures of the sheet's small buttons, read from the display: Add and Remove of the What
// page with their icons right of the text, the program pickers of the Actions page, and the
// browse buttons of the local and the server destinations.

#include "WizardTestSupport.h"

#include "gui/wizard/ActionsPageIds.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/WhatToBackupPageIds.h"
#include "tests/gui/app/PictureColours.h"
#include "tests/support/TempFolder.h"

using namespace WizardTest;
using namespace PictureColours;

namespace
{
// Pixels near cr in the left and the right half of the button on the display.
std::pair<int, int> CountByHalves(HWND hButton, COLORREF cr)
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels;
    EXPECT_TRUE(Driver::Capture(hButton, nWidth, nHeight, pixels));
    std::pair<int, int> counts(0, 0);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            if (IsNear(pixels[(size_t)y * nWidth + x], cr))
                ++(x < nWidth / 2 ? counts.first : counts.second);
    return counts;
}

HWND ShowHostPage(CRunningSheet& run)
{
    run.ChoosePage(&run.Wizard().m_pageWhere);
    HWND hHost = nullptr;
    EXPECT_TRUE(Driver::WaitFor([&]() { return (hHost = VisibleHostPage(run)) != nullptr; }));
    return hHost;
}
}   // namespace

TEST(WizardButtonPictures, WhatPageAddAndRemoveShowTheirIconsRightOfTheirTexts)
{
    CTestTempFolder folder("pictures");
    folder.File("docs\\a.txt");
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    ASSERT_EQ(ERR_OK, props.source.AddRoot(folder / "docs\\", true));
    CRunningSheet run(props, SheetKind::Properties);
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    const HWND hTree = run.Item(IDC_WHAT_TREE);
    ::SendMessageA(hTree, TVM_SELECTITEM, TVGN_CARET, ::SendMessageA(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(run.Item(IDC_WHAT_REMOVE)); }));

    const std::pair<int, int> add = CountByHalves(run.Item(IDC_WHAT_ADD), kGreen);
    const std::pair<int, int> remove = CountByHalves(run.Item(IDC_WHAT_REMOVE), kRed);
    EXPECT_EQ(0, add.first);
    EXPECT_GT(add.second, 40);
    EXPECT_EQ(0, remove.first);
    EXPECT_GT(remove.second, 12);
    run.Screenshot("what_page_add_remove_icons");

    run.ChoosePage(&run.Wizard().m_pageActions);
    ASSERT_TRUE(run.WaitForItem(IDC_ACTIONS_BROWSE_PRE));
    // The picture alone, whole and in the middle of the narrow button.
    for (int nID : {IDC_ACTIONS_BROWSE_PRE, IDC_ACTIONS_BROWSE_POST})
    {
        const std::pair<int, int> folder = CountByHalves(run.Item(nID), kFolderYellow);
        EXPECT_GT(folder.first, 30) << nID;
        EXPECT_GT(folder.second, 30) << nID;
        EXPECT_EQ("", Driver::ReadText(run.Item(nID))) << nID;
    }
    run.Screenshot("actions_page_browse_icons");

    const HWND hLan = ShowHostPage(run);
    ASSERT_NE(nullptr, hLan);
    EXPECT_GT(CountShown(::GetDlgItem(hLan, IDC_LAN_BROWSE), kFolderYellow), 40);
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}

TEST(WizardButtonPictures, ServerDestinationsBrowseShowsAFolderOnAServer)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_FTP;
    props.host.strHost = "127.0.0.1";
    props.host.nPort = 21;
    props.host.strFolder = "/sets/";
    ASSERT_EQ(ERR_OK, props.source.AddRoot("C:\\windows\\", true));
    CRunningSheet run(props, SheetKind::Properties);
    ASSERT_TRUE(run.WaitForItem(IDC_WHAT_TREE));
    const HWND hFtp = ShowHostPage(run);
    ASSERT_NE(nullptr, hFtp);
    const HWND hBrowse = ::GetDlgItem(hFtp, IDC_HOST_BROWSE);
    EXPECT_GT(CountShown(hBrowse, kFolderYellow), 20);
    EXPECT_GT(CountShown(hBrowse, kBlue), 20);
    run.Screenshot("where_page_server_browse_icon");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}
