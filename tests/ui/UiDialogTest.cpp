// The modal dialog with data exchange, driven from the test's thread as a user would drive it.
#include "DemoSettingsDlg.h"
#include "support/UiThread.h"
#include "support/WindowDriver.h"

#include "foundation/Tracer.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
typedef CWindowDriver Driver;

// Opens the demo dialog on a UI thread and finds it.
struct OpenDialog
{
    CDemoSettingsDlg dialog;
    INT_PTR nResult = 0;
    std::unique_ptr<CUiThread> pThread;
    HWND hDialog = nullptr;

    explicit OpenDialog(std::function<void(CDemoSettingsDlg&)> prepare = nullptr)
    {
        if (prepare)
            prepare(dialog);
        pThread.reset(new CUiThread([this]() { nResult = dialog.DoModal(); }));
        hDialog = Driver::WaitForShownWindow("#32770", "Demo Settings");
    }
    HWND Item(int nID) const { return ::GetDlgItem(hDialog, nID); }
};

bool Contains(const std::vector<std::string>& texts, const std::string& strText)
{
    return std::find(texts.begin(), texts.end(), strText) != texts.end();
}
}

TEST(UiDialogTest, ShowsMembersAndReadsTheEditedControlsBackOnOk)
{
    OpenDialog open([](CDemoSettingsDlg& dialog) {
        dialog.m_strName = "Documents";
        dialog.m_nPort = 990;
    });
    ASSERT_NE(nullptr, open.hDialog);

    EXPECT_EQ("Documents", Driver::ReadText(open.Item(IDC_NAME)));
    EXPECT_EQ("990", Driver::ReadText(open.Item(IDC_PORT)));
    EXPECT_EQ(BST_UNCHECKED, Driver::ReadCheck(open.Item(IDC_VERIFY)));
    EXPECT_EQ(BST_CHECKED, Driver::ReadCheck(open.Item(IDC_MODE_INCREMENTAL)));
    // The combo's items come from the template's init data; the member selects "Weekly".
    EXPECT_EQ(3, ::SendMessageA(open.Item(IDC_PERIOD), CB_GETCOUNT, 0, 0));
    EXPECT_EQ("Weekly", Driver::ReadText(open.Item(IDC_PERIOD)));
    // The check box handler of the dialog's message map keeps the period off while unchecked.
    EXPECT_FALSE(Driver::IsEnabled(open.Item(IDC_PERIOD)));

    Driver::Type(open.Item(IDC_NAME), "Pictures");
    Driver::Type(open.Item(IDC_PORT), " 2121 ");
    Driver::Click(open.Item(IDC_VERIFY));
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::IsEnabled(open.Item(IDC_PERIOD)); }));
    Driver::Click(open.Item(IDC_MODE_FULL));
    ::SendMessageA(open.Item(IDC_PERIOD), CB_SETCURSEL, 2, 0);
    SYSTEMTIME start = { 2027, 1, 0, 15, 0, 0, 0, 0 };
    ::SendMessageA(open.Item(IDC_START), DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&start);
    Driver::WaitFor([&]() { return Driver::ReadCheck(open.Item(IDC_MODE_FULL)) == BST_CHECKED; });
    EXPECT_FALSE(Driver::SaveScreenshot(open.hDialog, "DemoSettingsEdited").empty());

    Driver::Click(::GetDlgItem(open.hDialog, IDOK));
    ASSERT_TRUE(open.pThread->WaitDone());
    EXPECT_EQ(IDOK, open.nResult);
    EXPECT_EQ("Pictures", open.dialog.m_strName.str());
    EXPECT_EQ(2121u, open.dialog.m_nPort);
    EXPECT_TRUE(open.dialog.m_bVerify);
    EXPECT_EQ(1, open.dialog.m_nMode);
    EXPECT_EQ(2, open.dialog.m_nPeriod);
    EXPECT_EQ(2027, open.dialog.m_dtStart.GetYear());
    EXPECT_EQ(1, open.dialog.m_dtStart.GetMonth());
    EXPECT_EQ(15, open.dialog.m_dtStart.GetDay());
}

TEST(UiDialogTest, RefusesAPortThatIsNoPositiveIntegerAndKeepsTheDialogOpen)
{
    OpenDialog open;
    ASSERT_NE(nullptr, open.hDialog);
    Driver::Type(open.Item(IDC_NAME), "Mail");
    Driver::Type(open.Item(IDC_PORT), "-25");

    Driver::Click(::GetDlgItem(open.hDialog, IDOK));
    std::vector<std::string> texts = Driver::AnswerMessageBox(open.hDialog);
    EXPECT_TRUE(Contains(texts, "Please enter a positive integer.")) << ::testing::PrintToString(texts);

    // Still open, the port edit has the focus; the name read before the port is kept, the port
    // keeps its previous value. Cancel then stores nothing more.
    EXPECT_TRUE(Driver::IsVisible(open.hDialog));
    // The dialog moves the focus once the box has returned, after the box's window has gone.
    EXPECT_TRUE(Driver::WaitFor([&]() { return Driver::ReadFocus(open.hDialog) == open.Item(IDC_PORT); }))
        << ::GetDlgCtrlID(Driver::ReadFocus(open.hDialog));
    Driver::Click(::GetDlgItem(open.hDialog, IDCANCEL));
    ASSERT_TRUE(open.pThread->WaitDone());
    EXPECT_EQ(IDCANCEL, open.nResult);
    EXPECT_EQ("Mail", open.dialog.m_strName.str());
    EXPECT_EQ(21u, open.dialog.m_nPort);
}

TEST(UiDialogTest, OwnValidationOnOkShowsItsMessageAndTheEnterKeyPressesOk)
{
    OpenDialog open;
    ASSERT_NE(nullptr, open.hDialog);

    // Enter in an edit reaches the default button through the modal loop's pre-translation.
    Driver::PressKey(open.Item(IDC_NAME), VK_RETURN);
    std::vector<std::string> texts = Driver::AnswerMessageBox(open.hDialog);
    EXPECT_TRUE(Contains(texts, "Please enter a name.")) << ::testing::PrintToString(texts);
    EXPECT_FALSE(open.pThread->IsDone());

    Driver::Type(open.Item(IDC_NAME), "Music");
    Driver::PressKey(open.Item(IDC_NAME), VK_RETURN);
    ASSERT_TRUE(open.pThread->WaitDone());
    EXPECT_EQ(IDOK, open.nResult);
    EXPECT_EQ("Music", open.dialog.m_strName.str());
}

namespace
{
// The demo dialog in its own words for a refused port.
class CWordedSettingsDlg : public CDemoSettingsDlg
{
public:
    CString GetRefusalText(ExchangeRefusal eKind, const CString& strDefault) override
    {
        if (eKind == ExchangeRefusal::PositiveInteger)
            return CString("The port is a number from 1 to 65535.");
        return strDefault;
    }
};

// Exchanges a control the template does not have.
class CMisnumberedDlg : public CDialog
{
public:
    CMisnumberedDlg() : CDialog(IDD_DEMO_SETTINGS) {}
    CString m_strValue;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 4242, m_strValue); }
};
}

TEST(UiDialogTest, ADialogMayReplaceTheRefusalTextOfDataExchange)
{
    CWordedSettingsDlg dialog;
    CUiThread thread([&]() { dialog.DoModal(); });
    HWND hDialog = Driver::WaitForShownWindow("#32770", "Demo Settings");
    ASSERT_NE(nullptr, hDialog);
    Driver::Type(::GetDlgItem(hDialog, IDC_NAME), "Mail");
    Driver::Type(::GetDlgItem(hDialog, IDC_PORT), "port 21");

    Driver::Click(::GetDlgItem(hDialog, IDOK));
    std::vector<std::string> texts = Driver::AnswerMessageBox(hDialog);
    EXPECT_TRUE(Contains(texts, "The port is a number from 1 to 65535.")) << ::testing::PrintToString(texts);
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    EXPECT_TRUE(thread.WaitDone());
}

TEST(UiDialogTest, DataExchangeWithAControlIdTheTemplateLacksFailsAndIsTraced)
{
    RegisterTracedThread();
    CMisnumberedDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_DEMO_SETTINGS));
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    dialog.DestroyWindow();

    bool bTraced = false;
    for (const CheckPointEntry& entry : GetCurrentThreadTrace()->entries)
        bTraced = bTraced || entry.strText.find("no control 4242") != std::string::npos;
    EXPECT_TRUE(bTraced);
    UnregisterTracedThread();
}

// A one-line box keeps its caret where the typing ended: left with Tab, it shows the start of a
// text longer than itself again, not its end.
TEST(UiDialogTest, AOneLineBoxThatIsLeftShowsTheStartOfItsText)
{
    OpenDialog open;
    ASSERT_NE(nullptr, open.hDialog);
    const HWND hName = open.Item(IDC_NAME);
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::ReadFocus(open.hDialog) == hName; }));
    Driver::Type(hName, "C:\\Documents and Settings\\a rather long folder name\\and another one below it\\");
    RECT rc = {};
    ::GetClientRect(hName, &rc);
    const LPARAM lLeftEdge = MAKELPARAM(2, rc.bottom / 2);
    EXPECT_NE(0, LOWORD(::SendMessageA(hName, EM_CHARFROMPOS, 0, lLeftEdge))) << "the text fits its box";

    Driver::PressKey(hName, VK_TAB);
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::ReadFocus(open.hDialog) == open.Item(IDC_PORT); }));
    EXPECT_EQ(0, LOWORD(::SendMessageA(hName, EM_CHARFROMPOS, 0, lLeftEdge)));
    EXPECT_FALSE(Driver::SaveScreenshot(open.hDialog, "DemoSettingsLongNameLeft").empty());
    Driver::Click(::GetDlgItem(open.hDialog, IDCANCEL));
    ASSERT_TRUE(open.pThread->WaitDone());
}
