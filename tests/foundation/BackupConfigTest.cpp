/*
 * Fixes the defaults, the equality rules and the stored bytes of the backup and actions settings.
 * For versions 1 to 3 a record is written, compared with bytes built by hand and read back, and
 * then damaged forms of the same bytes must be refused. Failing writes are tried with version 3.
 * winsock2.h has to come before anything that includes windows.h, which would otherwise bring in
 * the older socket header with clashing declarations.
 */
#include <winsock2.h>

#include "foundation/ActionsConfig.h"
#include "foundation/AppPaths.h"
#include "foundation/BackupConfig.h"
#include "foundation/TimeStamp.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace {

// The lambdas give the four functions one shape (stream, version, record), so the shared byte
// helpers can take any of them.
auto g_writeConfig = [](ISerialStream64Out* p, int v, const CBackupConfig& r) { return WriteBackupConfig(p, v, r); };
auto g_readConfig = [](ISerialStream64In* p, int v, CBackupConfig& r) { return ReadBackupConfig(p, v, r); };
auto g_writeActions = [](ISerialStream64Out* p, int v, const CActionsConfig& r) { return WriteActionsConfig(p, v, r); };
auto g_readActions = [](ISerialStream64In* p, int v, CActionsConfig& r) { return ReadActionsConfig(p, v, r); };

// The texts all differ from one another, so two swapped strings would show up in the expected
// bytes. The port differs from the default of 25 for the same reason.
CActionsConfig SampleActions()
{
    CActionsConfig actions;
    actions.strPreCommand = "pre.cmd";
    actions.strPostCommand = "post.cmd";
    actions.bVerify = true;
    CNotificationConfig& n = actions.notification;
    n.bEnabled = true;
    n.bErrorsOnly = false;
    n.strTo = "a@example.org; b@example.org";
    n.strFrom = "me@example.org";
    n.strReserved = "kept";
    n.strSubject = "Report";
    n.strServer = "smtp.example.org";
    n.nPort = 587;
    n.strUser = "me";
    n.strPassword = "pw";
    return actions;
}

} // namespace

TEST(BackupConfig, DefaultsAndEquality)
{
    CBackupConfig config;
    EXPECT_EQ(0, config.nOptions);
    EXPECT_EQ("{Year}-{Month}-{Day}", config.timeStamp.strTemplate);
    EXPECT_EQ(7, config.timeStamp.nKeep);

    CBackupConfig other = config;
    other.strPassword = "different";   // not compared
    EXPECT_TRUE(config == other);
    other.timeStamp.nKeep = 8;
    EXPECT_TRUE(config != other);
    // Each check starts from a fresh copy, so exactly one field differs and the result can be put
    // down to it.
    other = config;
    // Only the case of one letter changes: templates are compared case-sensitively.
    other.timeStamp.strTemplate = "{year}-{Month}-{Day}";
    EXPECT_TRUE(config != other);
    other = config;
    other.nOptions = BACKUP_ENCRYPT;
    EXPECT_TRUE(config != other);
}

// The backup run names its version folder by this: the template of the set, or no folder at all.
TEST(BackupConfig, TimeStampFolderFollowsOptionBit0x20)
{
    // The fourth case sets 0x7F without 0x20, that is 0x5F, to show that no other low bit brings a
    // folder. The last template has no placeholder, so its result does not depend on the clock and
    // is compared exactly.
    struct
    {
        int32_t nOptions;
        const char* pszTemplate;
        bool bFolder;
    } cases[] = {{0, "v{Year}", false},
                 {BACKUP_TIME_STAMPED, "v{Year}", true},
                 {BACKUP_TIME_STAMPED | BACKUP_ENCRYPT | BACKUP_FULL, "v{Year}", true},
                 {0x7F & ~BACKUP_TIME_STAMPED, "v{Year}", false},
                 {BACKUP_TIME_STAMPED, "plain", true}};
    for (const auto& c : cases)
    {
        CBackupConfig config;
        config.nOptions = c.nOptions;
        config.timeStamp.strTemplate = c.pszTemplate;
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        // This call lies between the clock read above and FormatNow below, so its year matches at
        // least one of them.
        const std::string strFolder = config.GetTimeStampFolder();
        std::string strExpected;
        if (c.bFolder)
            strExpected = config.timeStamp.FormatNow();
        // A year that turned between the two reads is the only allowed difference.
        if (c.bFolder && std::string(c.pszTemplate) == "v{Year}")
            EXPECT_TRUE(strFolder == "v" + std::to_string(now.wYear) || strFolder == strExpected) << strFolder;
        else
            EXPECT_EQ(strExpected, strFolder) << c.nOptions;
    }
}

TEST(BackupConfig, EveryVersionHasItsExactBytesAndNeverThePassword)
{
    CBackupConfig config;
    config.nOptions = BACKUP_ZIP_FILES | BACKUP_ENCRYPT | BACKUP_TIME_STAMPED;
    config.strPassword = "secret";
    config.timeStamp.strTemplate = "{Year}";
    config.timeStamp.nKeep = 3;
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        CByteBuilder expected;
        // The three options share one integer: 0x20 for the time stamp plus 0x05 for the zip and
        // encrypt bits together. Versions 1 and 2 end here; version 3 adds the template and the
        // number to keep.
        expected.Int(0x25);
        if (nVersion >= 3)
            expected.Str("{Year}").Int(3);
        const std::string strBytes = WrittenBytes(g_writeConfig, nVersion, config);
        EXPECT_EQ(expected.Get(), strBytes);

        CBackupConfig read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_readConfig, nVersion, strBytes, read));
        EXPECT_EQ(0x25, read.nOptions);
        // The password is not part of the record, so a configuration that was read has none until
        // something else supplies it.
        EXPECT_EQ("", read.strPassword);
        // Older records say nothing about the number to keep, so the default of 7 from
        // construction must survive the read.
        EXPECT_EQ(nVersion >= 3 ? 3 : 7, read.timeStamp.nKeep);
        ExpectDamagedInputRefused<CBackupConfig>(g_readConfig, nVersion, strBytes);
    }
    // Version 3 has the longest record, so failures can hit the time stamp fields as well.
    ExpectWriteFailuresReported(g_writeConfig, 3, config);
}

TEST(ActionsConfig, EveryVersionHasItsExactBytesAndReadsBack)
{
    const CActionsConfig actions = SampleActions();
    // The order of these calls is the stored layout: both commands, the verify flag, then the
    // notification fields. Changing it would make existing records unreadable. Unlike the backup
    // password, the mail password is part of the record.
    const std::string strExpected = CByteBuilder()
                                        .Str("pre.cmd")
                                        .Str("post.cmd")
                                        .Bool(true)
                                        .Bool(true)
                                        .Bool(false)
                                        .Str("a@example.org; b@example.org")
                                        .Str("me@example.org")
                                        .Str("kept")
                                        .Str("Report")
                                        .Str("smtp.example.org")
                                        .Int(587)
                                        .Str("me")
                                        .Str("pw");
    // All three versions share one layout, so the expected bytes are built once, outside the loop.
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_writeActions, nVersion, actions);
        EXPECT_EQ(strExpected, strBytes);
        CActionsConfig read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_readActions, nVersion, strBytes, read));
        EXPECT_TRUE(actions == read);
        ExpectDamagedInputRefused<CActionsConfig>(g_readActions, nVersion, strBytes);
    }
    ExpectWriteFailuresReported(g_writeActions, 3, actions);

    CActionsConfig other = actions;
    // The reserved text counts in the comparison, so a record that lost it would not pass as
    // equal.
    other.notification.strReserved = "changed";
    EXPECT_TRUE(actions != other);
}

TEST(ActionsConfig, DefaultSenderNamesThisComputerWithOrWithoutSockets)
{
    // Before Winsock starts, the host name may be unavailable: the sender then names the
    // computer, never an empty or uninitialised host.
    char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD dwSize = sizeof(szComputer);
    ASSERT_TRUE(::GetComputerNameA(szComputer, &dwSize));
    // This object must be built before WSAStartup below, because the sender is worked out during
    // construction.
    CNotificationConfig before;
    ASSERT_EQ(0u, before.strFrom.find("Vaultkeep@"));
    // "Vaultkeep@" has 10 characters, so the rest is the host part.
    const std::string strHost = before.strFrom.substr(10);
    // Case is ignored because the host name and the computer name can differ in it.
    EXPECT_EQ(0, lstrcmpiA(strHost.c_str(), szComputer)) << strHost;
    EXPECT_EQ("Vaultkeep v2.5 Notification", before.strSubject);
    EXPECT_EQ(25, before.nPort);
    EXPECT_FALSE(before.bEnabled);

    WSADATA data;
    ASSERT_EQ(0, ::WSAStartup(MAKEWORD(2, 2), &data));
    char szHost[260] = "";
    ASSERT_EQ(0, ::gethostname(szHost, sizeof(szHost)));
    // A new object asks again and must give the name that Winsock reports now, not one kept from
    // the object above.
    EXPECT_EQ(std::string("Vaultkeep@") + szHost, CNotificationConfig().strFrom);
    ::WSACleanup();
}
