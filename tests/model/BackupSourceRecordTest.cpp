/*
 * Checks the stored form of a backup source, of a root list on its own and of a schedule. Small
 * helpers build the expected bytes by hand, so the layout is compared with something other than
 * the writer's own output. SmallSource supplies the tree that the source tests write. They then
 * read it back at each version, cut it short, or replace it with a count that the data cannot
 * fill. The same version has to go to the writer and the reader, as it decides which parts are
 * present.
 */
#include "model/BackupSourceRecord.h"

#include "foundation/BufferStream.h"

#include <gtest/gtest.h>

namespace
{
// Copies by length, so zero bytes inside the record survive. An empty stream may have no buffer,
// and a std::string must not be built from a null pointer.
std::string Bytes(const CBufferStream& stream)
{
    return std::string(stream.GetData() ? stream.GetData() : "", stream.GetLength());
}

// The four bytes as they lie in memory, low byte first on Windows: Int(2) is 02 00 00 00.
std::string Int(int32_t n)
{
    return std::string((const char*)&n, 4);
}

// A length without terminator, then the characters: Text("Docs") takes 8 bytes, 4 for the length
// and 4 for the name.
std::string Text(const std::string& str)
{
    return Int((int32_t)str.size()) + str;
}

SourceInfo Item(int nType, const std::string& strName, const std::string& strLocal, const std::string& strPath,
                const std::string& strRelative)
{
    SourceInfo item;
    item.nType = nType;
    item.strName = strName;
    item.strLocalPath = strLocal;
    item.strPath = strPath;
    item.strRelativePath = strRelative;
    return item;
}

CBackupSource SmallSource()
{
    CBackupSource source;
    source.m_lstRoots.push_back(Item(SourceInfo::Folder, "Docs", "c:\\docs\\", "C:\\Docs\\", "Docs"));
    source.m_lstRoots.push_back(Item(SourceInfo::Registry, "ICQ.reg", "c:\\r\\icq.reg", "HKEY_CURRENT_USER\\ICQ", "ICQ.reg"));
    // Inserted out of order: the written form is in ascending key order all the same.
    source.m_mapMarks["c:\\docs\\tmp\\"] = false;
    source.m_mapMarks["c:\\docs\\"] = true;
    source.m_filter.bIncludeAll = false;
    source.m_filter.SetMasks("*.doc;*.xls");
    return source;
}
}

TEST(BackupSourceRecord, SourceTreeHasItsExactBytes)
{
    CBufferStream stream;
    ASSERT_EQ(ERR_OK, WriteBackupSource(&stream, SERIAL_VERSION, SmallSource()));
    // Root count, then for each root its type and four texts. Next the mark count, and for each
    // mark its key and one byte. Last come the include-all byte, the mask count and the masks. The
    // zero bytes are built with a count because a "\0" literal would end up as an empty string.
    const std::string strExpected =
        Int(2) +
        Int(0) + Text("Docs") + Text("c:\\docs\\") + Text("C:\\Docs\\") + Text("Docs") +
        Int(2) + Text("ICQ.reg") + Text("c:\\r\\icq.reg") + Text("HKEY_CURRENT_USER\\ICQ") + Text("ICQ.reg") +
        Int(2) + Text("c:\\docs\\") + std::string(1, '\1') + Text("c:\\docs\\tmp\\") + std::string(1, '\0') +
        std::string(1, '\0') + Int(2) + Text("*.doc") + Text("*.xls");
    EXPECT_EQ(strExpected, Bytes(stream));

    CBufferStream none;
    EXPECT_EQ(ERR_OK, WriteBackupSource(&none, 0, SmallSource()));
    EXPECT_EQ(0u, none.GetLength());
}

TEST(BackupSourceRecord, SourceTreeReadsBackEqualWithRootsPointingAtTheReader)
{
    const CBackupSource written = SmallSource();
    for (int nVersion = 1; nVersion <= SERIAL_MAX_VERSION; ++nVersion)
    {
        CBufferStream stream;
        ASSERT_EQ(ERR_OK, WriteBackupSource(&stream, nVersion, written));
        CBackupFilter read;
        // The reader starts with a root and a mark of its own, so the comparison below holds only
        // if reading replaces the old content instead of adding to it.
        read.m_lstRoots.push_back(Item(SourceInfo::File, "old", "c:\\old", "c:\\old", "old"));
        read.m_mapMarks["c:\\old"] = true;
        ASSERT_EQ(ERR_OK, ReadBackupFilter(&stream, nVersion, read));
        EXPECT_TRUE(written == read) << nVersion;
        // The owner is not part of the bytes, so reading has to set it to the object that now
        // holds the roots.
        for (const SourceInfo& root : read.m_lstRoots)
            EXPECT_EQ(&read, root.pOwner);
        EXPECT_EQ("C:\\Docs\\", read.m_lstRoots.front().strPath);
    }
}

TEST(BackupSourceRecord, DamagedSourceTreeFailsWithoutCrashing)
{
    CBufferStream whole;
    ASSERT_EQ(ERR_OK, WriteBackupSource(&whole, SERIAL_VERSION, SmallSource()));
    const std::string strWhole = Bytes(whole);
    // The record is 172 bytes long, so the cuts run 0, 3, 6 up to 171. The first is an empty
    // stream, which must fail and not pass for an empty tree; the last lacks a single byte.
    for (size_t nLength = 0; nLength < strWhole.size(); nLength += 3)
    {
        CBufferStream cut;
        cut.Append(strWhole.data(), (uint32_t)nLength);
        CBackupSource read;
        EXPECT_NE(ERR_OK, ReadBackupSource(&cut, SERIAL_VERSION, read)) << nLength;
    }

    // A count far beyond the data.
    CBufferStream huge;
    const std::string strHuge = Int(0x7FFFFFFF) + Int(0);
    huge.Append(strHuge.data(), (uint32_t)strHuge.size());
    CBackupSource read;
    EXPECT_NE(ERR_OK, ReadBackupSource(&huge, SERIAL_VERSION, read));
}

TEST(BackupSourceRecord, SourceListOnItsOwn)
{
    const SourceList lst = SmallSource().m_lstRoots;
    CBufferStream stream;
    ASSERT_EQ(ERR_OK, WriteSourceList(&stream, SERIAL_VERSION, lst));
    SourceList read;
    ASSERT_EQ(ERR_OK, ReadSourceList(&stream, SERIAL_VERSION, read));
    EXPECT_EQ(lst, read);
}

TEST(BackupSourceRecord, ScheduleIsWrittenFromVersionTwoWithTheStartLast)
{
    CScheduleConfig config;
    config.bEnabled = true;
    config.schedule.nType = ScheduleInfo::Weekly;
    config.schedule.nParam = 0x12;
    // The third field is the day of the week and the fourth the day: Sunday, 1 October 2006.
    config.schedule.stStart = {2006, 10, 0, 1, 8, 30, 0, 0};

    CBufferStream v1;
    ASSERT_EQ(ERR_OK, WriteScheduleConfig(&v1, 1, config));
    EXPECT_EQ(0u, v1.GetLength());

    CBufferStream v2;
    ASSERT_EQ(ERR_OK, WriteScheduleConfig(&v2, 2, config));
    const WORD start[8] = {2006, 10, 0, 1, 8, 30, 0, 0};
    // 1 + 4 + 4 + 16 = 25 bytes: the enabled flag, the type, the parameter and the eight words of
    // the start.
    EXPECT_EQ(std::string(1, '\1') + Int(2) + Int(0x12) + std::string((const char*)start, 16), Bytes(v2));

    CScheduleConfig read;
    ASSERT_EQ(ERR_OK, ReadScheduleConfig(&v2, 2, read));
    EXPECT_TRUE(read.bEnabled);
    EXPECT_EQ(ScheduleInfo::Weekly, read.schedule.nType);
    EXPECT_EQ(0x12, read.schedule.nParam);
    // A bytewise comparison works because SYSTEMTIME is eight words without padding.
    EXPECT_EQ(0, memcmp(&config.schedule.stStart, &read.schedule.stStart, sizeof(SYSTEMTIME)));

    // Read as version 1 nothing is consumed and the defaults stay.
    CScheduleConfig untouched;
    CBufferStream again;
    // The stream is filled on purpose: the defaults below must come from the version asked for,
    // not from a lack of data.
    ASSERT_EQ(ERR_OK, WriteScheduleConfig(&again, 3, config));
    ASSERT_EQ(ERR_OK, ReadScheduleConfig(&again, 1, untouched));
    EXPECT_FALSE(untouched.bEnabled);
    EXPECT_EQ(ScheduleInfo::Once, untouched.schedule.nType);
}
