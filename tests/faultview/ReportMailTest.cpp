// Handing the failure report to the mail program: the subject, the note, the "mailto:" address
// that no character of a path can change, and the start of the registered mail handler.
#include "faultview/ReportMail.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/SavedRegistryValue.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Path below HKEY_CLASSES_ROOT; the key's default value holds the command line that opens
// "mailto:" addresses.
const char* const kMailtoKey = "mailto\\shell\\open\\command";
}

TEST(ReportMailTest, SubjectAndNoteOfTheReport)
{
    ReportMail mail;
    mail.strAppName = "A";
    mail.strBuild = "B";
    EXPECT_EQ("A Build: B Failure Report", GetReportMailSubject(mail));
    EXPECT_EQ("Please send this error report to support@example.com\nThis will help us to resolve the problem.\n\n"
              "Thanks,\n  Vaultkeep Support Team.",
              GetReportMailNote("support@example.com"));
}

// Encoding goes byte by byte with two upper-case hex digits each. The UTF-8 pair C3 BC becomes
// "%C3%BC", and the byte 1 keeps its leading zero as "%01".
TEST(ReportMailTest, MailtoAddressEncodesEverythingButUnreservedCharacters)
{
    const struct
    {
        std::string strText;
        std::string strEncoded;
    } cases[] = {
        { "AZaz09-._~", "AZaz09-._~" },
        { "a b,c", "a%20b%2Cc" },
        { "&?#%=+/:@;!'()*[]\"<>\\", "%26%3F%23%25%3D%2B%2F%3A%40%3B%21%27%28%29%2A%5B%5D%22%3C%3E%5C" },
        { "\r\n", "%0D%0A" },
        { "\xC3\xBC\x01", "%C3%BC%01" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.strEncoded, PercentEncode(c.strText)) << c.strText;

    ReportMail mail;
    mail.strMailbox = "support@example.com";
    mail.strAppName = "Vaultkeep v2.5";
    mail.strBuild = "Dec 15 2026";
    // The folder names hold the characters that carry meaning in an address: '&' and '=' would
    // start or fill a field, '#' a fragment and '%' an escape.
    mail.strReportPath = "C:\\R&D #1\\100%, x=y&body=z\\failure.log";
    const std::string strAddress = BuildMailtoAddress(mail);
    // The mailbox goes in as it is, with its '@', while subject and body are encoded. Line ends in
    // the body are CR LF pairs, so each shows up as "%0D%0A".
    EXPECT_EQ("mailto:support@example.com?subject=Vaultkeep%20v2.5%20Build%3A%20Dec%2015%202026%20Failure%20Report"
              "&body=Please%20attach%20the%20following%20file%20before%20sending%20the%20message%20%3A%20%0D%0A"
              "C%3A%5CR%26D%20%231%5C100%25%2C%20x%3Dy%26body%3Dz%5Cfailure.log%0D%0A",
              strAddress);
    // One query, two fields, no fragment: the path cannot add or end anything.
    EXPECT_EQ(1, std::count(strAddress.begin(), strAddress.end(), '?'));
    EXPECT_EQ(1, std::count(strAddress.begin(), strAddress.end(), '&'));
    EXPECT_EQ(std::string::npos, strAddress.find_first_of("# \"\r\n"));
}

// Placeholders are replaced as plain text, so quotes around "%1" stay where the command has them.
// Without a placeholder the address follows after one space, and an empty command stays empty
// instead of turning into the bare address.
TEST(ReportMailTest, MailHandlerCommandTakesTheAddressForEveryPlaceholderOrAtItsEnd)
{
    const struct
    {
        const char* pszCommand;
        const char* pszExpected;
    } cases[] = {
        { "\"C:\\mail\\client.exe\" \"%1\"", "\"C:\\mail\\client.exe\" \"mailto:x\"" },
        { "client.exe /to %1 /again %1", "client.exe /to mailto:x /again mailto:x" },
        { "client.exe -compose", "client.exe -compose mailto:x" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pszExpected, BuildMailClientCommand(c.pszCommand, "mailto:x")) << c.pszCommand;
}

TEST(ReportMailTest, RegisteredMailHandlerIsStartedWithTheAddress)
{
    CTestTempFolder folder("mailhandler");
    // The space in the program's name makes the quotes in the registered command matter when the
    // process is started.
    const std::string strClient = folder / "mail client.exe";
    ASSERT_TRUE(::CopyFileA((GetTestBinFolder() + "CommandRecorder.exe").c_str(), strClient.c_str(), FALSE));
    ::SetEnvironmentVariableA("FAULTVIEW_TEST_FOLDER", folder.Path().c_str());
    CSavedRegistryValue handler(HKEY_CLASSES_ROOT, kMailtoKey, nullptr);
    const std::string strAddress = "mailto:support@example.com?subject=a%20b";

    ASSERT_TRUE(handler.SetText("\"" + strClient + "\" \"%1\""));
    EXPECT_TRUE(OpenMailClient(strAddress));
    // The client is a separate process that records its command line in its own time, so the
    // record can be read only after this wait.
    ASSERT_TRUE(WaitForRecordedCommands(strClient, 1));
    EXPECT_EQ("\"" + strClient + "\" \"" + strAddress + "\"", ReadRecordedCommands(strClient)[0]);

    // An expandable command is expanded before the address goes in; no "%1" appends it.
    ASSERT_TRUE(handler.SetText("\"%FAULTVIEW_TEST_FOLDER%mail client.exe\"", REG_EXPAND_SZ));
    // The address contains "%20", so expanding the command after inserting it would run over the
    // percent signs of the address too. The variable stands directly before the file name, so the
    // folder path has to end in a backslash.
    EXPECT_TRUE(OpenMailClient(strAddress));
    ASSERT_TRUE(WaitForRecordedCommands(strClient, 2));
    EXPECT_EQ("\"" + strClient + "\" " + strAddress, ReadRecordedCommands(strClient)[1]);

    // In both cases a command is registered but no process can come of it, and the caller must
    // learn that from the return value.
    const struct
    {
        const char* pszCase;
        std::string strCommand;
    } failures[] = {
        { "empty command", "" },
        { "program missing", "\"" + (folder / "missing.exe") + "\" %1" },
    };
    for (const auto& f : failures)
    {
        ASSERT_TRUE(handler.SetText(f.strCommand));
        EXPECT_FALSE(OpenMailClient(strAddress)) << f.pszCase;
    }
    ASSERT_TRUE(handler.Remove());
    EXPECT_FALSE(OpenMailClient(strAddress));
    // Still the two starts from above: none of the refused calls added a record.
    EXPECT_EQ(2u, ReadRecordedCommands(strClient).size());
}
