// The Where To Backup page without an engine: the rows and texts of each mode, what switching the
// destination's kind keeps and clears, and the refusal of an incomplete destination or of a kind
// this computer cannot use.
#include <winsock2.h>

#include "WizardTestSupport.h"

#include "PostedMessages.h"

#include "gui/wizard/DestinationAvailability.h"
#include "gui/wizard/FtpHostInfoDlgIds.h"
#include "gui/wizard/LanHostInfoDlgIds.h"
#include "gui/wizard/WelcomePageIds.h"
#include "gui/wizard/WhereToBackupPageIds.h"
#include "transfer/SftpSession.h"

using namespace WizardTest;

namespace
{
const int kApplyButton = 0x3021;

int RowOf(HWND hCombo, const std::string& strText)
{
    const std::vector<std::string> rows = Driver::ReadComboItems(hCombo);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == strText)
            return (int)i;
    return -1;
}

// Chooses the row and waits until its host page shows; that page.
HWND ChooseKind(const CRunningSheet& run, const std::string& strRow)
{
    HWND hCombo = run.Item(IDC_WHERE_DESTINATION);
    HWND hBefore = VisibleHostPage(run);
    EXPECT_TRUE(Driver::ChooseComboItem(hCombo, RowOf(hCombo, strRow))) << strRow;
    HWND hShown = nullptr;
    EXPECT_TRUE(Driver::WaitFor([&]() {
        hShown = VisibleHostPage(run);
        return hShown && hShown != hBefore;
    })) << strRow;
    return hShown;
}

CStaticProperties ExplicitFtpsSet()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_FTP_EXPLICIT_SSL;
    props.host.strHost = "ftp.example.test";
    props.host.nPort = 2121;
    props.host.strUser = "keeper";
    props.host.strPassword = "secret";
    props.host.strFolder = "/sets/daily/";
    return props;
}

// Leaving the Where page for the How page: refused with a message that starts with the text, the
// page stays, and the sheet is cancelled.
void ExpectLeavingRefused(CRunningSheet& run, const std::string& strShot, const char* pszMessageStart)
{
    CBackupWizard& wizard = run.Wizard();
    run.ChoosePage(&wizard.m_pageHow);
    const std::vector<std::string> texts = AnswerBox({ run.Sheet() }, strShot);
    bool bFound = false;
    for (const std::string& strText : texts)
        bFound = bFound || strText.compare(0, strlen(pszMessageStart), pszMessageStart) == 0;
    EXPECT_TRUE(bFound) << strShot << ": " << ::testing::PrintToString(texts);
    EXPECT_TRUE(run.IsActive(&wizard.m_pageWhere)) << strShot;
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}
} // namespace

TEST(WherePage, RestoreModeShowsTheRestoreTextsAndKindSwitchesKeepOnlyWhatTheKindUses)
{
    CRunningSheet run(ExplicitFtpsSet(), SheetKind::Restore);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Restore Target"));
    ASSERT_TRUE(run.WaitForItem(IDC_WHERE_DESTINATION));
    HWND hCombo = run.Item(IDC_WHERE_DESTINATION);
    EXPECT_EQ("&Specify restore target:", Driver::ReadText(run.Item(IDC_WHERE_LABEL)));
    std::vector<std::string> expected = { "Restore from remote FTP (SSL/TLS) server", "Restore from Local or Network Disk" };
    if (CSftpSession::IsSupported())
        expected.push_back("Restore from remote SFTP server");
    EXPECT_EQ(expected, Driver::ReadComboItems(hCombo));
    // The FTP row stands for the set's FTPS protocol, which its page keeps.
    EXPECT_EQ(0, (int)::SendMessageA(hCombo, CB_GETCURSEL, 0, 0));
    HWND hFtp = VisibleHostPage(run);
    ASSERT_NE(nullptr, hFtp);
    EXPECT_EQ("FTP with SSL Explicit (using AUTH)", Driver::ReadText(::GetDlgItem(hFtp, IDC_FTP_PROTOCOL)));
    EXPECT_EQ("2121", Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_PORT)));
    run.Screenshot("WherePageRestoreFtps");

    if (CSftpSession::IsSupported())
    {
        HWND hSftp = ChooseKind(run, "Restore from remote SFTP server");
        EXPECT_NE(hFtp, hSftp);
        EXPECT_EQ("22", Driver::ReadText(::GetDlgItem(hSftp, IDC_HOST_PORT)));
        EXPECT_EQ("", Driver::ReadText(::GetDlgItem(hSftp, IDC_HOST_FOLDER)));
        EXPECT_EQ("ftp.example.test", Driver::ReadText(::GetDlgItem(hSftp, IDC_HOST_ADDRESS)));
        run.Screenshot("WherePageRestoreSftp");
    }
    // Back on the FTP row: plain FTP on its port, the server and the login kept, and the folder
    // the FTP page showed when the user left it.
    ChooseKind(run, "Restore from remote FTP (SSL/TLS) server");
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_PORT)) == "21"; }));
    EXPECT_EQ("Standard FTP", Driver::ReadText(::GetDlgItem(hFtp, IDC_FTP_PROTOCOL)));
    EXPECT_EQ("/sets/daily/", Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_FOLDER)));
    EXPECT_EQ("ftp.example.test", Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_ADDRESS)));
    EXPECT_EQ("keeper", Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_USER)));

    // A folder needs no login of the server's.
    HWND hLan = ChooseKind(run, "Restore from Local or Network Disk");
    EXPECT_EQ("", Driver::ReadText(::GetDlgItem(hLan, IDC_LAN_FOLDER)));
    run.Screenshot("WherePageRestoreLocal");
    run.Press(PSBTN_CANCEL);
    run.Finish();
    const HostInfo& host = run.Wizard().m_host;
    EXPECT_EQ(HostInfo::PROTOCOL_LOCAL, host.nProtocol);
    EXPECT_EQ("", host.strFolder);
    EXPECT_EQ("", host.strUser);
    EXPECT_EQ("", host.strPassword);
    EXPECT_EQ("ftp.example.test", host.strHost);
}

TEST(WherePage, IncompleteOrRelativeDestinationKeepsTheUserOnTheTab)
{
    struct Case
    {
        const char* pszName;
        int nProtocol;
        const char* pszHost;
        const char* pszFolder;
        const char* pszMessageStart;
    };
    const Case cases[] = {
        {"ServerWithoutAddress", HostInfo::PROTOCOL_FTP, "", "/sets/", "Please specify valid backup destination."},
        {"LocalWithoutFolder", HostInfo::PROTOCOL_LOCAL, "", "", "Please specify valid backup destination."},
        {"RelativeFolder", HostInfo::PROTOCOL_LOCAL, "", "backup", "Please specify the full path of the folder"},
    };
    for (const Case& test : cases)
    {
        CStaticProperties props;
        props.host.nProtocol = (HostInfo::ProtocolType)test.nProtocol;
        props.host.strHost = test.pszHost;
        props.host.strFolder = test.pszFolder;
        CRunningSheet run(props, SheetKind::Properties);
        CBackupWizard& wizard = run.Wizard();
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
        run.ChoosePage(&wizard.m_pageWhere);
        ASSERT_TRUE(run.WaitForItem(IDC_WHERE_DESTINATION)) << test.pszName;
        EXPECT_EQ("&Specify backup destination:", Driver::ReadText(run.Item(IDC_WHERE_LABEL)));
        // The host page's first values are the set's: nothing changed yet.
        const int nEdit = test.nProtocol == HostInfo::PROTOCOL_LOCAL ? IDC_LAN_FOLDER : IDC_HOST_USER;
        ASSERT_TRUE(WaitForPostedMessages(::GetDlgItem(VisibleHostPage(run), nEdit))) << test.pszName;
        EXPECT_FALSE(Driver::IsEnabled(::GetDlgItem(run.Sheet(), kApplyButton))) << test.pszName;
        ExpectLeavingRefused(run, std::string("WherePageRefused") + test.pszName, test.pszMessageStart);
    }
}

// A computer without the TLS or the SSH component: the set's kind stays chosen and marked, the
// page refuses it with the reason, and the destination keeps its kind, port and login.
TEST(WherePage, AKindThisComputerCannotUseStaysListedAndIsRefused)
{
    struct Case
    {
        const char* pszName;
        int nProtocol;
        int nPort;
        const char* pszKindRow;
        const char* pszProtocolRow;   // the FTP page's protocol, or null
        const char* pszMessageStart;
    };
    const Case cases[] = {
        { "SftpWithoutSsh", HostInfo::PROTOCOL_SFTP, 2222, "Backup to remote SFTP server - not available", nullptr,
          "This kind of destination is not available on this computer." },
        { "FtpsWithoutTls", HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, 2121, "Backup to remote FTP (SSL/TLS) server",
          "FTP with SSL Explicit (using AUTH) - not available", "FTP over SSL/TLS is not available on this computer." },
    };
    struct CPlainComputer
    {
        CPlainComputer()
            : pfnPrevious(SetDestinationAvailabilityCheck([](int nKind) {
                  return nKind == HostInfo::PROTOCOL_LOCAL || nKind == HostInfo::PROTOCOL_FTP;
              }))
        {
        }
        ~CPlainComputer() { SetDestinationAvailabilityCheck(pfnPrevious); }
        DestinationAvailabilityCheck pfnPrevious;
    } plainComputer;
    for (const Case& test : cases)
    {
        CStaticProperties props = ExplicitFtpsSet();
        props.host.nProtocol = (HostInfo::ProtocolType)test.nProtocol;
        props.host.nPort = test.nPort;
        CRunningSheet run(props, SheetKind::Properties);
        CBackupWizard& wizard = run.Wizard();
        ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
        run.ChoosePage(&wizard.m_pageWhere);
        ASSERT_TRUE(run.WaitForItem(IDC_WHERE_DESTINATION)) << test.pszName;
        EXPECT_EQ(test.pszKindRow, Driver::ReadText(run.Item(IDC_WHERE_DESTINATION))) << test.pszName;
        HWND hHostPage = VisibleHostPage(run);
        ASSERT_NE(nullptr, hHostPage) << test.pszName;
        if (test.pszProtocolRow)
        {
            EXPECT_EQ(test.pszProtocolRow, Driver::ReadText(::GetDlgItem(hHostPage, IDC_FTP_PROTOCOL))) << test.pszName;
        }
        EXPECT_EQ(std::to_string(test.nPort), Driver::ReadText(::GetDlgItem(hHostPage, IDC_HOST_PORT))) << test.pszName;
        run.Screenshot(std::string("WherePageNotAvailable") + test.pszName);
        ExpectLeavingRefused(run, std::string("WherePageNotAvailableRefused") + test.pszName, test.pszMessageStart);
        EXPECT_EQ(test.nProtocol, (int)wizard.m_host.nProtocol) << test.pszName;
        EXPECT_EQ(test.nPort, wizard.m_host.nPort) << test.pszName;
        EXPECT_EQ("keeper", wizard.m_host.strUser) << test.pszName;
    }
}

// Picking the row already chosen again changes nothing: the FTPS protocol, its port, the folder and
// the login stay, and the sheet is not marked changed.
TEST(WherePage, PickingTheChosenRowAgainKeepsTheDestination)
{
    CRunningSheet run(ExplicitFtpsSet(), SheetKind::Properties);
    CBackupWizard& wizard = run.Wizard();
    ASSERT_TRUE(Driver::WaitFor([&]() { return run.Item(IDC_SIDE_PICTURE) != nullptr; }));
    run.ChoosePage(&wizard.m_pageWhere);
    ASSERT_TRUE(run.WaitForItem(IDC_WHERE_DESTINATION));
    HWND hFtp = VisibleHostPage(run);
    ASSERT_NE(nullptr, hFtp);
    ASSERT_TRUE(Driver::ChooseComboItem(run.Item(IDC_WHERE_DESTINATION), 0));
    ASSERT_TRUE(WaitForPostedMessages(::GetDlgItem(hFtp, IDC_HOST_USER)));
    EXPECT_EQ("FTP with SSL Explicit (using AUTH)", Driver::ReadText(::GetDlgItem(hFtp, IDC_FTP_PROTOCOL)));
    EXPECT_EQ("2121", Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_PORT)));
    EXPECT_EQ("/sets/daily/", Driver::ReadText(::GetDlgItem(hFtp, IDC_HOST_FOLDER)));
    EXPECT_EQ(HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, wizard.m_host.nProtocol);
    EXPECT_EQ("/sets/daily/", wizard.m_host.strFolder);
    EXPECT_FALSE(Driver::IsEnabled(::GetDlgItem(run.Sheet(), kApplyButton)));
    run.Screenshot("WherePageSameRowAgain");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}

// The new-set wizard's restore branch: Back on the Where page leads to the Welcome page.
TEST(WherePage, BackFromTheRestoreTargetLeadsToWelcome)
{
    CRunningSheet run(ExplicitFtpsSet(), SheetKind::NewSet);
    ASSERT_TRUE(run.WaitForItem(IDC_WELCOME_RESTORE));
    Driver::Click(run.Item(IDC_WELCOME_RESTORE));
    ASSERT_TRUE(Driver::WaitFor([&]() { return Driver::ReadCheck(run.Item(IDC_WELCOME_RESTORE)) == BST_CHECKED; }));
    run.Press(PSBTN_NEXT);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Restore Target"));
    run.Press(PSBTN_BACK);
    EXPECT_TRUE(run.WaitForTitle("Vaultkeep - Welcome"));
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageWelcome));
    run.Screenshot("WizardBackToWelcome");
    run.Press(PSBTN_CANCEL);
    EXPECT_FALSE(run.Finish());
}

// An engine that cannot be reached is no busy engine: the download's refusal gives the reason.
TEST(WherePage, DownloadRequestThatFailsSaysWhy)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\backup\\";
    CRunningSheet run(props, SheetKind::Restore);
    ASSERT_TRUE(run.WaitForTitle("Vaultkeep - Restore Target"));
    ASSERT_TRUE(run.WaitForItem(IDC_WHERE_DESTINATION));
    run.Press(PSBTN_NEXT);
    const std::vector<std::string> texts = AnswerBox({run.Sheet()}, "RestoreTargetEngineUnreachable");
    bool bReason = false;
    for (const std::string& strText : texts)
        bReason = bReason || (strText.find("the backup engine did not take the request") != std::string::npos &&
                              strText.find("Reason: ") != std::string::npos);
    EXPECT_TRUE(bReason) << ::testing::PrintToString(texts);
    EXPECT_TRUE(run.IsActive(&run.Wizard().m_pageWhere));
    run.Press(PSBTN_CANCEL);
    run.Finish();
}
