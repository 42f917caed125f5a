// A failure in the user's program and in the engine, with both running: the failure report is
// written beside the program, the report dialog shows it with its details, "Send" hands it to
// the mail program with the report attached (Simple MAPI, then the "mailto:" handler), the
// program ends, and the set and its backups are as they were.
#include "ProductScene.h"

using namespace ProductTest;

namespace
{
class ProductCrash : public CRunningProduct
{
protected:
    // The report dialog of the failed process with the report's text; its details show the
    // same text. Screenshots named after the program.
    HWND ExpectReportShown(HANDLE hProcess, const std::string& strProgram)
    {
        HWND hDialog = WaitForReportDialog(hProcess);
        if (hDialog == nullptr)
            return nullptr;
        const std::string strReport = ReadWholeFile(ReportPath());
        EXPECT_NE(std::string::npos,
                  strReport.find("Unhandled Exception in Application:\r\n" + Program(strProgram) + "\r\n"))
            << strReport;
        EXPECT_NE(std::string::npos, strReport.find("Exception Code: C0000005\r\n")) << strReport;
        Driver::SaveScreenshot(hDialog, "failure_report_of_" + strProgram.substr(0, strProgram.find('.')));

        Driver::Click(::GetDlgItem(hDialog, 1005));
        HWND hDetails = Driver::WaitForShownWindow("#32770", "Error Details");
        EXPECT_NE(nullptr, hDetails);
        if (hDetails != nullptr)
        {
            EXPECT_EQ(strReport, Driver::ReadText(::GetDlgItem(hDetails, 1003)));
            Driver::SaveScreenshot(hDetails, "error_details_of_" + strProgram.substr(0, strProgram.find('.')));
            Driver::Click(::GetDlgItem(hDetails, IDCANCEL));
            EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hDetails); }));
        }
        return hDialog;
    }

    // The one MAPI call carried the report as its attachment.
    void ExpectReportAttached()
    {
        const auto calls = ReadMapiCalls(m_installed.Path());
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ("1", calls[0].at("files"));
        EXPECT_EQ(ReportPath(), calls[0].at("file.path"));
        EXPECT_EQ("Failure Report.txt", calls[0].at("file.name"));
        EXPECT_EQ("SMTP:support@example.com", calls[0].at("recipient.address"));
    }
};
}   // namespace

TEST_F(ProductCrash, AFailingVkReportsItselfSendsTheReportAndTheEngineKeepsTheSet)
{
    ASSERT_TRUE(InjectFault(m_vk.Process()));
    HWND hDialog = ExpectReportShown(m_vk.Process(), "vk.exe");
    ASSERT_NE(nullptr, hDialog);

    // The mail program refuses: the "mailto:" handler gets the report next, and vk ends.
    SetMapiResult(2);
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForRecordedCommands(MailClient(), 1));
    ExpectReportAttached();
    const std::vector<std::string> started = ReadRecordedCommands(MailClient());
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(0u, started[0].find("\"" + MailClient() + "\" \"mailto:support@example.com?")) << started[0];
    EXPECT_NE(STILL_ACTIVE, m_vk.Wait(END_TIMEOUT_MS));

    // The engine goes on with the set it had.
    EXPECT_NE(nullptr, FindEngineWindow());
    ExpectSetKept();
}

TEST_F(ProductCrash, AFailingEngineReportsItselfVkWaitsAndTheRestartedEngineHasTheSet)
{
    ASSERT_TRUE(InjectFault(m_pEngine->Process().Process()));
    HWND hDialog = ExpectReportShown(m_pEngine->Process().Process(), "vke.exe");
    ASSERT_NE(nullptr, hDialog);

    // The mail program takes the report: the dialog stays until "Don't Send".
    SetMapiResult(0);
    Driver::Click(::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(Driver::WaitFor([&] { return ReadMapiCalls(m_installed.Path()).size() == 1; }, START_TIMEOUT_MS));
    ExpectReportAttached();
    EXPECT_TRUE(::IsWindow(hDialog));
    Driver::Click(::GetDlgItem(hDialog, IDCANCEL));
    EXPECT_NE(STILL_ACTIVE, m_pEngine->WaitForEnd());
    EXPECT_TRUE(ReadRecordedCommands(MailClient()).empty());

    // vk waits for an engine; the engine started again has the set and its backups.
    HWND hClosed = nullptr;
    ASSERT_TRUE(Driver::WaitFor(
        [&] {
        return (hClosed = FindWindowOf(::GetProcessId(m_vk.Process()), "#32770", "Connection Closed")) != nullptr;
        },
        START_TIMEOUT_MS));
    Driver::SaveScreenshot(hClosed, "connection_closed_after_engine_failure");
    m_pEngine.reset(new CEngine);
    ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
    EXPECT_TRUE(Driver::WaitFor([&] { return !::IsWindow(hClosed); }, START_TIMEOUT_MS));
    EXPECT_EQ(STILL_ACTIVE, m_vk.Wait(0));
    // The channel serves one program at a time: vk leaves before the test asks.
    ASSERT_TRUE(::PostMessageA(m_hFrame, WM_CLOSE, 0, 0));
    EXPECT_EQ(0u, m_vk.Wait(END_TIMEOUT_MS));
    ExpectSetKept();
}
