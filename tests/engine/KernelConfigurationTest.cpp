// The kernel's configuration: the settings file as the engine finds it at start (good, newer,
// older, damaged), exported configuration files, and the stored password and schedule that go
// with a configuration.

#include "engine/BackupKernel.h"

#include "KernelTestEnvironment.h"
#include "foundation/ConfigContainer.h"
#include "foundation/FileStream.h"
#include "foundation/FindHandle.h"
#include "model/StoredPassword.h"
#include "model/TimeUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// SYSTEMTIME is eight WORDs with no padding between them, so comparing the raw bytes of the last
// run compares exactly its fields.
bool SameItem(const CBackupItem& a, const CBackupItem& b)
{
    return a.props == b.props && a.fileInfo == b.fileInfo &&
           std::memcmp(&a.stLastRun, &b.stLastRun, sizeof(SYSTEMTIME)) == 0;
}

// A set with a destination, options, a schedule an hour ahead, one root and its record.
CBackupItem MakeItem(const CTestTempFolder& folder)
{
    CBackupItem item;
    item.props.host.nProtocol = HostInfo::PROTOCOL_FTP;
    item.props.host.strHost = "127.0.0.1";
    item.props.host.nPort = 2121;
    item.props.host.strUser = "backup";
    item.props.host.strFolder = "/sets/home/";
    item.props.config.nOptions = BACKUP_ZIP_FILES | BACKUP_ENCRYPT;
    item.props.config.timeStamp.nKeep = 3;
    folder.File("src\\report.txt", "quarterly figures");
    item.props.source.AddRoot(folder.Path("src\\report.txt"), false);
    item.props.schedule.bEnabled = true;
    // A single run an hour ahead gives the scheduler something to arm without a backup starting in
    // the middle of a test.
    item.props.schedule.schedule.nType = ScheduleInfo::Once;
    ::GetSystemTime(&item.props.schedule.schedule.stStart);
    AddTimeUnits(item.props.schedule.schedule.stStart, TimeUnitSeconds, 3600);
    SourceList roots;
    item.props.source.GetRoots(roots);
    // The record is made inside the item's own tree and edited through the returned pointer, so
    // the remote path and state set below become part of what SameItem compares.
    CFileInfo* pRecord = item.fileInfo.UpdateLocalFileInfo(roots.front(), nullptr);
    pRecord->strRemotePath = "report.txt.zip.enc";
    pRecord->nState = FILE_STATE_BACKED_UP;
    // SYSTEMTIME puts the weekday third and the day of the month fourth. The year is what the
    // tests look for later in the kernel's finish time.
    item.stLastRun = {2026, 12, 2, 14, 9, 30, 0, 0};
    return item;
}

// A container file of any version, written the way the engine writes its settings.
void WriteVersionedFile(const std::string& strPath, int32_t nVersion, const CBackupItem& item)
{
    // The ASSERTs here leave only this helper, not the test that called it; the test is still
    // marked as failed but goes on.
    CFileStream file;
    ASSERT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    ASSERT_EQ(ERR_OK, WriteConfigPayload(&file, [&](ISerialStream64Out* pOut) {
                  // Only the number in front varies: the item behind it is written in the
                  // SERIAL_VERSION layout whatever nVersion says. A reader that ignored the number
                  // would therefore find a well-formed item, so a refusal has to come from the
                  // version check.
                  ErrorID nResult = WriteInt(pOut, nVersion);
                  if (nResult == ERR_OK)
                      nResult = WriteBackupItem(pOut, SERIAL_VERSION, item);
                  return nResult;
              }));
}

// googletest builds a new fixture for each TEST_F, so every test starts with an empty folder and
// its own registry key. The cases looped over inside one test share them and have to clean up
// after themselves.
class KernelConfiguration : public ::testing::Test
{
protected:
    KernelConfiguration() : m_env("kconf") {}

    const std::string& DataFile() const { return m_env.Get().strDataFile; }
    // The settings files kept aside beside the settings file.
    std::vector<std::string> KeptAside() const
    {
        std::vector<std::string> kept;
        WIN32_FIND_DATAA data;
        CFindHandle find;
        // The pattern needs the " (unreadable" part, so backup.vkd itself never matches. With no
        // match the loop body is not entered and the list is empty. The search yields bare names,
        // hence the path is put together again.
        for (bool bFound = find.FindFirst(m_env.Folder().Path("backup (unreadable *).vkd").c_str(), data); bFound;
             bFound = find.FindNext(data))
            kept.push_back(m_env.Folder().Path(data.cFileName));
        return kept;
    }

    CKernelTestEnvironment m_env;
};
} // namespace

TEST_F(KernelConfiguration, SettingsFileAtStart)
{
    const CBackupItem item = MakeItem(m_env.Folder());
    // What the kernel must hold whenever nothing was loaded: an item nobody has touched.
    const CBackupItem defaults;
    enum Content
    {
        Missing,
        Current,
        BeforeIdentity,
        Newer,
        VersionZero,
        Damaged,
    };
    // The labels take SERIAL_VERSION to be 3. If it is raised, the 4 written for the newer file
    // has to rise with it, or that case stops testing a newer version.
    struct
    {
        const char* pszName;
        Content nContent;
        bool bLoaded;
    } cases[] = {
        {"no file (first start)", Missing, false},
        {"version 3", Current, true},
        {"version 3 written before sets had an identity", BeforeIdentity, true},
        {"version 4 (a newer engine's)", Newer, false},
        {"version 0", VersionZero, false},
        {"damaged bytes", Damaged, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ::DeleteFileA(DataFile().c_str());
        switch (c.nContent)
        {
        case Missing: break;
        case Current: ASSERT_EQ(ERR_OK, SaveSettingsFile(DataFile(), item)); break;
        case BeforeIdentity: WriteVersionedFile(DataFile(), SERIAL_VERSION, item); break;
        case Newer: WriteVersionedFile(DataFile(), 4, item); break;
        case VersionZero: WriteVersionedFile(DataFile(), 0, item); break;
        case Damaged:
        {
            ASSERT_EQ(ERR_OK, SaveSettingsFile(DataFile(), item));
            std::string strBytes = CTestTempFolder::ReadFile(DataFile());
            // Sixteen bytes from one third of the way in are changed, for example 100 to 115 of a
            // 300-byte file. XOR with a nonzero value alters each of them, and the length stays
            // the same.
            for (size_t i = strBytes.size() / 3; i < strBytes.size() / 3 + 16 && i < strBytes.size(); ++i)
                strBytes[i] = (char)(strBytes[i] ^ 0x5A);
            CTestTempFolder::WriteFile(DataFile(), strBytes);
            break;
        }
        }
        // Taken before the kernel exists, so that any change the load makes to the file shows up
        // in the comparisons below.
        const std::string strBefore = CTestTempFolder::ReadFile(DataFile());

        CBackupKernel kernel(m_env.Get());
        // An unreadable file is not an error of the call: LoadSettings answers ERR_OK in every
        // case, and the failure shows only in the item, the progress state and the log.
        EXPECT_EQ(ERR_OK, kernel.LoadSettings());
        CBackupItem loaded;
        kernel.CopyItem(loaded);
        EXPECT_TRUE(SameItem(c.bLoaded ? item : defaults, loaded));
        // The schedule is armed only from a file that was read; the last run is shown at once.
        for (int i = 0; i < 100 && c.bLoaded && kernel.GetScheduler().GetArmedCount() == 0; ++i)
            ::Sleep(20);
        // The loop above waits up to 100 times 20 ms, two seconds, for the job to be armed. Cases
        // that load nothing skip the wait and must have none armed right away.
        EXPECT_EQ(c.bLoaded ? 1u : 0u, kernel.GetScheduler().GetArmedCount());
        const SYSTEMTIME stFinish = kernel.GetProgress().GetFinishTime();
        EXPECT_EQ(c.bLoaded ? 2026 : 0, stFinish.wYear);
        // A file that was read stays as it is; one that could not be read is kept aside, whole,
        // before anything can replace it, and the log and the status say where.
        const std::vector<std::string> kept = KeptAside();
        const std::string strLog = CTestTempFolder::ReadFile(m_env.Get().strLogFile);
        const std::string strStatus = kernel.GetProgress().GetStatusText();
        // A first start without a file counts as normal, so it is held to the same silence as a
        // good load: nothing kept aside and no complaint in the log.
        if (c.bLoaded || c.nContent == Missing)
        {
            EXPECT_EQ(strBefore, CTestTempFolder::ReadFile(DataFile()));
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(std::string::npos, strLog.find("could not be read")) << strLog;
            continue;
        }
        // The file must have been moved, not copied: its old place is empty until new settings are
        // saved.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(DataFile().c_str()));
        // Fatal, because kept[0] is read next. Exactly one is right only because each failing case
        // deletes its kept file and the log at the end of its pass.
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ(strBefore, CTestTempFolder::ReadFile(kept[0]));
        const std::string strSaid = "The settings file '" + DataFile() + "' could not be read; it was kept as '" +
                                    kept[0] + "'. The engine started with a new backup set.";
        EXPECT_EQ(OPERATION_ERROR, kernel.GetProgress().GetState());
        EXPECT_EQ(strSaid, strStatus);
        EXPECT_NE(std::string::npos, strLog.find(strSaid)) << strLog;
        ::DeleteFileA(kept[0].c_str());
        ::DeleteFileA(m_env.Get().strLogFile.c_str());
    }
}

TEST_F(KernelConfiguration, ExportAndImportRoundTrip)
{
    const CBackupItem item = MakeItem(m_env.Folder());
    ASSERT_EQ(ERR_OK, SaveSettingsFile(DataFile(), item));
    CRegistryValue password(m_env.Get().passwordValue);
    // The password is put in the registry and not in the item, so the export has to fetch it from
    // there.
    const std::string strStored = EncodeStoredPassword("s3cret words");
    ASSERT_TRUE(password.SetString(strStored));

    const std::string strExport = m_env.Folder().Path("set.vkc");
    {
        // The block ends the exporting kernel before the importing one is created.
        CBackupKernel kernel(m_env.Get());
        kernel.LoadSettings();
        bool bResult = false;
        ASSERT_EQ(ERR_OK, kernel.Export(strExport, bResult));
        EXPECT_TRUE(bResult);
    }

    // Another engine with another set and password takes the exported one over whole.
    CKernelTestEnvironment other("kconf2");
    CRegistryValue otherPassword(other.Get().passwordValue);
    otherPassword.SetString(EncodeStoredPassword("old"));
    // LoadSettings is not called on this kernel, so the set found in it below can only have come
    // from the import.
    CBackupKernel kernel(other.Get());
    bool bResult = false;
    ASSERT_EQ(ERR_OK, kernel.Import(strExport, bResult));
    EXPECT_TRUE(bResult);
    CBackupItem imported;
    kernel.CopyItem(imported);
    EXPECT_TRUE(SameItem(item, imported));
    // MakeItem sets no password, yet SameItem is expected to hold above, so the password needs a
    // check of its own, both in the item and in the registry, where it must replace "old".
    EXPECT_EQ("s3cret words", imported.props.config.strPassword);
    EXPECT_EQ("s3cret words", DecodeStoredPassword(otherPassword.GetString()));
    EXPECT_EQ(2026, kernel.GetProgress().GetFinishTime().wYear);
    // The imported set is the engine's settings from now on.
    CBackupItem saved;
    // Nothing in this test writes the other environment's settings file directly, so finding the
    // set there shows that Import saved it.
    ASSERT_EQ(ERR_OK, LoadSettingsFile(other.Get().strDataFile, saved));
    EXPECT_TRUE(SameItem(item, saved));
}

TEST_F(KernelConfiguration, ImportFailuresLeaveTheSetAlone)
{
    const CBackupItem item = MakeItem(m_env.Folder());
    const std::string strNewer = m_env.Folder().Path("newer.vkc");
    {
        CFileStream file;
        ASSERT_EQ(ERR_OK, file.Create(strNewer.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        // The file holds the version number and no item at all, so the expected
        // ERR_NOT_SUPPORTED_DATA must be decided from the number alone.
        ASSERT_EQ(ERR_OK, WriteConfigPayload(&file, [&](ISerialStream64Out* pOut) { return WriteInt(pOut, 4); }));
    }
    const std::string strTruncated = m_env.Folder().Path("truncated.vkc");
    CConfigExport config;
    config.item = item;
    ASSERT_EQ(ERR_OK, SaveConfigExportFile(strTruncated, config));
    const std::string strBytes = CTestTempFolder::ReadFile(strTruncated);
    // Half of a valid export: the beginning is genuine and the data breaks off later, so the
    // import fails only after it has begun to read.
    CTestTempFolder::WriteFile(strTruncated, strBytes.substr(0, strBytes.size() / 2));

    struct
    {
        std::string strPath;
        ErrorID nExpected;
    } cases[] = {
        {m_env.Folder().Path("missing.vkc"), ERR_FILE_NOT_FOUND},
        {strNewer, ERR_NOT_SUPPORTED_DATA},
        {strTruncated, ERR_INVALID_DATA},
    };
    // The kernel starts with a set that differs from the default one, so an import that cleared it
    // would be noticed.
    ASSERT_EQ(ERR_OK, SaveSettingsFile(DataFile(), item));
    CBackupKernel kernel(m_env.Get());
    kernel.LoadSettings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strPath);
        bool bResult = false;
        const ErrorID nResult = kernel.Import(c.strPath, bResult);
        // In the table ERR_INVALID_DATA stands for any error: the test does not fix which code a
        // cut-off file gives, only that it is refused. The other two codes must match exactly.
        if (c.nExpected == ERR_INVALID_DATA)
            EXPECT_NE(ERR_OK, nResult);
        else
            EXPECT_EQ(c.nExpected, nResult);
        // Checked after each failure on the same kernel, so damage done by one import is reported
        // under that file's path.
        CBackupItem present;
        kernel.CopyItem(present);
        EXPECT_TRUE(SameItem(item, present));
    }
}
