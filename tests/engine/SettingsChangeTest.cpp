// What a new configuration means for the copy at the destination, for every kind of change.

#include "engine/SettingsChange.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Checks which clean-up and which treatment of the record DecideSettingsChange picks when one
// configuration replaces another. BaseSet supplies the present configuration; a table row changes
// a copy of it, and the decision for the pair is compared field by field with the row. The first
// test varies login, destination, options and source, with and without a requested clean-up, and
// the second varies the encryption password. Both configurations are built anew for each row, so
// rows do not depend on their order.
CStaticProperties BaseSet()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
    props.host.strHost = "127.0.0.1";
    props.host.nPort = 22;
    props.host.strUser = "keeper";
    props.host.strPassword = "pw";
    props.host.strFolder = "/backups/";
    props.host.nAuthMethod = HostInfo::AUTH_PASSWORD;
    // Zip per file is on from the start, so the row that turns it off has a bit to clear. The
    // other option rows add to it: "zip per folder" ends with both zip bits set.
    props.config.nOptions = BACKUP_ZIP_FILES;
    props.source.AddRoot("C:\\Windows", false);
    return props;
}

// Edits the next configuration in place; an empty body stands for settings saved without a change.
typedef std::function<void(CStaticProperties&)> Change;
} // namespace

TEST(SettingsChange, EveryChangeKeepsACompleteCopy)
{
    using C = SettingsChange;
    struct
    {
        const char* pszName;
        Change change;
        // An input, not an expectation: it is the third argument of DecideSettingsChange. It
        // decides the folder rows, where true gives CLEANUP_EVERYTHING and false gives
        // CLEANUP_NONE with a cleared record, but not the source rows, which expect
        // CLEANUP_DROPPED both ways.
        bool bCleanup;   // request 1 (true) or 2
        C::Cleanup nCleanup;
        // Set in this table exactly where nCleanup is CLEANUP_EVERYTHING: the old copy has to stay
        // until the new one is written, or there would be a time without a complete copy.
        bool bAfterBackup;
        // Equal to bAfterBackup in each row here, yet a separate decision: the password test below
        // expects a reset record with no clean-up after the backup.
        bool bResetRecord;
        // True in one row only, where the folder moves and no clean-up is requested.
        bool bClearRecord;
    } cases[] = {
        {"nothing", [](CStaticProperties&) {}, true, C::CLEANUP_NONE, false, false, false},
        {"password", [](CStaticProperties& p) { p.host.strPassword = "new"; }, true, C::CLEANUP_NONE, false, false, false},
        {"key files and passphrase",
         [](CStaticProperties& p) {
             p.host.strPublicKeyFile = "k.pub";
             p.host.strPrivateKeyFile = "k";
             p.host.strPassphrase = "x";
             p.host.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
         },
         true, C::CLEANUP_NONE, false, false, false},
        {"host", [](CStaticProperties& p) { p.host.strHost = "127.0.0.2"; }, true, C::CLEANUP_EVERYTHING, true, true, false},
        {"port", [](CStaticProperties& p) { p.host.nPort = 2222; }, true, C::CLEANUP_EVERYTHING, true, true, false},
        {"user", [](CStaticProperties& p) { p.host.strUser = "other"; }, true, C::CLEANUP_EVERYTHING, true, true, false},
        {"folder", [](CStaticProperties& p) { p.host.strFolder = "/new/"; }, true, C::CLEANUP_EVERYTHING, true, true, false},
        {"protocol", [](CStaticProperties& p) { p.host.nProtocol = HostInfo::PROTOCOL_FTP; }, true,
         C::CLEANUP_EVERYTHING, true, true, false},
        {"folder without clean-up", [](CStaticProperties& p) { p.host.strFolder = "/new/"; }, false, C::CLEANUP_NONE,
         false, false, true},
        {"keep count", [](CStaticProperties& p) { p.config.timeStamp.nKeep = 30; }, true, C::CLEANUP_NONE, false,
         false, false},
        {"full backup every time", [](CStaticProperties& p) { p.config.nOptions |= BACKUP_FULL; }, true,
         C::CLEANUP_NONE, false, false, false},
        {"template while versions are off", [](CStaticProperties& p) { p.config.timeStamp.strTemplate = "{Year}"; },
         true, C::CLEANUP_NONE, false, false, false},
        {"zip per file off", [](CStaticProperties& p) { p.config.nOptions &= ~BACKUP_ZIP_FILES; }, true,
         C::CLEANUP_EVERYTHING, true, true, false},
        {"zip per folder", [](CStaticProperties& p) { p.config.nOptions |= BACKUP_ZIP_FOLDERS; }, true,
         C::CLEANUP_EVERYTHING, true, true, false},
        {"encryption", [](CStaticProperties& p) { p.config.nOptions |= BACKUP_ENCRYPT; }, true, C::CLEANUP_EVERYTHING,
         true, true, false},
        {"one archive", [](CStaticProperties& p) { p.config.nOptions |= BACKUP_SINGLE_ARCHIVE; }, true,
         C::CLEANUP_EVERYTHING, true, true, false},
        {"version folders", [](CStaticProperties& p) { p.config.nOptions |= BACKUP_TIME_STAMPED; }, true,
         C::CLEANUP_EVERYTHING, true, true, false},
        {"source", [](CStaticProperties& p) { p.source.AddRoot("C:\\Users", false); }, true, C::CLEANUP_DROPPED,
         false, false, false},
        {"source without clean-up", [](CStaticProperties& p) { p.source.AddRoot("C:\\Users", false); }, false,
         C::CLEANUP_DROPPED, false, false, false},
    };
    for (const auto& c : cases)
    {
        // Puts the row's name into each failure message. The EXPECT checks do not stop the loop,
        // so one run shows every failing row.
        SCOPED_TRACE(c.pszName);
        const CStaticProperties present = BaseSet();
        CStaticProperties next = BaseSet();
        c.change(next);
        const SettingsChange change = DecideSettingsChange(present, next, c.bCleanup);
        EXPECT_EQ(c.nCleanup, change.nCleanup);
        EXPECT_EQ(c.bAfterBackup, change.bAfterBackup);
        EXPECT_EQ(c.bResetRecord, change.bResetRecord);
        EXPECT_EQ(c.bClearRecord, change.bClearRecord);
    }

    // With version folders on, their template names them.
    CStaticProperties present = BaseSet();
    // Set before next is copied from present, so both sides have version folders on and the
    // template is the only difference. The table row with the same template but the flag off
    // expects no clean-up at all.
    present.config.nOptions |= BACKUP_TIME_STAMPED;
    CStaticProperties next = present;
    next.config.timeStamp.strTemplate = "{Year}";
    EXPECT_TRUE(DecideSettingsChange(present, next, true).bAfterBackup);
    // Takes the template change back; without this the keep count would be checked together with
    // the new template.
    next = present;
    next.config.timeStamp.nKeep = 1;
    EXPECT_EQ(SettingsChange::CLEANUP_NONE, DecideSettingsChange(present, next, true).nCleanup);
}

// A new password keeps the names: every copy is written again under the new key and replaces the
// old one, so nothing is deleted. Without encryption a password means nothing.
TEST(SettingsChange, ANewEncryptionPasswordWritesEveryCopyAgain)
{
    struct
    {
        const char* pszName;
        // Replaces the options of BaseSet instead of adding to them, so the first row runs without
        // BACKUP_ZIP_FILES.
        int32_t nOptions;
        const char* pszNextPassword;
        bool bNewSource;
        bool bResetRecord;
        SettingsChange::Cleanup nCleanup;
    } cases[] = {
        {"new password", BACKUP_ENCRYPT, "new", false, true, SettingsChange::CLEANUP_NONE},
        {"new password, zipped", BACKUP_ENCRYPT | BACKUP_ZIP_FOLDERS, "new", false, true, SettingsChange::CLEANUP_NONE},
        {"new password and source", BACKUP_ENCRYPT, "new", true, true, SettingsChange::CLEANUP_DROPPED},
        {"same password", BACKUP_ENCRYPT, "old", false, false, SettingsChange::CLEANUP_NONE},
        {"no encryption", 0, "new", false, false, SettingsChange::CLEANUP_NONE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CStaticProperties present = BaseSet();
        present.config.nOptions = c.nOptions;
        // The encryption password in config, not the login password in host that the first test
        // changes without any effect.
        present.config.strPassword = "old";
        CStaticProperties next = present;
        next.config.strPassword = c.pszNextPassword;
        // Two changes at once: the reset due to the password and the CLEANUP_DROPPED due to the
        // source must both come out, neither hiding the other.
        if (c.bNewSource)
            next.source.AddRoot("C:\\Users", false);
        const SettingsChange change = DecideSettingsChange(present, next, true);
        EXPECT_EQ(c.bResetRecord, change.bResetRecord);
        EXPECT_EQ(c.nCleanup, change.nCleanup);
        EXPECT_FALSE(change.bAfterBackup);
        EXPECT_FALSE(change.bClearRecord);
    }
}
