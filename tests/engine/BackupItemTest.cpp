/*
 * Checks that a backup item and a configuration export keep their exact byte layout in format
 * versions 1 to 3, and that the files built from them load back, or fail without changing the
 * caller's object. SampleItem supplies the record most tests start from. Byte-level tests pass the
 * adapter lambdas to shared helpers and compare streams in memory. File-level tests go through the
 * save and load functions, or use WritePayloadFile to put a hand-built payload into a valid
 * container. Such a payload is a version number followed by the record in that version's layout.
 */
#include "engine/BackupItem.h"

#include "foundation/ConfigContainer.h"
#include "foundation/FileStream.h"
#include "model/StoredPassword.h"

#include "../foundation/RecordBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The helpers WrittenBytes, ReadBytesInto and ExpectDamagedInputRefused take the record function
// as a value and supply stream, version and record themselves, so all four adapters keep this same
// parameter order.
auto g_write = [](ISerialStream64Out* p, int v, const CBackupItem& r) { return WriteBackupItem(p, v, r); };
auto g_read = [](ISerialStream64In* p, int v, CBackupItem& r) { return ReadBackupItem(p, v, r); };
auto g_writeExport = [](ISerialStream64Out* p, int v, const CConfigExport& r) { return WriteConfigExport(p, v, r); };
auto g_readExport = [](ISerialStream64In* p, int v, CConfigExport& r) { return ReadConfigExport(p, v, r); };

// Several values differ on purpose from a default-constructed item, such as the enabled schedule
// and the template {Year}. A field that was not stored, or not reset by a load, then shows up in a
// comparison. Tests that compare with a second call rely on every call returning equal contents.
CBackupItem SampleItem()
{
    CBackupItem item;
    item.props.host.strFolder = "D:\\Backup\\";
    item.props.config.nOptions = 0x24;
    item.props.config.timeStamp.strTemplate = "{Year}";
    item.props.schedule.bEnabled = true;
    item.props.schedule.schedule.nType = 1;
    SourceInfo root;
    root.strName = "Data";
    root.strLocalPath = "c:\\data\\";
    root.strPath = "C:\\Data\\";
    root.strRelativePath = "Data";
    item.props.source.m_lstRoots.push_back(root);
    item.props.source.m_mapMarks["c:\\data\\"] = true;
    CFileInfo info;
    info.strLocalPath = "C:\\Data\\a.txt";
    info.strRemotePath = "Data/a.txt";
    info.strDisplayName = "v3 only";
    info.nBackupCount = 2;
    info.nType = 1;
    FileInfoMap records;
    records["c:\\data\\a.txt"] = info;
    CBufferStream stream;
    // The map gets its contents and its time stamp 2007 by being written and read back. Version 3
    // is needed here, because versions 1 and 2 carry neither the time stamp nor the display name.
    EXPECT_EQ(ERR_OK, WriteFileInfoMap(&stream, 3, records, "2007"));
    // Writing leaves the position at the end, so without the rewind the read would find no data.
    stream.Seek(0, FILE_BEGIN);
    EXPECT_EQ(ERR_OK, ReadFileInfoMap(&stream, 3, item.fileInfo));
    // SYSTEMTIME places the day of the week before the day: this is Friday (5), 5 January 2007,
    // 10:00.
    item.stLastRun = SYSTEMTIME{2007, 1, 5, 5, 10, 0, 0, 0};
    return item;
}

// A failing writer is recorded as a test failure, but the bytes written so far are still returned
// and the test goes on.
std::string Bytes(const std::function<ErrorID(ISerialStream64Out*)>& write)
{
    CBufferStream stream;
    EXPECT_EQ(ERR_OK, write(&stream));
    return StreamBytes(stream);
}

// A settings file around a payload of any version, as another build might have written it.
void WritePayloadFile(const std::string& strPath, const std::string& strPayload)
{
    CFileStream file;
    // A failed ASSERT leaves only this helper, not the calling test. Share mode 0 bars any other
    // open while the stream holds the file, so the stream stays local and callers load the path
    // after the return.
    ASSERT_EQ(ERR_OK, file.Create(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_EQ(ERR_OK, WriteConfigPayload(&file, [&](ISerialStream64Out* p) {
                  return WriteBytes(p, strPayload.data(), (uint32_t)strPayload.size());
              }));
}

} // namespace

TEST(BackupItem, EveryVersionHasItsExactBytes)
{
    const CBackupItem item = SampleItem();
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_write, nVersion, item);
        // The expected bytes are put together from the parts: properties, file records, last run
        // time. The record holds no version number of its own, so a reader must be told the
        // version from outside.
        const std::string strExpected =
            CByteBuilder()
                .Bytes(Bytes([&](ISerialStream64Out* p) { return WriteStaticProperties(p, nVersion, item.props); }))
                .Bytes(Bytes([&](ISerialStream64Out* p) {
                    return WriteFileInfoMap(p, nVersion, item.fileInfo);
                }))
                .Time(item.stLastRun);
        EXPECT_EQ(strExpected, strBytes);

        CBackupItem read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, nVersion, strBytes, read));
        // Fields that exist only from version 3 on must come back empty from older bytes, not fail
        // the read.
        EXPECT_EQ(nVersion >= 3 ? "2007" : "", read.fileInfo.GetLastTimeStamp());
        ASSERT_NE(nullptr, read.fileInfo.Find("c:\\data\\a.txt"));
        EXPECT_EQ(nVersion >= 3 ? "v3 only" : "", read.fileInfo.Find("c:\\data\\a.txt")->strDisplayName);
        // SYSTEMTIME is eight 16-bit words without padding, so comparing the raw memory is exact.
        EXPECT_EQ(0, memcmp(&item.stLastRun, &read.stLastRun, sizeof(SYSTEMTIME)));
        ExpectDamagedInputRefused<CBackupItem>(g_read, nVersion, strBytes);

        CConfigExport config;
        config.item = item;
        config.strStoredPassword = "c3RvcmVk";
        const std::string strExport = WrittenBytes(g_writeExport, nVersion, config);
        // The set's identity ends the export; an export from before it ends where it would start.
        const std::string strBeforeIdentity = CByteBuilder().Bytes(strBytes).Str("c3RvcmVk").Get();
        EXPECT_EQ(CByteBuilder().Bytes(strBeforeIdentity).Str(config.item.strIdentity).Get(), strExport);
        if (nVersion == 3)
        {
            ExpectDamagedInputRefused<CConfigExport>(g_readExport, nVersion, strBeforeIdentity);
            // A cut exactly at strBeforeIdentity.size() is a complete export without an identity,
            // so the loop starts one byte later. From there up to one byte short of the full
            // length, the identity has begun but is incomplete, which must be an error and not
            // pass as an absent identity.
            for (size_t nLength = strBeforeIdentity.size() + 1; nLength < strExport.size(); ++nLength)
            {
                CConfigExport cut;
                EXPECT_EQ(ERR_SHORT_TRANSFER, ReadBytesInto(g_readExport, nVersion, strExport.substr(0, nLength), cut))
                    << "cut at " << nLength << " of " << strExport.size();
            }
        }
    }
    ExpectWriteFailuresReported(g_write, 3, item);
}

TEST(BackupItem, DefaultSettingsFileRoundTrips)
{
    CTestTempFolder folder("settings");
    const std::string strPath = folder / "backup.vkd";
    ASSERT_EQ(ERR_OK, SaveSettingsFile(strPath, CBackupItem()));
    const std::string strFile = CTestTempFolder::ReadFile(strPath);
    // The container's length is a multiple of 8; the truncation cases in the damaged-file test
    // depend on this.
    EXPECT_EQ(0u, strFile.size() % 8);

    // Loading into a filled item shows that the load replaces old values with the stored defaults;
    // an empty target would match even if nothing were assigned.
    CBackupItem read = SampleItem();
    int nVersion = 0;
    EXPECT_EQ(ERR_OK, LoadSettingsFile(strPath, read, &nVersion));
    EXPECT_EQ(3, nVersion);
    EXPECT_TRUE(CStaticProperties() == read.props);
    EXPECT_EQ(0u, read.fileInfo.GetCount());
    EXPECT_EQ(0, read.stLastRun.wYear);
}

TEST(BackupItem, SettingsAndExportFilesRoundTrip)
{
    CTestTempFolder folder("export");
    CBackupItem item = SampleItem();
    item.strIdentity = MakeSetIdentity();
    EXPECT_EQ(32u, item.strIdentity.size());
    EXPECT_NE(item.strIdentity, MakeSetIdentity());
    ASSERT_EQ(ERR_OK, SaveSettingsFile(folder / "backup.vkd", item));
    CBackupItem read;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(folder / "backup.vkd", read));
    EXPECT_TRUE(item.props == read.props);
    EXPECT_TRUE(item.fileInfo == read.fileInfo);
    EXPECT_EQ(item.strIdentity, read.strIdentity);
    // An engine from before the identity reads the item and passes over what follows it.
    CBackupItem readByOlder;
    EXPECT_EQ(ERR_OK, LoadConfigContainerFile(folder / "backup.vkd", [&](ISerialStream64In* p, int v) {
                  return ReadBackupItem(p, v, readByOlder);
              }));
    EXPECT_TRUE(item.fileInfo == readByOlder.fileInfo);
    // Each root points back to the source that owns it. After a load that must be the source
    // inside the caller's item, since a pointer to an object used during loading would dangle.
    EXPECT_EQ(&read.props.source, read.props.source.m_lstRoots.front().pOwner);

    // An export for another machine carries the portable password form, an empty one stays empty.
    for (const std::string& strPassword : {std::string("pw for elsewhere"), std::string()})
    {
        CConfigExport config;
        config.item = item;
        // The password is first protected, then converted to the portable form. The file must
        // return that stored text unchanged, and decoding it must give the original password.
        config.strStoredPassword = MakePortableStoredPassword(ProtectStoredPassword(strPassword));
        ASSERT_EQ(ERR_OK, SaveConfigExportFile(folder / "set.vkc", config));
        CConfigExport readExport;
        ASSERT_EQ(ERR_OK, LoadConfigExportFile(folder / "set.vkc", readExport));
        EXPECT_EQ(config.strStoredPassword, readExport.strStoredPassword);
        EXPECT_EQ(strPassword, DecodeStoredPassword(readExport.strStoredPassword));
        EXPECT_TRUE(item.props == readExport.item.props);
        // Loaded again, the set finds its own copies at its destination.
        EXPECT_EQ(item.strIdentity, readExport.item.strIdentity);
    }
}

TEST(BackupItem, DamagedFilesAreRefusedAndNothingIsApplied)
{
    CTestTempFolder folder("damaged");
    const std::string strGood = folder / "good.vkd";
    ASSERT_EQ(ERR_OK, SaveSettingsFile(strGood, SampleItem()));
    const std::string strFile = CTestTempFolder::ReadFile(strGood);
    const std::string strV3 = WrittenBytes(g_write, 3, SampleItem());

    struct Case
    {
        const char* pszName;
        std::function<void(const std::string&)> make;
        ErrorID nExpected;   // 0: any failure
    };
    // Cases using WritePayloadFile have an intact container, so the error comes from the version
    // or the record. The others damage the container itself. Cuts at 7, end - 1 and end - 13 leave
    // lengths that are not multiples of 8 (remainders 7, 7 and 3) and give ERR_INVALID_ARG.
    // Cutting 8 bytes keeps the multiple, so the loss has to be noticed in another way.
    const Case cases[] = {
        {"version 4", [&](const std::string& p) { WritePayloadFile(p, CByteBuilder().Int(4).Bytes(strV3)); }, ERR_NOT_SUPPORTED_DATA},
        {"version 0", [&](const std::string& p) { WritePayloadFile(p, CByteBuilder().Int(0)); }, ERR_NOT_SUPPORTED_DATA},
        {"version -3", [&](const std::string& p) { WritePayloadFile(p, CByteBuilder().Int(-3).Bytes(strV3)); }, ERR_NOT_SUPPORTED_DATA},
        {"record cut", [&](const std::string& p) { WritePayloadFile(p, CByteBuilder().Int(3).Bytes(strV3.substr(0, strV3.size() - 5))); }, ERR_SHORT_TRANSFER},
        {"huge map count", [&](const std::string& p) {
             // Valid default properties bring the reader as far as the record count. The count
             // then has all bits set with a single key behind it, so reading must stop at the end
             // of the data.
             const std::string strProps = Bytes([](ISerialStream64Out* o) { return WriteStaticProperties(o, 3, CStaticProperties()); });
             WritePayloadFile(p, CByteBuilder().Int(3).Bytes(strProps).Int(-1).Str("k"));
         }, ERR_SHORT_TRANSFER},
        {"huge text", [&](const std::string& p) { WritePayloadFile(p, CByteBuilder().Int(3).Int(1).Int(0x7FFFFFF0)); }, ERR_SHORT_TRANSFER},
        {"cut at 7", [&](const std::string& p) { CTestTempFolder::WriteFile(p, strFile.substr(0, 7)); }, ERR_INVALID_ARG},
        {"cut at end - 1", [&](const std::string& p) { CTestTempFolder::WriteFile(p, strFile.substr(0, strFile.size() - 1)); }, ERR_INVALID_ARG},
        {"cut at end - 13", [&](const std::string& p) { CTestTempFolder::WriteFile(p, strFile.substr(0, strFile.size() - 13)); }, ERR_INVALID_ARG},
        {"cut at end - 8", [&](const std::string& p) { CTestTempFolder::WriteFile(p, strFile.substr(0, strFile.size() - 8)); }, 0},
        {"garbage", [&](const std::string& p) { CTestTempFolder::WriteFile(p, std::string(4096, '\x5A')); }, 0},
        {"empty", [&](const std::string& p) { CTestTempFolder::WriteFile(p, ""); }, ERR_SHORT_TRANSFER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strPath = folder / "case.vkd";
        c.make(strPath);
        CBackupItem item = SampleItem();
        // The files built from the sample carry the stamp 2007, so this marker would be lost if a
        // failed load handed over its partly read records.
        item.fileInfo.SetLastTimeStamp("untouched");
        const ErrorID nResult = LoadSettingsFile(strPath, item);
        if (c.nExpected != 0)
            EXPECT_EQ(c.nExpected, nResult);
        else
            EXPECT_NE(ERR_OK, nResult);
        EXPECT_EQ("untouched", item.fileInfo.GetLastTimeStamp());
        EXPECT_TRUE(SampleItem().props == item.props);

        CConfigExport config;
        config.strStoredPassword = "untouched";
        EXPECT_NE(ERR_OK, LoadConfigExportFile(strPath, config));
        EXPECT_EQ("untouched", config.strStoredPassword);
    }
    CBackupItem untouched;
    EXPECT_EQ(ERR_FILE_NOT_FOUND, LoadSettingsFile(folder / "missing.vkd", untouched));
}

TEST(BackupItem, OlderVersionFileReadsItsFieldsOnly)
{
    CTestTempFolder folder("v1");
    const std::string strPath = folder / "v1.vkd";
    const CBackupItem item = SampleItem();
    // This payload ends right after the item, with no identity behind it, and must still load.
    WritePayloadFile(strPath, CByteBuilder().Int(1).Bytes(WrittenBytes(g_write, 1, item)));
    CBackupItem read;
    int nVersion = 0;
    ASSERT_EQ(ERR_OK, LoadSettingsFile(strPath, read, &nVersion));
    EXPECT_EQ(1, nVersion);
    // The sample had the schedule enabled, so false here is the default that read started with,
    // kept because version 1 does not store the field.
    EXPECT_FALSE(read.props.schedule.bEnabled);                              // version 2
    EXPECT_EQ("{Year}-{Month}-{Day}", read.props.config.timeStamp.strTemplate);   // version 3
    EXPECT_EQ("", read.fileInfo.GetLastTimeStamp());
    EXPECT_EQ(0x24, read.props.config.nOptions);
}

TEST(BackupItem, FailedSaveKeepsThePreviousFile)
{
    CTestTempFolder folder("keep");
    const std::string strPath = folder / "backup.vkd";
    ASSERT_EQ(ERR_OK, SaveSettingsFile(strPath, SampleItem()));
    const std::string strBefore = CTestTempFolder::ReadFile(strPath);

    // The file is held open without write sharing elsewhere: the new one cannot take its place.
    HANDLE hLock = ::CreateFileA(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without a valid handle nothing would block the save, and the next check would prove nothing.
    ASSERT_NE(INVALID_HANDLE_VALUE, hLock);
    EXPECT_NE(ERR_OK, SaveSettingsFile(strPath, CBackupItem()));
    ::CloseHandle(hLock);
    // This read has to follow CloseHandle, because the lock's share mode 0 refuses every other
    // open, including one for reading.
    EXPECT_EQ(strBefore, CTestTempFolder::ReadFile(strPath));
    CBackupItem read;
    EXPECT_EQ(ERR_OK, LoadSettingsFile(strPath, read));
    EXPECT_TRUE(SampleItem().props == read.props);
}
