// Names of a set that would lead out of its destination folder, met behind the engine's doors (the
// import, the settings file and a new configuration refuse them first): the clean-ups delete
// nothing outside the destination and fail, a backup writes nothing outside it and ends with
// errors, and the log names each path refused.
// First: it brings Winsock before any windows.h.
#include "RestoreTestSupport.h"

#include "engine/BackupManager.h"
#include "foundation/AppPaths.h"
#include "engine/CleanupOperation.h"
#include "engine/DestinationCleanup.h"
#include "engine/DestinationConfinement.h"
#include "engine/SettingsChange.h"
#include "tests/engine/FakeEngineClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
const char CONFINEMENT_CANARY[] = "Outside the destination.\r\n";

// A set of two files backed up into dest\, with a canary beside dest\ and one in another folder.
struct CConfinedSet
{
    CConfinedSet() : scratch("confined")
    {
        scratch.File("src\\Docs\\a.txt", "alpha");
        scratch.File("src\\Docs\\b.txt", "bravo");
        scratch.File("canary.txt", CONFINEMENT_CANARY);
        scratch.File("other\\canary.txt", CONFINEMENT_CANARY);
        scratch.Folder("empty");
        scratch.Folder("dest");
        item.props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        item.props.host.strFolder = scratch.Path("dest\\");
        EXPECT_EQ(ERR_OK, item.props.source.AddRoot(scratch.Path("src\\Docs"), false));
        StoreBackup(item);
    }

    CFileInfo* Record(const std::string& strRelative) { return item.fileInfo.Find(scratch.Path(strRelative)); }

    // The records of a.txt and b.txt and of their folder name places beside the destination.
    void ForgeRecords()
    {
        Record("src\\Docs\\a.txt")->strRemotePath = "..\\canary.txt";
        Record("src\\Docs\\b.txt")->strRemotePath = "Docs/../../other/canary.txt";
        Record("src\\Docs")->strRemotePath = "..\\empty\\";
    }

    void ExpectNothingOutsideChanged()
    {
        EXPECT_EQ(CONFINEMENT_CANARY, ReadWholeFile(scratch.Path("canary.txt")));
        EXPECT_EQ(CONFINEMENT_CANARY, ReadWholeFile(scratch.Path("other\\canary.txt")));
        EXPECT_TRUE(IsFolder(scratch.Path("empty")));
        EXPECT_EQ("alpha", ReadWholeFile(scratch.Path("src\\Docs\\a.txt")));
        EXPECT_FALSE(IsFolder(scratch.Path("rootclimb")));
        EXPECT_EQ((std::set<std::string>{"canary.txt", "empty", "other", "src", "dest"}), ListNames(scratch.Path()));
    }

    static std::set<std::string> ListNames(const std::string& strFolder)
    {
        std::set<std::string> names;
        WIN32_FIND_DATAA data;
        CFindHandle find;
        for (bool bFound = find.FindFirst((strFolder + "*").c_str(), data); bFound; bFound = find.FindNext(data))
            if (std::string(data.cFileName) != "." && std::string(data.cFileName) != "..")
                names.insert(data.cFileName);
        return names;
    }

    CTestTempFolder scratch;
    CBackupItem item;
    CRecordingLog log;
};
}   // namespace

// The first name that would lead out, in the order the user meets them; a valid set has none, on a
// folder and on a server's login folder alike.
TEST(DestinationConfinement, TheFirstNameLeadingOutsideIsFound)
{
    struct Case
    {
        const char* pszName;
        std::function<void(CConfinedSet& set)> forge;
        std::string strExpected;
        bool bInProperties;   // a name of the configuration itself, not of the record
    };
    const Case cases[] = {
        {"valid set", [](CConfinedSet&) {}, "", false},
        {"valid set at a server's login folder",
         [](CConfinedSet& set) {
             set.item.props.host.nProtocol = HostInfo::PROTOCOL_FTP;
             set.item.props.host.strHost = "127.0.0.1";
             set.item.props.host.strFolder.clear();
         },
         "", false},
        {"valid set with versions",
         [](CConfinedSet& set) {
             set.item.props.config.nOptions |= BACKUP_TIME_STAMPED;
             set.item.fileInfo.SetLastTimeStamp("2026-12-16");
         },
         "", false},
        {"record", [](CConfinedSet& set) { set.Record("src\\Docs\\a.txt")->strRemotePath = "..\\canary.txt"; },
         "..\\canary.txt", false},
        {"record from a server's root",
         [](CConfinedSet& set) {
             set.item.props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
             set.item.props.host.strHost = "127.0.0.1";
             set.item.props.host.strFolder.clear();
             set.Record("src\\Docs\\a.txt")->strRemotePath = "/etc/passwd";
         },
         "/etc/passwd", false},
        {"recorded version folder", [](CConfinedSet& set) { set.item.fileInfo.SetLastTimeStamp(". ."); }, ". .", false},
        {"root",
         [](CConfinedSet& set) { set.item.props.source.m_lstRoots.front().strRelativePath = "x/../.."; }, "x/../..", true},
        {"template before records",
         [](CConfinedSet& set) {
             set.item.props.config.timeStamp.strTemplate = "..\\out-{Year}";
             set.Record("src\\Docs\\a.txt")->strRemotePath = "..\\canary.txt";
         },
         "..\\out-{Year}", true},
    };
    for (const Case& c : cases)
    {
        CConfinedSet set;
        c.forge(set);
        EXPECT_EQ(c.strExpected, FindNameOutsideDestination(set.item)) << c.pszName;
        EXPECT_EQ(c.bInProperties ? c.strExpected : "", FindNameOutsideDestination(set.item.props)) << c.pszName;
    }
}

// The clean-up that a change of the configuration leaves pending, and the one made for dropped
// items: neither deletes anything outside, both fail and say what they refused.
TEST(DestinationConfinement, CleanupsDeleteNothingOutsideTheDestination)
{
    {
        CConfinedSet set;
        set.ForgeRecords();
        CDestinationCleanup cleanup(set.item, nullptr, false);
        CBackupItem present;
        EXPECT_EQ(ERR_OUTSIDE_DESTINATION, cleanup.Execute(set.log, present));
        set.ExpectNothingOutsideChanged();
        EXPECT_TRUE(set.log.Contains("'" + set.scratch.Path("dest\\..\\canary.txt") +
                                     "' was not deleted: it lies outside the destination folder '" +
                                     set.scratch.Path("dest\\") + "'."))
            << set.log.All();
        EXPECT_TRUE(set.log.Contains("dest\\Docs\\..\\..\\other\\canary.txt' was not deleted")) << set.log.All();
    }
    {
        CConfinedSet set;
        set.ForgeRecords();
        // The place holds the set's own copy: only the forged names stand in the way.
        set.item.strIdentity = MakeSetIdentity();
        ASSERT_EQ(ERR_OK, SaveSettingsFile(set.scratch.Path("dest\\") + GetDataFileName(), set.item));
        IDelayedAction* pAction = nullptr;
        ASSERT_EQ(ERR_OK, CreateCleanupOperation(set.item, nullptr, pAction));
        EXPECT_EQ(ERR_OUTSIDE_DESTINATION, pAction->Execute(&set.log));
        delete pAction;
        set.ExpectNothingOutsideChanged();
        EXPECT_TRUE(set.log.Contains("dest\\..\\empty\\' was not deleted")) << set.log.All();
        EXPECT_TRUE(set.log.Contains("Cleanup operation failed.")) << set.log.All();
    }
}

// A backup whose version folder or root name would lead out writes nothing there: the version
// folder refuses the whole run, a root's files are each refused; either run ends with errors.
TEST(DestinationConfinement, BackupWritesNothingOutsideTheDestination)
{
    struct Case
    {
        const char* pszName;
        std::function<void(CBackupItem& item)> forge;
        ErrorID nExpected;
        std::string strLogged;
    };
    const Case cases[] = {
        {"version template",
         [](CBackupItem& item) {
             item.props.config.nOptions |= BACKUP_TIME_STAMPED;
             item.props.config.timeStamp.strTemplate = "..\\out-{Year}";
         },
         ERR_OUTSIDE_DESTINATION, "would lead outside the destination folder"},
        {"root name",
         [](CBackupItem& item) {
             item.fileInfo.Clear();
             item.props.source.m_lstRoots.front().strRelativePath = "..\\rootclimb";
         },
         ERR_UNSPECIFIED, "rootclimb/a.txt Reason: A name of the backup set would lead outside the destination folder."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CConfinedSet set;
        c.forge(set.item);
        CFakeEngineClock clock;
        CBasicProgressControl progress(clock);
        CBackupManager manager;
        EXPECT_EQ(c.nExpected, manager.RunBackup(&set.log, &progress, set.item, CBackupFilter()));
        EXPECT_EQ(OPERATION_ERROR, progress.GetState());
        EXPECT_TRUE(set.log.Contains(c.strLogged)) << set.log.All();
        EXPECT_FALSE(set.log.Contains("Backup finished successfully.")) << set.log.All();
        set.ExpectNothingOutsideChanged();
    }
}

// The gate of every way a set comes in: a folder destination must be a full path (an empty one
// only while nothing was stored), and no stored name may lead out or name a device. A server's
// folder may be empty or relative: it starts at the login folder.
TEST(DestinationConfinement, SetsWithAnUnusableFolderOrDeviceNamesAreRefused)
{
    struct Case
    {
        const char* pszName;
        std::function<void(CConfinedSet& set)> forge;
        ErrorID nSet;          // CheckSetToLoad
        ErrorID nProperties;   // CheckNewConfiguration
        const char* pszText;   // a part of the reason
    };
    auto folder = [](const char* pszFolder) {
        return [=](CConfinedSet& set) { set.item.props.host.strFolder = pszFolder; };
    };
    auto server = [](const char* pszFolder) {
        return [=](CConfinedSet& set) {
            set.item.props.host.nProtocol = HostInfo::PROTOCOL_SFTP;
            set.item.props.host.strHost = "127.0.0.1";
            set.item.props.host.nPort = 22;
            set.item.props.host.strFolder = pszFolder;
        };
    };
    auto record = [](const char* pszRemote) {
        return [=](CConfinedSet& set) { set.Record("src\\Docs\\a.txt")->strRemotePath = pszRemote; };
    };
    const Case cases[] = {
        {"valid set", [](CConfinedSet&) {}, ERR_OK, ERR_OK, ""},
        {"relative folder", folder("Backup\\"), ERR_DESTINATION_NOT_SET, ERR_DESTINATION_NOT_SET,
         "the destination folder 'Backup\\' is not a full path"},
        {"folder relative to a drive", folder("C:Backup\\"), ERR_DESTINATION_NOT_SET, ERR_DESTINATION_NOT_SET,
         "'C:Backup\\' is not a full path"},
        {"folder from the drive's root", folder("\\Backup\\"), ERR_DESTINATION_NOT_SET, ERR_DESTINATION_NOT_SET,
         "'\\Backup\\' is not a full path"},
        {"empty folder with stored copies", folder(""), ERR_DESTINATION_NOT_SET, ERR_OK,
         "no destination folder is set, yet the record of the backup set names copies stored there."},
        {"empty folder, nothing stored",
         [](CConfinedSet& set) {
             set.item.props.host.strFolder.clear();
             ResetRecordForUpload(set.item.fileInfo);
         },
         ERR_OK, ERR_OK, ""},
        {"server's login folder", server(""), ERR_OK, ERR_OK, ""},
        {"server's relative folder", server("backups/set1"), ERR_OK, ERR_OK, ""},
        {"record NUL", record("NUL"), ERR_OUTSIDE_DESTINATION, ERR_OK, "the name 'NUL' names a device of Windows"},
        {"record CON.txt", record("CON.txt"), ERR_OUTSIDE_DESTINATION, ERR_OK, "'CON.txt' names a device"},
        {"record COM1", record("COM1"), ERR_OUTSIDE_DESTINATION, ERR_OK, "'COM1' names a device"},
        {"record in a folder LPT1.txt", record("sub\\LPT1.txt"), ERR_OUTSIDE_DESTINATION, ERR_OK,
         "'sub\\LPT1.txt' names a device"},
        {"record CONIN$", record("CONIN$"), ERR_OUTSIDE_DESTINATION, ERR_OK, "'CONIN$' names a device"},
        {"record nul. on a server", [&](CConfinedSet& set) { server("")(set); record("Docs/nul. ")(set); },
         ERR_OUTSIDE_DESTINATION, ERR_OK, "'Docs/nul. ' names a device"},
        {"template naming a device",
         [](CConfinedSet& set) {
             set.item.props.config.nOptions |= BACKUP_TIME_STAMPED;
             set.item.props.config.timeStamp.strTemplate = "aux";
         },
         ERR_OUTSIDE_DESTINATION, ERR_OUTSIDE_DESTINATION, "'aux' names a device"},
        {"climbing record", record("..\\canary.txt"), ERR_OUTSIDE_DESTINATION, ERR_OK,
         "the name '..\\canary.txt' would lead outside the destination folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CConfinedSet set;
        c.forge(set);
        const SetRefusal refusal = CheckSetToLoad(set.item);
        EXPECT_EQ(c.nSet, refusal.nReason);
        EXPECT_NE(std::string::npos, refusal.strText.find(c.pszText)) << refusal.strText;
        EXPECT_EQ(c.nSet == ERR_OK, refusal.strText.empty()) << refusal.strText;
        EXPECT_EQ(c.nProperties, CheckNewConfiguration(set.item.props).nReason);
    }
}

// A clean-up made for a destination that is no full path deletes nothing: its paths would be
// found from the engine's working folder, where the user's own files lie.
TEST(DestinationConfinement, CleanupAtAFolderThatIsNoFullPathDeletesNothing)
{
    CConfinedSet set;
    set.scratch.File("Backup\\Docs\\a.txt", CONFINEMENT_CANARY);
    set.scratch.File("Docs\\a.txt", CONFINEMENT_CANARY);
    char szWorking[MAX_PATH] = "";
    ASSERT_NE(0u, ::GetCurrentDirectoryA(MAX_PATH, szWorking));
    ASSERT_TRUE(::SetCurrentDirectoryA(set.scratch.Path().c_str()));
    CBackupItem present;
    for (const char* pszFolder : {"Backup\\", "", "\\Backup"})
    {
        SCOPED_TRACE(pszFolder);
        set.item.props.host.strFolder = pszFolder;
        CDestinationCleanup cleanup(set.item, nullptr, false);
        EXPECT_EQ(ERR_DESTINATION_NOT_SET, cleanup.Execute(set.log, present));
    }
    ::SetCurrentDirectoryA(szWorking);
    EXPECT_EQ(CONFINEMENT_CANARY, ReadWholeFile(set.scratch.Path("Backup\\Docs\\a.txt")));
    EXPECT_EQ(CONFINEMENT_CANARY, ReadWholeFile(set.scratch.Path("Docs\\a.txt")));
    EXPECT_TRUE(set.log.Contains("The previous backup copies were not cleaned up.")) << set.log.All();
}
