// The summary and status pads of the task panel: which items they show for a set's configuration,
// the engine's state and the set view's selection.

#include "gui/app/StatusPads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The group's items as "kind text" lines: T text, B bold, P percent, S separator, L command text.
std::vector<std::string> Items(const CTaskPanel& panel, int nGroup)
{
    // Flattens one group into strings that a test can compare with a whole expected list, so a
    // missing, extra or misplaced item fails as well as a wrong text. nGroup is the index that
    // AddGroup returned.
    std::vector<std::string> items;
    for (const TaskItem& item : panel.GetGroups()[nGroup].lstItems)
    {
        switch (item.nKind)
        {
        case TaskItemKind::Text:
            items.push_back("T " + std::string(item.strText.GetString()));
            break;
        case TaskItemKind::BoldText:
            items.push_back("B " + std::string(item.strText.GetString()));
            break;
        case TaskItemKind::Progress:
            // nValue depends on the kind: a percentage here, the command's ID for a link below.
            items.push_back("P " + std::to_string(item.nValue));
            break;
        case TaskItemKind::Separator:
            items.push_back("S");
            break;
        case TaskItemKind::Link:
            items.push_back("L " + std::to_string(item.nValue) + " " + item.strText.GetString());
            break;
        }
    }
    return items;
}
} // namespace

// Fills the same group three times from one props object that changes step by step. The second
// list is compared whole, so it also shows that a fill replaces the items of the one before.
TEST(StatusPads, SummaryShowsOnlyWhatTheSetHas)
{
    CTaskPanel panel;
    const int nGroup = panel.AddGroup("Backup Summary");
    COperationStatus status;
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_FTP;
    props.host.strHost = "127.0.0.1";
    props.host.strFolder = "/backups";
    // The set needs a root here: without one the summary gains a hint line and a link to load a
    // configuration, and the lists below would not match.
    ASSERT_EQ(ERR_OK, props.source.AddRoot("C:\\windows", false));
    // 12.5 percent shows as 13%: the ratio is rounded, while the progress of the status pad is cut
    // to whole percents.
    status.dIdenticalRatio = 0.125;
    FillSummaryPad(panel, nGroup, status, props);
    EXPECT_EQ(
        (std::vector<std::string>{"T Destination: ftp://127.0.0.1/backups", "T Last Run: ", "T Files Indentical: 13%",
                                  "S", "L 32776 Properties...", "L 32811 Add to Backup..."}),
        Items(panel, nGroup));

    // strHost still holds the FTP address, but a local destination shows its folder alone.
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\Backups";
    props.config.nOptions = BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT;
    status.dIdenticalRatio = 1.0;
    FillSummaryPad(panel, nGroup, status, props);
    EXPECT_EQ((std::vector<std::string>{"T Destination: C:\\Backups", "T Zip Each Folder", "T Encrypt with Blowfish",
                                        "T Last Run: ", "T Files Indentical: 100%", "S", "L 32776 Properties...",
                                        "L 32811 Add to Backup..."}),
              Items(panel, nGroup));

    // Both zip options are set and encryption is off again. Only the line for zipping files
    // appears: destination, zip, scheduler, last run, next run, identical files, separator and two
    // links make the nine items, which leaves no place for a second zip line.
    props.config.nOptions = BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS;
    props.schedule.bEnabled = true;
    props.schedule.schedule.nType = ScheduleInfo::Daily;
    FillSummaryPad(panel, nGroup, status, props);
    const std::vector<std::string> items = Items(panel, nGroup);
    // Stops the test on a wrong count, because the indexes below would otherwise read past the end
    // or hit other items.
    ASSERT_EQ(9u, items.size());
    EXPECT_EQ("T Zip Each File", items[1]);
    // Only the label is compared, 20 characters here and 17 for the next run, because the test
    // fixes no time to expect after it.
    EXPECT_EQ("T Scheduler: Daily: ", items[2].substr(0, 20));
    EXPECT_EQ("T Next Run Time: ", items[4].substr(0, 17));
}

// A set without items (the restore branch of a first start leaves one) says so in words, and
// offers both ways to fill it: adding items and loading a saved configuration.
TEST(StatusPads, SummaryOfASetWithoutItemsSaysWhatToDo)
{
    // The panel has no size, so the long hint is not wrapped and can be compared without line
    // breaks.
    CTaskPanel panel;
    const int nGroup = panel.AddGroup("Backup Summary");
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = "C:\\Backups";
    // A fresh status gives the 0% and the empty last run.
    FillSummaryPad(panel, nGroup, COperationStatus(), props);
    EXPECT_EQ((std::vector<std::string>{"T Destination: C:\\Backups",
                                        "T The backup set holds no items: add files or folders, or load a saved "
                                        "configuration.",
                                        "T Last Run: ", "T Files Indentical: 0%", "S", "L 32776 Properties...",
                                        "L 32811 Add to Backup...", "L 32806 Load Configuration..."}),
              Items(panel, nGroup));
}

// A server's place names the server, so that two servers with the same folder differ; the login
// never shows.
TEST(StatusPads, SummaryNamesTheServerOfAServerDestination)
{
    // The port shows only where it differs from the protocol's usual one: 21 is left out for FTP
    // and explicit SSL, 990 for implicit SSL and 22 for SFTP, so implicit SSL on 21 shows ":21". A
    // server folder gets a leading slash if it has none ("store/" becomes "/store/", an empty one
    // "/"), and a trailing slash stays.
    const struct
    {
        HostInfo::ProtocolType nProtocol;
        const char* pszHost;
        int nPort;
        const char* pszFolder;
        const char* pszExpected;
    } kCases[] = {
        {HostInfo::PROTOCOL_FTP, "ftp.one.test", 21, "/store", "ftp://ftp.one.test/store"},
        {HostInfo::PROTOCOL_FTP, "127.0.0.2", 2121, "store/", "ftp://127.0.0.2:2121/store/"},
        {HostInfo::PROTOCOL_FTP_EXPLICIT_SSL, "127.0.0.1", 21, "/", "ftpes://127.0.0.1/"},
        {HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, "127.0.0.1", 990, "", "ftps://127.0.0.1/"},
        {HostInfo::PROTOCOL_FTP_IMPLICIT_SSL, "127.0.0.1", 21, "/a", "ftps://127.0.0.1:21/a"},
        {HostInfo::PROTOCOL_SFTP, "sftp.two.test", 22, "/home/u/b", "sftp://sftp.two.test/home/u/b"},
        {HostInfo::PROTOCOL_LOCAL, "ignored", 21, "D:\\Backups\\", "D:\\Backups\\"},
    };
    for (const auto& c : kCases)
    {
        HostInfo host;
        host.nProtocol = c.nProtocol;
        host.strHost = c.pszHost;
        host.nPort = c.nPort;
        host.strFolder = c.pszFolder;
        // Each case carries a login, so that the two searches below have something to find if it
        // leaks into the text.
        host.strUser = "someone";
        host.strPassword = "s3cret";
        const std::string strText = GetDestinationText(host);
        EXPECT_EQ(c.pszExpected, strText);
        EXPECT_EQ(std::string::npos, strText.find("s3cret"));
        EXPECT_EQ(std::string::npos, strText.find("someone"));
    }
}

// Takes one status object through a backup, a verification and the finished state. Fields set
// early stay set, so the later steps also show which of them the pad leaves out.
TEST(StatusPads, StatusFollowsTheStateAndTheSelection)
{
    CTaskPanel panel;
    const int nGroup = panel.AddGroup("Backup Status");
    COperationStatus status;
    status.nState = OPERATION_BACKUP;
    // 45.67 percent is expected as 45, not 46.
    status.dProgress = 0.4567;
    status.strStatus = "a.txt";
    status.nElapsedSeconds = 120;
    status.nRemainingSeconds = 59;
    StatusPadCaptions captions = FillStatusPad(panel, nGroup, status, SelectionOffer::Nothing);
    EXPECT_EQ((std::vector<std::string>{"B Backing up...", "P 45", "T a.txt", "T Started at: ", "T Elapsed: 2 min",
                                        "T Left: 59 sec", "S", "L 32775 Stop"}),
              Items(panel, nGroup));
    EXPECT_EQ("Backing up...", captions.strTitleState);
    EXPECT_EQ("Log: Backing up... [a.txt]", captions.strLogCaption);
    // Before the engine can tell, the label still has its value, as the duration format gives it.
    status.nRemainingSeconds = REMAINING_SECONDS_UNKNOWN;
    FillStatusPad(panel, nGroup, status, SelectionOffer::Nothing);
    // Item 5 is the remaining time, after the state, progress, status text, start and elapsed
    // time.
    EXPECT_EQ("T Left: 0 sec", Items(panel, nGroup)[5]);

    status.nState = OPERATION_VERIFY;
    FillStatusPad(panel, nGroup, status, SelectionOffer::Nothing);
    EXPECT_EQ("B Verifying...", Items(panel, nGroup)[0]);
    EXPECT_EQ("T a.txt", Items(panel, nGroup)[1]);   // no progress item

    // The selection decides the links of an idle engine. Command 32774 is "Backup" with nothing
    // selected, but "Backup All" beside "Backup Selected"; a selection to restore offers no backup
    // at all.
    const struct
    {
        SelectionOffer offer;
        std::vector<std::string> links;
    } idle[] = {
        {SelectionOffer::Nothing, {"L 32774 Backup", "L 32777 Refresh"}},
        {SelectionOffer::Restore, {"L 32782 Restore Selected", "L 32783 Restore Selected To...", "L 32777 Refresh"}},
        {SelectionOffer::Backup, {"L 32781 Backup Selected", "L 32774 Backup All", "L 32777 Refresh"}},
    };
    status.nState = OPERATION_FINISHED;
    status.strStatus = "Backup Finished.";
    for (const auto& c : idle)
    {
        captions = FillStatusPad(panel, nGroup, status, c.offer);
        // The progress and times of the backup are still in the status, yet a finished operation
        // shows only its state and text before the links.
        std::vector<std::string> expected{"B Finished", "T Backup Finished.", "S"};
        expected.insert(expected.end(), c.links.begin(), c.links.end());
        EXPECT_EQ(expected, Items(panel, nGroup));
        EXPECT_EQ("", captions.strTitleState);
        EXPECT_EQ("Backup Log", captions.strLogCaption);
    }
}

// An engine whose status cannot be read is in a state nobody can tell: the pad says so, never
// "Ready", and offers no command.
TEST(StatusPads, AStateThatCannotBeToldIsSaidAsSuch)
{
    CTaskPanel panel;
    const int nGroup = panel.AddGroup("Backup Status");
    const StatusPadCaptions captions = FillUnknownStatusPad(panel, nGroup);
    // The whole list is compared, so a link or even a separator after the text would fail.
    EXPECT_EQ((std::vector<std::string>{"B Unknown", "T The backup engine does not report its state."}),
              Items(panel, nGroup));
    // The captions are the same as for an idle engine, so only the pad itself tells the two apart.
    EXPECT_EQ("", captions.strTitleState);
    EXPECT_EQ("Backup Log", captions.strLogCaption);
}
