/*
 * Checks the byte layout of the backup source and static properties records at versions 1 to 3,
 * and what reading those bytes gives back. SampleSource and SampleProperties build filled records;
 * SampleSourceBytes spells out by hand the bytes expected for the first, and the properties test
 * splices the same bytes into its own expected layout. The lambdas pass the write and read
 * functions to shared helpers, which take the callable first and then the version. A changed
 * sample value must therefore be matched in the expected bytes and in the literals the tests
 * compare with.
 */
#include "model/BackupSourceRecord.h"
#include "model/StaticProperties.h"

#include "../foundation/RecordBytes.h"

#include <gtest/gtest.h>

namespace {

auto g_write = [](ISerialStream64Out* p, int v, const CStaticProperties& r) { return WriteStaticProperties(p, v, r); };
auto g_read = [](ISerialStream64In* p, int v, CStaticProperties& r) { return ReadStaticProperties(p, v, r); };
auto g_writeSource = [](ISerialStream64Out* p, int v, const CBackupSource& r) { return WriteBackupSource(p, v, r); };
auto g_readSource = [](ISerialStream64In* p, int v, CBackupSource& r) { return ReadBackupSource(p, v, r); };

// The relative path is set to the name, so SampleSourceBytes lists each root's name twice, as the
// second and the last of its five fields. pOwner is not set here; the first test checks it only
// after a read.
SourceInfo Root(int nType, const std::string& strName, const std::string& strLocal, const std::string& strPath)
{
    SourceInfo info;
    info.nType = nType;
    info.strName = strName;
    info.strLocalPath = strLocal;
    info.strPath = strPath;
    info.strRelativePath = strName;
    return info;
}

CBackupSource SampleSource()
{
    CBackupSource source;
    source.m_lstRoots.push_back(Root(0, "Data", "c:\\data\\", "C:\\Data\\"));
    source.m_lstRoots.push_back(Root(2, "ICQ.reg", "c:\\x\\regfiles\\icq.reg", "HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ"));
    // Entered against key order on purpose: the expected bytes put "c:\data\" before the longer
    // "c:\data\tmp\".
    source.m_mapMarks["c:\\data\\tmp\\"] = false;
    source.m_mapMarks["c:\\data\\"] = true;
    source.m_filter.bIncludeAll = false;
    source.m_filter.lstMasks = {"*.doc", "*.xls"};
    return source;
}

std::string SampleSourceBytes()
{
    return CByteBuilder()
        .Int(2)
        .Int(0).Str("Data").Str("c:\\data\\").Str("C:\\Data\\").Str("Data")
        .Int(2).Str("ICQ.reg").Str("c:\\x\\regfiles\\icq.reg").Str("HKEY_CURRENT_USER\\Software\\Mirabilis\\ICQ").Str("ICQ.reg")
        .Int(2).Str("c:\\data\\").Bool(true).Str("c:\\data\\tmp\\").Bool(false)
        .Bool(false).Int(2).Str("*.doc").Str("*.xls");
}

// The values differ from the defaults that the read-back test names, such as 3 against 7 for nKeep
// and public key against password, so a field that a version leaves out can be told from one that
// was read. The password is set so that the tests can show it is absent from the bytes.
CStaticProperties SampleProperties()
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_FTP;
    props.host.strHost = "ftp.example.org";
    props.host.nAuthMethod = HostInfo::AUTH_PUBLIC_KEY;
    props.config.nOptions = 0x21;
    props.config.strPassword = "not stored";
    props.config.timeStamp.nKeep = 3;
    props.source = SampleSource();
    props.schedule.bEnabled = true;
    props.schedule.schedule.nType = ScheduleInfo::Weekly;
    props.schedule.schedule.nParam = 0x2A;
    props.schedule.schedule.stStart = SYSTEMTIME{2007, 1, 5, 5, 22, 30, 0, 0};
    props.actions.strPreCommand = "pre.cmd";
    props.actions.notification.strReserved = "kept";
    return props;
}

// Runs one writer on a fresh stream and returns what it wrote. A failed write is reported but does
// not stop the test, so the returned bytes may then be incomplete.
std::string Bytes(const std::function<ErrorID(ISerialStream64Out*)>& write)
{
    CBufferStream stream;
    EXPECT_EQ(ERR_OK, write(&stream));
    return StreamBytes(stream);
}

} // namespace

TEST(SourceRecords, TreeHasItsExactBytesAtEveryVersionAndReadsBackOwned)
{
    // The source record has the same bytes at all three versions, so one expected string serves
    // the whole loop.
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_writeSource, nVersion, SampleSource());
        EXPECT_EQ(SampleSourceBytes(), strBytes);
        CBackupSource read;
        // A mark already in the target must be gone after the read: reading replaces the map and
        // does not merge into it.
        read.m_mapMarks["stale"] = true;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_readSource, nVersion, strBytes, read));
        EXPECT_TRUE(SampleSource() == read);
        EXPECT_EQ(0u, read.m_mapMarks.count("stale"));
        // Each root read must point to the very object it was read into, not to a temporary used
        // on the way.
        for (const SourceInfo& root : read.m_lstRoots)
            EXPECT_EQ(&read, root.pOwner);
        ExpectDamagedInputRefused<CBackupSource>(g_readSource, nVersion, strBytes);
    }
    ExpectWriteFailuresReported(g_writeSource, 3, SampleSource());
    // A default source is no roots, no marks, include-all set and no masks.
    EXPECT_EQ(CByteBuilder().Int(0).Int(0).Bool(true).Int(0).Get(), WrittenBytes(g_writeSource, 3, CBackupSource()));

    CBackupFilter filter;
    // ReadBackupFilter takes bytes in the layout WriteBackupSource produces, and its roots must
    // then point to the filter as their owner.
    EXPECT_EQ(ERR_OK, ReadBytesInto([](ISerialStream64In* p, int v, CBackupFilter& r) { return ReadBackupFilter(p, v, r); },
                                    3, SampleSourceBytes(), filter));
    EXPECT_EQ(2u, filter.m_lstRoots.size());
    EXPECT_EQ(&filter, filter.m_lstRoots.front().pOwner);
}

TEST(SourceRecords, MarkOrderDoesNotMatterButTheirValuesDo)
{
    CBackupSource a, b;
    // Both sources hold the same two marks, inserted in opposite order; equality and written bytes
    // must not depend on that order.
    a.m_mapMarks["c:\\b\\"] = true;
    a.m_mapMarks["c:\\a\\"] = false;
    b.m_mapMarks["c:\\a\\"] = false;
    b.m_mapMarks["c:\\b\\"] = true;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(WrittenBytes(g_writeSource, 3, a), WrittenBytes(g_writeSource, 3, b));
    b.m_mapMarks["c:\\a\\"] = true;
    EXPECT_TRUE(a != b);
}

TEST(SourceRecords, ListsAndHugeCountsEndAtTheData)
{
    SourceList lst;
    lst.push_back(Root(1, "a.txt", "c:\\a.txt", "C:\\a.txt"));
    const std::string strList = Bytes([&](ISerialStream64Out* p) { return WriteSourceList(p, 3, lst); });
    auto readList = [](ISerialStream64In* p, int v, SourceList& r) { return ReadSourceList(p, v, r); };
    SourceList read;
    EXPECT_EQ(ERR_OK, ReadBytesInto(readList, 3, strList, read));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("C:\\a.txt", read.front().strPath);
    ExpectDamagedInputRefused<SourceList>(readList, 3, strList);

    // Counts far beyond the data stop where the data stops; nothing is allocated for them.
    CBackupSource source;
    // A root count of -1 with nothing behind it has to end as a short transfer, not pass as an
    // empty list.
    EXPECT_EQ(ERR_SHORT_TRANSFER, ReadBytesInto(g_readSource, 3, CByteBuilder().Int(-1), source));
    // No roots, then 0x7FFFFFFF marks with data for only the path of the first.
    EXPECT_EQ(ERR_SHORT_TRANSFER, ReadBytesInto(g_readSource, 3, CByteBuilder().Int(0).Int(0x7FFFFFFF).Str("x"), source));
    StringList masks;
    EXPECT_EQ(ERR_SHORT_TRANSFER,
              ReadBytesInto([](ISerialStream64In* p, int v, StringList& r) { return ReadStringList(p, v, r); }, 3,
                            CByteBuilder().Int(1000000).Str("*.a").Int(0x40000000), masks));
    // The mask read before the data ran out stays in the list, so a failed read can leave a partly
    // filled result.
    EXPECT_EQ(1u, masks.size());
}

TEST(StaticProperties, EveryVersionHasItsExactBytes)
{
    const CStaticProperties props = SampleProperties();
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        CByteBuilder expected;
        // Host and actions bytes come from their own writers, so what is pinned here is where
        // those parts stand among the others and which fields each version adds.
        expected.Bytes(Bytes([&](ISerialStream64Out* p) { return WriteHostInfo(p, nVersion, props.host); }));
        expected.Int(0x21);
        // Version 3 adds the time stamp's format and keep count. The sample sets only the count,
        // so the format text is the default one.
        if (nVersion >= 3)
            expected.Str("{Year}-{Month}-{Day}").Int(3);
        expected.Bytes(SampleSourceBytes());
        // Version 2 adds the schedule: enabled flag, type (2 for Weekly), parameter and start
        // time.
        if (nVersion >= 2)
            expected.Bool(true).Int(2).Int(0x2A).Time(props.schedule.schedule.stStart);
        expected.Bytes(Bytes([&](ISerialStream64Out* p) { return WriteActionsConfig(p, nVersion, props.actions); }));
        EXPECT_EQ(expected.Get(), WrittenBytes(g_write, nVersion, props));
    }
    ExpectWriteFailuresReported(g_write, 3, props);
}

TEST(StaticProperties, ReadBackKeepsLaterFieldsAtTheirDefaults)
{
    const CStaticProperties props = SampleProperties();
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const std::string strBytes = WrittenBytes(g_write, nVersion, props);
        CStaticProperties read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, nVersion, strBytes, read));
        EXPECT_EQ("", read.config.strPassword);
        EXPECT_TRUE(props.source == read.source);
        // Fields the version does not carry keep the defaults of a new record: below version 3 the
        // method is password and nKeep is 7, and at version 1 the schedule is off with parameter
        // 0.
        EXPECT_EQ(nVersion >= 3 ? HostInfo::AUTH_PUBLIC_KEY : HostInfo::AUTH_PASSWORD, read.host.nAuthMethod);
        EXPECT_EQ(nVersion >= 3 ? 3 : 7, read.config.timeStamp.nKeep);
        EXPECT_EQ(nVersion >= 2, read.schedule.bEnabled);
        EXPECT_EQ(nVersion >= 2 ? 0x2A : 0, read.schedule.schedule.nParam);
        // Only version 3 carries every compared field. Equality there also shows that the
        // comparison leaves out the password, which is "not stored" in one record and empty in the
        // other.
        EXPECT_EQ(nVersion >= 3, props == read);
        ExpectDamagedInputRefused<CStaticProperties>(g_read, nVersion, strBytes);
    }
    const CStaticProperties defaults;
    CStaticProperties read;
    // Gives the target a value that is not the default before reading a default record over it;
    // the result must still equal the defaults.
    read.actions.notification.strReserved = "changed";
    EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, 3, WrittenBytes(g_write, 3, defaults), read));
    EXPECT_TRUE(defaults == read);
}
