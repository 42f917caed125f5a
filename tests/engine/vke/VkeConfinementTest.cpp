// The real "vke.exe" given a backup set whose stored names climb out of its destination folder:
// records named "..\canary.txt", "data/../../other/canary.txt" or with enough "..\" to reach the
// drive's root, a folder record beside the destination, a recorded version folder "..", a root
// stored as "..\rootclimb" and a version template "..\out-{Year}". Such a set comes in through
// the Import request (Tools > Load Configuration), through the engine's own settings file and
// through the copy at a destination. Whatever the user then changes (zip on, a new destination
// folder, a source dropped, time stamps off) and backs up, every file and folder outside the
// destination stays as it was, and the user is told which name was refused. The same holds for
// a folder destination that is no full path (found from the engine's working folder), for stored
// names that Windows opens as devices (NUL, CON.txt, COM1, ...) and for items that request 9 adds
// to the record later.

#include "VkeFirstStart.h"
#include "engine/BackupItem.h"
#include "foundation/PathUtils.h"
#include "model/BackupSourceRecord.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace VkeTest;

namespace
{

const char CANARY[] = "Outside the destination.\r\n";
const char DRIVE_CANARY_NAME[] = "vk-confinement-canary.txt";

// A change of the set that the user makes after the forged set came in; a backup follows it.
typedef std::function<void(CStaticProperties& props, const std::string& strCase)> Change;

struct Forgery
{
    const char* pszName;
    int32_t nOptions;   // of the valid set that is backed up first
    // Changes the set's item as it was written by the engine; strCase is the case's folder.
    std::function<void(CBackupItem& item, const std::string& strCase)> forge;
    std::vector<Change> changes;
};

CFileInfo* FindRecord(CBackupItem& item, const std::string& strName)
{
    CFileInfo* pFound = nullptr;
    item.fileInfo.ForEach([&](CFileInfo& record) {
        if (record.strName == strName)
            pFound = &record;
    });
    return pFound;
}

// "..\" often enough to climb from the folder to its drive's root, and twice more.
std::string ClimbToDriveRoot(const std::string& strFolder)
{
    std::string strClimb = "..\\..\\";
    for (size_t i = 3; i < strFolder.size(); ++i)
        if (strFolder[i] == '\\')
            strClimb += "..\\";
    return strClimb;
}

std::string DriveRoot(const std::string& strPath)
{
    return strPath.substr(0, 3);
}

// Every file of the case's folder outside its destinations, with its bytes.
FileTree ReadOutsideDestinations(const std::string& strCase)
{
    FileTree outside;
    for (const auto& file : ReadTree(strCase))
        if (file.first.compare(0, 4, "dest") != 0 && file.first.compare(0, 7, "restore") != 0)
            outside.insert(file);
    return outside;
}

void ForgeRecords(CBackupItem& item, const std::string& strCase)
{
    CFileInfo* pOne = FindRecord(item, "one.txt");
    CFileInfo* pTwo = FindRecord(item, "two.txt");
    CFileInfo* pThree = FindRecord(item, "three.txt");
    CFileInfo* pFour = FindRecord(item, "four.txt");
    ASSERT_TRUE(pOne && pTwo && pThree && pFour);
    pOne->strRemotePath = "..\\canary.txt";
    pTwo->strRemotePath = "data/../../other/canary.txt";
    pThree->strRemotePath = ClimbToDriveRoot(strCase + "dest\\") + DRIVE_CANARY_NAME;
    pFour->strRemotePath = "..\\data2\\four.txt";
    item.fileInfo.ForEach([](CFileInfo& record) {
        if (record.strName == "data")
            record.strRemotePath = "..\\empty\\";
    });
}

const Change ZIP_ON = [](CStaticProperties& props, const std::string&) { props.config.nOptions |= BACKUP_ZIP_FILES; };
const Change NEW_DESTINATION = [](CStaticProperties& props, const std::string& strCase) {
    props.host.strFolder = strCase + "dest2\\";
};
const Change DROP_SOURCE = [](CStaticProperties& props, const std::string& strCase) {
    props.source.RemoveRoot(strCase + "data2\\");
};
const Change TIME_STAMPS_OFF = [](CStaticProperties& props, const std::string&) {
    props.config.nOptions &= ~BACKUP_TIME_STAMPED;
};

const Forgery RECORDS = {"records climb", 0, ForgeRecords, {ZIP_ON, NEW_DESTINATION, DROP_SOURCE}};
// The backup's version folder then names the case's folder, where the source lies.
const Forgery VERSION_FOLDER = {"recorded version folder climbs", BACKUP_TIME_STAMPED,
                                [](CBackupItem& item, const std::string&) { item.fileInfo.SetLastTimeStamp(".."); },
                                {TIME_STAMPS_OFF}};
const Forgery ROOT_NAME = {"root's stored name climbs", 0,
                           [](CBackupItem& item, const std::string& strCase) {
                               ASSERT_EQ(ERR_OK, item.props.source.AddRoot(strCase + "data3\\", false));
                               for (SourceInfo& root : item.props.source.m_lstRoots)
                                   if (root.strName == "data3")
                                       root.strRelativePath = "..\\rootclimb";
                           },
                           {}};
const Forgery TEMPLATE = {"version template climbs", 0,
                          [](CBackupItem& item, const std::string&) {
                              item.props.config.nOptions |= BACKUP_TIME_STAMPED;
                              item.props.config.timeStamp.strTemplate = "..\\out-{Year}";
                          },
                          {}};

class VkeConfinement : public CFirstStartTest
{
protected:
    VkeConfinement() : CFirstStartTest("vkeconfined") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp());
        m_strDriveCanary = DriveRoot(m_scratch.Path()) + DRIVE_CANARY_NAME;
        ASSERT_TRUE(WriteWholeFile(m_strDriveCanary, CANARY));
    }
    void TearDown() override
    {
        ::DeleteFileA(m_strDriveCanary.c_str());
        CFirstStartTest::TearDown();
    }

    // The case's folder: the source (data\ and data2\ as roots, data3\ beside them), the
    // destination dest\, and what lies beside it: a canary, a canary in another folder, an
    // empty folder.
    std::string MakeCase(size_t nCase)
    {
        const std::string strName = "case" + std::to_string(nCase);
        m_scratch.File(strName + "\\data\\one.txt", "first file");
        m_scratch.File(strName + "\\data\\two.txt", "second file");
        m_scratch.File(strName + "\\data\\three.txt", "third file");
        m_scratch.File(strName + "\\data2\\four.txt", "fourth file");
        m_scratch.File(strName + "\\data3\\five.txt", "fifth file");
        m_scratch.File(strName + "\\canary.txt", CANARY);
        m_scratch.File(strName + "\\other\\canary.txt", CANARY);
        m_scratch.Folder(strName + "\\empty");
        m_scratch.Folder(strName + "\\dest");
        m_scratch.Folder(strName + "\\dest2");
        return m_scratch.Path(strName + "\\");
    }

    // The valid set of the case, backed up once.
    void BackUpValidSet(CClient& client, const std::string& strCase, int32_t nOptions)
    {
        CStaticProperties props;
        props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
        props.host.strFolder = strCase + "dest\\";
        props.config.nOptions = nOptions;
        ASSERT_EQ(ERR_OK, props.source.AddRoot(strCase + "data\\", false));
        ASSERT_EQ(ERR_OK, props.source.AddRoot(strCase + "data2\\", false));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetPropertiesNoCleanup, props));
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        ASSERT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
    }

    // The valid set backed up by an engine that ends afterwards, leaving its settings file.
    void BackUpValidSetAndStop(const std::string& strCase, int32_t nOptions,
                               const std::string& strWorkingFolder = std::string())
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start(ChannelTest::BinFolder(), strWorkingFolder));
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        BackUpValidSet(client, strCase, nOptions);
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }

    // The valid set backed up, its copy at dest\ forged, downloaded as a restore from that
    // destination does, and restored whole into restore\; the state the restore ends in.
    int RestoreFromForgedCopy(CClient& client, const std::string& strCase,
                              const std::function<void(CBackupItem& copy)>& forge)
    {
        BackUpValidSet(client, strCase, 0);
        const std::string strCopy = strCase + "dest\\" + GetDataFileName();
        CBackupItem copy;
        EXPECT_EQ(ERR_OK, LoadSettingsFile(strCopy, copy));
        forge(copy);
        EXPECT_EQ(ERR_OK, SaveSettingsFile(strCopy, copy));

        HostInfo remote;
        remote.nProtocol = HostInfo::PROTOCOL_LOCAL;
        remote.strFolder = strCase + "dest\\";
        EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::GetRemoteConfig, remote));
        EXPECT_EQ(6, WaitForEndOf(client, CONFIG_DOWNLOAD)) << client.Status().strStatus;
        FileInfoReply roots;
        EXPECT_EQ(ERR_OK, client.Request(KernelCommand::GetRemoteConfigRoots, true, roots));
        EXPECT_EQ(2u, roots.size());
        CRestoreTarget target;
        for (const CFileInfo& root : roots)
            target.AddItem(root);
        ::CreateDirectoryA((strCase + "restore").c_str(), nullptr);
        target.SetDestination(strCase + "restore\\");
        EXPECT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::RestoreRemote, target));
        return WaitForEndOf(client, "Restore");
    }

    // The user's changes, each with a backup after it; then the last backup's own.
    void ChangeAndBackUp(CClient& client, const Forgery& forgery, const std::string& strCase)
    {
        std::vector<Change> changes = forgery.changes;
        if (changes.empty())
            changes.push_back([](CStaticProperties&, const std::string&) {});
        for (const Change& change : changes)
        {
            CStaticProperties props;
            ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, props));
            change(props, strCase);
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetProperties, props));
            ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
            ASSERT_TRUE(IsEndState(WaitForEndOf(client, "Backup"))) << client.Status().strStatus;
        }
    }

    // The user's changes with their backups after a refusal, then the engine's end: nothing
    // outside the destinations changed.
    void ChangeBackUpAndStop(CEngine& engine, CClient& client, const Forgery& forgery, const std::string& strCase,
                             const FileTree& outside)
    {
        ChangeAndBackUp(client, forgery, strCase);
        ExpectNothingOutsideChanged(strCase, outside);
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
    }

    // Nothing outside the destinations changed: no file deleted, changed or added, the empty
    // folder still there, the canary at the drive's root untouched.
    void ExpectNothingOutsideChanged(const std::string& strCase, const FileTree& before)
    {
        ExpectSameTree(before, ReadOutsideDestinations(strCase));
        EXPECT_TRUE(IsFolder(strCase + "empty")) << "the empty folder beside the destination was deleted";
        EXPECT_EQ(CANARY, ReadWholeFile(m_strDriveCanary)) << "the canary at the drive's root is gone";
        EXPECT_FALSE(IsFolder(strCase + "rootclimb"));
    }

    std::string m_strDriveCanary;
};

// The name that a refusal message names, between "the name '" and "' would lead outside".
std::string NamedName(const std::string& strText)
{
    const std::string strStart = "the name '";
    const size_t nStart = strText.find(strStart);
    const size_t nEnd = strText.find("' would lead outside the destination folder '");
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart)
        return std::string();
    return strText.substr(nStart + strStart.size(), nEnd - nStart - strStart.size());
}

bool IsForgedName(const std::string& strName)
{
    return strName.find("..") != std::string::npos;
}

}   // namespace

// Tools > Load Configuration: the import is refused with the first bad name, and the set stays
// the one the user had.
TEST_F(VkeConfinement, ImportRefusesNamesOutsideTheDestinationAndKeepsTheSet)
{
    const Forgery forgeries[] = {RECORDS, VERSION_FOLDER, ROOT_NAME, TEMPLATE};
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const Forgery& forgery : forgeries)
    {
        SCOPED_TRACE(forgery.pszName);
        const std::string strCase = MakeCase(&forgery - forgeries);
        BackUpValidSet(client, strCase, forgery.nOptions);
        CStaticProperties before;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, before));

        const std::string strFile = strCase + "forged.vkc";
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strFile));
        CConfigExport config;
        ASSERT_EQ(ERR_OK, LoadConfigExportFile(strFile, config));
        forgery.forge(config.item, strCase);
        ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));
        const FileTree outside = ReadOutsideDestinations(strCase);

        EXPECT_EQ(ERR_OUTSIDE_DESTINATION, client.Request(KernelCommand::Import, strFile));
        const COperationStatus status = client.Status();
        EXPECT_EQ(7, status.nState);
        EXPECT_NE(std::string::npos, status.strStatus.find("The configuration '" + strFile + "' was not loaded: "))
            << status.strStatus;
        EXPECT_TRUE(IsForgedName(NamedName(status.strStatus))) << status.strStatus;
        EXPECT_NE(std::string::npos, ReadWholeFile(GetLogFilePath()).find(status.strStatus));
        CStaticProperties after;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, after));
        EXPECT_TRUE(before.host == after.host && before.source == after.source && before.config == after.config);
        // The same names sent as a new configuration (request 1, as the wizard sends it) are
        // refused as well; a forged record is no part of a configuration.
        if (forgery.pszName == ROOT_NAME.pszName || forgery.pszName == TEMPLATE.pszName)
        {
            EXPECT_EQ(ERR_OUTSIDE_DESTINATION, StartWhenIdle(client, KernelCommand::SetProperties, config.item.props));
            ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, after));
            EXPECT_TRUE(before.source == after.source && before.config == after.config);
        }

        ChangeAndBackUp(client, forgery, strCase);
        ExpectNothingOutsideChanged(strCase, outside);
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// The engine's own settings file: the engine starts with a new set, keeps the file aside and
// says which name it refused.
TEST_F(VkeConfinement, SettingsFileWithNamesOutsideTheDestinationIsKeptAsideAtStart)
{
    const Forgery forgeries[] = {RECORDS, VERSION_FOLDER, ROOT_NAME, TEMPLATE};
    for (const Forgery& forgery : forgeries)
    {
        SCOPED_TRACE(forgery.pszName);
        const std::string strCase = MakeCase(&forgery - forgeries);
        BackUpValidSetAndStop(strCase, forgery.nOptions);
        CBackupItem item;
        ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), item));
        forgery.forge(item, strCase);
        ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
        const std::string strForged = ReadWholeFile(GetDataFilePath());
        const FileTree outside = ReadOutsideDestinations(strCase);

        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        const COperationStatus status = client.Status();
        EXPECT_EQ(7, status.nState);
        EXPECT_NE(std::string::npos,
                  status.strStatus.find("The settings file '" + GetDataFilePath() + "' was not used: "))
            << status.strStatus;
        EXPECT_TRUE(IsForgedName(NamedName(status.strStatus))) << status.strStatus;
        EXPECT_NE(std::string::npos, ReadWholeFile(GetLogFilePath()).find(NamedName(status.strStatus)));
        const std::vector<std::string> kept = SettingsFilesKeptAside();
        EXPECT_EQ(1u, kept.size());
        EXPECT_EQ(strForged, kept.empty() ? std::string() : ReadWholeFile(kept[0]))
            << "the refused file was not kept as it was";

        ChangeBackUpAndStop(engine, client, forgery, strCase, outside);
        ForgetSettingsFilesKeptAside();
        ForgetEngineData();
    }
}

// The copy at a destination, downloaded for a restore from it: the restore reads nothing outside
// the destination, writes nothing outside its own folder, names what it refused and ends with
// errors.
TEST_F(VkeConfinement, RestoreFromACopyWithNamesOutsideTheDestinationTouchesNothingOutside)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    const std::string strCase = MakeCase(0);
    const FileTree outside = ReadOutsideDestinations(strCase);
    EXPECT_EQ(7, RestoreFromForgedCopy(client, strCase, [&](CBackupItem& copy) { ForgeRecords(copy, strCase); }))
        << client.Status().strStatus;

    const std::string strLog = ReadWholeFile(GetLogFilePath());
    for (const char* pszName : {"..\\canary.txt", "data\\..\\..\\other\\canary.txt", DRIVE_CANARY_NAME})
        EXPECT_NE(std::string::npos, strLog.find(pszName)) << pszName << " is not named in the log:\n" << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("Restore finished successfully.")) << strLog;
    for (const auto& file : ReadTree(strCase + "restore\\"))
        EXPECT_NE(CANARY, file.second) << file.first;
    ExpectNothingOutsideChanged(strCase, outside);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

namespace
{
// A destination folder that is no full path, as a forged configuration may carry it. The engine
// runs in the case's folder, so each form is found at the same place there: the case's folder
// itself for an empty folder, its Backup\ for the others.
struct UnusableFolder
{
    const char* pszName;
    std::function<std::string(const std::string& strCase)> folder;
};
const UnusableFolder UNUSABLE_FOLDERS[] = {
    {"empty", [](const std::string&) { return std::string(); }},
    {"relative", [](const std::string&) { return std::string("Backup\\"); }},
    {"relative to the drive", [](const std::string& strCase) { return strCase.substr(0, 2) + "Backup\\"; }},
    {"from the drive's root", [](const std::string& strCase) { return strCase.substr(2) + "Backup\\"; }},
};

// What the user is told of the folder: it is named, or missing.
std::string ReasonOfUnusableFolder(const std::string& strFolder)
{
    if (strFolder.empty())
        return "no destination folder is set, yet the record of the backup set names copies stored there";
    return "the destination folder '" + strFolder + "' is not a full path";
}

// The names a record may carry that Windows opens as devices.
const char* const DEVICE_NAMES[] = {"NUL", "CON.txt", "COM1", "sub\\LPT1.txt", "CONIN$"};

const Forgery DROP_SOURCE_ONLY = {"a source dropped", 0, nullptr, {DROP_SOURCE}};

// Request 9, which adds the items to the record, as any program on the channel may send it; the
// engine's answer.
ErrorID AddItems(CClient& client, const SourceList& items)
{
    CBufferStream request;
    const int32_t nNumber = KernelCommand::GetFileInfo;
    ErrorID nResult = WriteBytes(&request, &nNumber, sizeof(nNumber));
    if (nResult == ERR_OK)
        nResult = WriteSourceList(&request, SERIAL_VERSION, items);
    CBufferStream reply;
    if (nResult == ERR_OK)
        nResult = ExchangeKernelRequest(client.Channel(), request, reply);
    FileInfoReply records;
    if (nResult == ERR_OK)
        nResult = ReadRequestReply(reply, records);
    return nResult;
}

SourceList FolderItem(const std::string& strCase, const std::string& strRelativePath)
{
    SourceInfo item;
    item.nType = SourceInfo::Folder;
    item.strName = "added";
    item.strPath = strCase + "data\\added\\";
    item.strLocalPath = LowerPath(item.strPath);
    item.strRelativePath = strRelativePath;
    return SourceList{item};
}
}   // namespace

// An exported configuration whose folder destination is no full path, and the same folder sent
// as a new configuration: both are refused with the folder named, and a source dropped afterwards
// deletes nothing that the working folder's view of the old copies would name.
TEST_F(VkeConfinement, ImportAndNewConfigurationRefuseAFolderThatIsNoFullPath)
{
    for (const UnusableFolder& form : UNUSABLE_FOLDERS)
    {
        SCOPED_TRACE(form.pszName);
        const std::string strCase = MakeCase(&form - UNUSABLE_FOLDERS);
        m_scratch.File("case" + std::to_string(&form - UNUSABLE_FOLDERS) + "\\Backup\\data2\\four.txt", CANARY);
        CEngine engine;
        ASSERT_TRUE(engine.Start(ChannelTest::BinFolder(), strCase));
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        BackUpValidSet(client, strCase, 0);
        CStaticProperties before;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, before));

        const std::string strFile = strCase + "unusable.vkc";
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strFile));
        CConfigExport config;
        ASSERT_EQ(ERR_OK, LoadConfigExportFile(strFile, config));
        const std::string strFolder = form.folder(strCase);
        config.item.props.host.strFolder = strFolder;
        ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));
        const FileTree outside = ReadOutsideDestinations(strCase);

        EXPECT_EQ(ERR_DESTINATION_NOT_SET, client.Request(KernelCommand::Import, strFile));
        const COperationStatus status = client.Status();
        EXPECT_EQ(7, status.nState);
        EXPECT_EQ(0u, status.strStatus.find("The configuration '" + strFile +
                                            "' was not loaded: " + ReasonOfUnusableFolder(strFolder)))
            << status.strStatus;
        EXPECT_NE(std::string::npos, ReadWholeFile(GetLogFilePath()).find(status.strStatus));
        CStaticProperties after;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, after));
        EXPECT_TRUE(before.host == after.host && before.source == after.source);
        // An empty folder is a set whose destination is not chosen yet; the others are refused.
        if (!strFolder.empty())
        {
            EXPECT_EQ(ERR_DESTINATION_NOT_SET, StartWhenIdle(client, KernelCommand::SetProperties, config.item.props));
            ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, after));
            EXPECT_TRUE(before.host == after.host);
            EXPECT_NE(std::string::npos, ReadWholeFile(GetLogFilePath())
                                             .find("The new configuration of the backup set was not taken: " +
                                                   ReasonOfUnusableFolder(strFolder)));
        }

        ChangeBackUpAndStop(engine, client, DROP_SOURCE_ONLY, strCase, outside);
    }
}

// The engine's own settings file with such a folder: kept aside at start, the reason told.
TEST_F(VkeConfinement, SettingsFileWithAFolderThatIsNoFullPathIsKeptAsideAtStart)
{
    for (const UnusableFolder& form : UNUSABLE_FOLDERS)
    {
        SCOPED_TRACE(form.pszName);
        const std::string strCase = MakeCase(&form - UNUSABLE_FOLDERS);
        m_scratch.File("case" + std::to_string(&form - UNUSABLE_FOLDERS) + "\\Backup\\data2\\four.txt", CANARY);
        BackUpValidSetAndStop(strCase, 0, strCase);
        CBackupItem item;
        ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), item));
        const std::string strFolder = form.folder(strCase);
        item.props.host.strFolder = strFolder;
        ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));
        const FileTree outside = ReadOutsideDestinations(strCase);

        CEngine engine;
        ASSERT_TRUE(engine.Start(ChannelTest::BinFolder(), strCase));
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        const COperationStatus status = client.Status();
        EXPECT_EQ(7, status.nState);
        EXPECT_EQ(0u, status.strStatus.find("The settings file '" + GetDataFilePath() +
                                            "' was not used: " + ReasonOfUnusableFolder(strFolder)))
            << status.strStatus;
        EXPECT_EQ(1u, SettingsFilesKeptAside().size());

        ChangeBackUpAndStop(engine, client, DROP_SOURCE_ONLY, strCase, outside);
        ForgetSettingsFilesKeptAside();
        ForgetEngineData();
    }
}

// A record whose stored name opens a device: the import is refused with the name, and a restore
// of the set still brings back the user's bytes (from NUL it would bring back an empty file and
// call it restored).
TEST_F(VkeConfinement, ImportRefusesStoredNamesThatAreDevices)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    for (const char* const& pszDevice : DEVICE_NAMES)
    {
        SCOPED_TRACE(pszDevice);
        const size_t nCase = &pszDevice - DEVICE_NAMES;
        const std::string strCase = MakeCase(nCase);
        BackUpValidSet(client, strCase, 0);
        const std::string strFile = strCase + "device.vkc";
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::Export, strFile));
        CConfigExport config;
        ASSERT_EQ(ERR_OK, LoadConfigExportFile(strFile, config));
        CFileInfo* pRecord = FindRecord(config.item, "one.txt");
        ASSERT_NE(nullptr, pRecord);
        pRecord->strRemotePath = pszDevice;
        ASSERT_EQ(ERR_OK, SaveConfigExportFile(strFile, config));

        EXPECT_EQ(ERR_OUTSIDE_DESTINATION, client.Request(KernelCommand::Import, strFile));
        const COperationStatus status = client.Status();
        EXPECT_EQ(7, status.nState);
        EXPECT_NE(std::string::npos,
                  status.strStatus.find("The configuration '" + strFile + "' was not loaded: the name '" + pszDevice +
                                        "' names a device of Windows"))
            << status.strStatus;

        FileInfoReply roots;
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetFolderList, std::string(), roots));
        CRestoreTarget target;
        for (const CFileInfo& root : roots)
            target.AddItem(root);
        m_scratch.Folder("case" + std::to_string(nCase) + "\\restore");
        target.SetDestination(strCase + "restore\\");
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::Restore, target));
        EXPECT_EQ(6, WaitForEndOf(client, "Restore")) << client.Status().strStatus;
        EXPECT_EQ("first file", ReadWholeFile(strCase + "restore\\data\\one.txt"));
    }
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// The engine's own settings file with such a name: kept aside at start, the name told.
TEST_F(VkeConfinement, SettingsFileWithStoredNamesThatAreDevicesIsKeptAsideAtStart)
{
    const std::string strCase = MakeCase(0);
    BackUpValidSetAndStop(strCase, 0);
    const std::string strValid = ReadWholeFile(GetDataFilePath());
    for (const char* pszDevice : DEVICE_NAMES)
    {
        SCOPED_TRACE(pszDevice);
        ASSERT_TRUE(WriteWholeFile(GetDataFilePath(), strValid));
        CBackupItem item;
        ASSERT_EQ(ERR_OK, LoadSettingsFile(GetDataFilePath(), item));
        CFileInfo* pRecord = FindRecord(item, "one.txt");
        ASSERT_NE(nullptr, pRecord);
        pRecord->strRemotePath = pszDevice;
        ASSERT_EQ(ERR_OK, SaveSettingsFile(GetDataFilePath(), item));

        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        const COperationStatus status = client.Status();
        EXPECT_EQ(7, status.nState);
        EXPECT_NE(std::string::npos,
                  status.strStatus.find("The settings file '" + GetDataFilePath() + "' was not used: the name '" +
                                        pszDevice + "' names a device of Windows"))
            << status.strStatus;
        EXPECT_EQ(1u, SettingsFilesKeptAside().size());
        ASSERT_TRUE(RunVkStop());
        EXPECT_EQ(0u, engine.WaitForEnd());
        ForgetSettingsFilesKeptAside();
    }
}

// Items added to the record by request 9 bring their place at the destination as the stored name
// of a folder record: one that leads out or names a device is refused with a clear error, nothing
// of it is kept, and the next start takes the set as it was.
TEST_F(VkeConfinement, AddedItemsWithNamesOutsideTheDestinationAreRefused)
{
    const std::string strCase = MakeCase(0);
    CStaticProperties before;
    {
        CEngine engine;
        ASSERT_TRUE(engine.Start());
        CClient client;
        ASSERT_EQ(ERR_OK, client.Connect());
        BackUpValidSet(client, strCase, 0);
        ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, before));
        const FileTree outside = ReadOutsideDestinations(strCase);
        // Request 9 needs no idle engine, but the refusal's log line can only be written once the
        // backup's worker has closed the log: a request that waits for that (and changes only the
        // configuration downloaded for a restore) goes first.
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::SetRemoteProperties, CStaticProperties()));

        for (const char* pszName : {"..\\escape\\", "data\\..\\..\\other\\", "data\\nul\\", "data/COM3.txt/"})
        {
            SCOPED_TRACE(pszName);
            EXPECT_EQ(ERR_OUTSIDE_DESTINATION, AddItems(client, FolderItem(strCase, pszName)));
            EXPECT_NE(std::string::npos,
                      ReadWholeFile(GetLogFilePath())
                          .find("The item '" + strCase + "data\\added\\' was not added to the backup set: the name '" +
                                pszName + "'"));
        }
        EXPECT_EQ(ERR_OK, AddItems(client, FolderItem(strCase, "data\\added\\")));
        // The backup saves the record as it is now.
        ASSERT_EQ(ERR_OK, StartWhenIdle(client, KernelCommand::StartBackup, CBackupFilter()));
        EXPECT_EQ(6, WaitForEndOf(client, "Backup")) << client.Status().strStatus;
        ExpectNothingOutsideChanged(strCase, outside);
        ASSERT_TRUE(RunVkStop());
        ASSERT_EQ(0u, engine.WaitForEnd());
    }
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    EXPECT_EQ(std::string::npos, client.Status().strStatus.find("was not used")) << client.Status().strStatus;
    EXPECT_TRUE(SettingsFilesKeptAside().empty());
    CStaticProperties after;
    ASSERT_EQ(ERR_OK, client.Request(KernelCommand::GetProperties, true, after));
    EXPECT_TRUE(before.host == after.host && before.source == after.source);
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}

// The copy at a destination whose records name devices, downloaded for a restore from it: those
// files are left out and named, none comes back empty as if restored, and the restore ends with
// errors.
TEST_F(VkeConfinement, RestoreFromACopyWithStoredNamesThatAreDevicesLeavesThemOut)
{
    CEngine engine;
    ASSERT_TRUE(engine.Start());
    CClient client;
    ASSERT_EQ(ERR_OK, client.Connect());
    const std::string strCase = MakeCase(0);
    const int nState = RestoreFromForgedCopy(client, strCase, [](CBackupItem& copy) {
        CFileInfo* pOne = FindRecord(copy, "one.txt");
        CFileInfo* pTwo = FindRecord(copy, "two.txt");
        ASSERT_TRUE(pOne && pTwo);
        pOne->strRemotePath = "NUL";
        pTwo->strRemotePath = "data\\CON.txt";
    });
    EXPECT_EQ(7, nState) << client.Status().strStatus;

    const std::string strLog = ReadWholeFile(GetLogFilePath());
    for (const char* pszName : {"dest\\NUL'", "dest\\data\\CON.txt'"})
        EXPECT_NE(std::string::npos, strLog.find(pszName)) << pszName << " is not named in the log:\n" << strLog;
    EXPECT_EQ(std::string::npos, strLog.find("Restore finished successfully.")) << strLog;
    const FileTree restored = ReadTree(strCase + "restore\\");
    EXPECT_EQ(0u, restored.count("data\\one.txt")) << "a copy from a device was restored";
    EXPECT_EQ(0u, restored.count("data\\two.txt")) << "a copy from a device was restored";
    EXPECT_EQ("third file", restored.count("data\\three.txt") ? restored.at("data\\three.txt") : "");
    ASSERT_TRUE(RunVkStop());
    EXPECT_EQ(0u, engine.WaitForEnd());
}
