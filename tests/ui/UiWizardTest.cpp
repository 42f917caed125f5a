// Property sheets in wizard and tab mode: page validation on Next, Back and Finish, pages with
// a list and a tree, and OK in tab mode.
#include "DemoWizard.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace
{
// Runs a three-page property sheet on its own thread while the test thread presses its buttons and
// reads its controls. RunningSheet owns the pages, the sheet and the thread, and adds the pages in
// the order name, items, finish. The tests recognise the current page by whether one of its
// controls is visible. Results held in the pages and in nResult are read after WaitDone, when the
// sheet's thread has finished writing them.
typedef CWindowDriver Driver;

// Member order matters. finishPage is built from namePage, and the thread starts in the
// initializer list and uses the pages, the sheet and nResult at once, so they must be declared
// before it. hSheet comes after the thread and is set only by the test's side.
struct RunningSheet
{
    CDemoNamePage namePage;
    CDemoItemsPage itemsPage;
    CDemoFinishPage finishPage{ namePage };
    CPropertySheet sheet{ "Demo Wizard" };
    INT_PTR nResult = 0;
    CUiThread thread;
    HWND hSheet = nullptr;

    explicit RunningSheet(bool bWizard)
        : thread([this, bWizard]() {
              sheet.AddPage(&namePage);
              sheet.AddPage(&itemsPage);
              sheet.AddPage(&finishPage);
              if (bWizard)
                  sheet.SetWizardMode();
              // Blocks this thread until the sheet closes, so everything else must be driven from
              // the test's thread.
              nResult = sheet.DoModal();
          })
    {
        hSheet = Driver::WaitForNewWindow({});
    }

    HWND Item(int nID) const { return Driver::FindChildById(hSheet, nID); }
    // False for a control that does not exist as well as for a hidden one, so it can be polled
    // while the sheet changes pages.
    bool Shows(int nID) const
    {
        HWND hItem = Item(nID);
        return hItem && Driver::IsVisible(hItem);
    }
};
}

TEST(UiWizardTest, PagesValidateOnNextAndTheWizardFinishes)
{
    RunningSheet run(true);
    ASSERT_NE(nullptr, run.hSheet);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_SET_NAME); }));

    // Next without a name: the page's message, and the wizard stays on the page.
    Driver::PressSheetButton(run.hSheet, PSBTN_NEXT);
    std::vector<std::string> texts = Driver::AnswerMessageBox(run.hSheet);
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Please enter a set name."));
    EXPECT_TRUE(run.Shows(IDC_SET_NAME));

    Driver::Type(run.Item(IDC_SET_NAME), "Documents");
    Driver::PressSheetButton(run.hSheet, PSBTN_NEXT);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_ITEM_LIST); }));
    EXPECT_EQ((std::vector<std::string>{ "a.txt", "b.txt", "c.txt" }), Driver::ReadListItems(run.Item(IDC_ITEM_LIST)));
    EXPECT_EQ((std::vector<std::string>{ "1 KB", "20 KB", "300 KB" }), Driver::ReadListItems(run.Item(IDC_ITEM_LIST), 1));
    EXPECT_EQ((std::vector<std::string>{ "C:", "  Data", "  Docs", "    Letters" }), Driver::ReadTreeItems(run.Item(IDC_ITEM_TREE)));
    EXPECT_FALSE(Driver::SaveScreenshot(run.hSheet, "DemoWizardItems").empty());

    Driver::PressSheetButton(run.hSheet, PSBTN_NEXT);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_SUMMARY); }));
    // The summary control can be visible before its text is filled in, so the text has its own
    // wait.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(run.Item(IDC_SUMMARY)) == "Name: Documents"; }));
    // Going back and forward again shows that the items page can be left a second time before the
    // wizard finishes.
    Driver::PressSheetButton(run.hSheet, PSBTN_BACK);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_ITEM_LIST); }));
    Driver::PressSheetButton(run.hSheet, PSBTN_NEXT);
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_SUMMARY); }));
    Driver::PressSheetButton(run.hSheet, PSBTN_FINISH);

    ASSERT_TRUE(run.thread.WaitDone());
    EXPECT_EQ(ID_WIZFINISH, run.nResult);
    EXPECT_TRUE(run.finishPage.m_bFinished);
    // The name is read from the page object, which outlives the sheet's window.
    EXPECT_EQ("Documents", run.namePage.m_strName.str());
}

TEST(UiWizardTest, TabModeAppliesThePagesOnOkAndCancelAppliesNothing)
{
    {
        // Each sheet has its own block, so the first is destroyed before the second starts and the
        // second begins with fresh pages and counters.
        RunningSheet run(false);
        ASSERT_NE(nullptr, run.hSheet);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_SET_NAME); }));
        Driver::Type(run.Item(IDC_SET_NAME), "Pictures");
        // OK is pressed while the first page is showing; the other two were never opened by the
        // test.
        Driver::PressSheetButton(run.hSheet, PSBTN_OK);
        ASSERT_TRUE(run.thread.WaitDone());
        EXPECT_EQ(IDOK, run.nResult);
        EXPECT_EQ(1, run.namePage.m_nApplied);
        EXPECT_EQ("Pictures", run.namePage.m_strName.str());
    }
    {
        RunningSheet run(false);
        ASSERT_NE(nullptr, run.hSheet);
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Shows(IDC_SET_NAME); }));
        Driver::PressSheetButton(run.hSheet, PSBTN_CANCEL);
        ASSERT_TRUE(run.thread.WaitDone());
        EXPECT_EQ(IDCANCEL, run.nResult);
        EXPECT_EQ(0, run.namePage.m_nApplied);
    }
}
