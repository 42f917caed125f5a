/*
 * Checks the binary form of file records, alone and in lists, vectors and maps, for format
 * versions 1 to 3. Expected bytes are put together by hand with CByteBuilder and compared with
 * what the writers produce, then read back. Version 3 adds the display name and the backup count
 * to a record, and a closing text to a map. Damaged input and failing output go through shared
 * helpers, which take the read and write functions as lambdas.
 */
#include "foundation/FileInfo.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

namespace {

// The fields hold distinct values, and the eight bytes of nLocalSize all differ, so a swapped
// field or a wrong byte order shows in the output.
CFileInfo SampleInfo()
{
    CFileInfo info;
    info.strLocalPath = "C:\\Data\\a.txt";
    info.strRemotePath = "disk_C/Data/a.txt";
    info.strName = "a.txt";
    info.strDisplayName = "HKEY_CURRENT_USER\\Software\\Foo";
    info.nLocalSize = 0x0102030405060708ull;
    info.nRemoteSize = 77;
    info.ftFile = WinFileTime(FILETIME{0x11223344, 0x01C7A1B2}, true);
    info.ftLastOperation = WinFileTime(FILETIME{5, 6}, false);
    info.nState = FILE_STATE_BACKED_UP;
    info.nType = 1;
    info.nBackupCount = 4;
    return info;
}

// Must list the values of SampleInfo in file order. It is written out by hand so that an error in
// the writer cannot also hide in the expectation.
std::string SampleBytes(int nVersion)
{
    CByteBuilder b;
    b.Str("C:\\Data\\a.txt").Str("disk_C/Data/a.txt").Str("a.txt");
    if (nVersion >= 3)
        b.Str("HKEY_CURRENT_USER\\Software\\Foo");
    b.U64(0x0102030405060708ull).U64(77).FileTime(0x11223344, 0x01C7A1B2, true).FileTime(5, 6, false);
    // The state comes first, where 3 is FILE_STATE_BACKED_UP, then the type.
    b.Int(3).Int(1);
    if (nVersion >= 3)
        b.Int(4);
    return b;
}

// These adapters give the calls the one argument order that the byte helpers expect.
auto g_write = [](ISerialStream64Out* p, int v, const CFileInfo& r) { return WriteFileInfo(p, v, r); };
auto g_read = [](ISerialStream64In* p, int v, CFileInfo& r) { return ReadFileInfo(p, v, r); };

} // namespace

TEST(FileInfo, DefaultRecordHasItsKnownSizeAtEveryVersion)
{
    const CFileInfo info;
    const std::string v3 = WrittenBytes(g_write, 3, info);
    // Four empty texts take 4 bytes each, two sizes 8 each, two file times 9 each and three
    // integers 4 each: 16 + 16 + 18 + 12 = 62. Versions 1 and 2 lack one text and one integer,
    // which leaves 54.
    ASSERT_EQ(62u, v3.size());
    // The explicit length is needed, because the literal would otherwise end at its first zero
    // byte.
    EXPECT_EQ(std::string("\1\0\0\0", 4), v3.substr(50, 4));   // state 1, Missing in Backup
    EXPECT_EQ(std::string("\0\0\0\0", 4), v3.substr(58, 4));   // backup count 0
    EXPECT_EQ(54u, WrittenBytes(g_write, 1, info).size());
    EXPECT_EQ(54u, WrittenBytes(g_write, 2, info).size());
    // Version 0 is below the first one and yields no bytes.
    EXPECT_EQ("", WrittenBytes(g_write, 0, info));
}

TEST(FileInfo, EveryVersionHasItsExactBytesAndReadsBack)
{
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        const CFileInfo info = SampleInfo();
        const std::string strBytes = WrittenBytes(g_write, nVersion, info);
        EXPECT_EQ(SampleBytes(nVersion), strBytes);

        CFileInfo read;
        EXPECT_EQ(ERR_OK, ReadBytesInto(g_read, nVersion, strBytes, read));
        CFileInfo expected = info;
        if (nVersion < 3)
        {
            // Fields of later versions keep the reader's defaults.
            expected.strDisplayName.clear();
            expected.nBackupCount = 0;
        }
        EXPECT_TRUE(expected == read);
    }
}

TEST(FileInfo, ReaderRefusesDamagedInput)
{
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
        ExpectDamagedInputRefused<CFileInfo>(g_read, nVersion, SampleBytes(nVersion));
    ExpectWriteFailuresReported(g_write, 3, SampleInfo());

    // A text length far beyond the data, or beyond the limit, is refused before allocation.
    for (uint32_t nLength : {0x100001u, 0xFFFFFFFFu, 0x80000000u, 0x1000u})
    {
        CFileInfo read;
        EXPECT_EQ(ERR_SHORT_TRANSFER, ReadBytesInto(g_read, 3, CByteBuilder().Int((int32_t)nLength).Str("x"), read));
    }
}

TEST(FileInfo, StateNamesAreTheShownTexts)
{
    const char* const names[] = {"Unknown", "Missing in Backup", "Modified", "Backed Up", "Error",
                                 "Missing Locally", "Partially Backed Up", "Empty", "Refreshing"};
    // The state number is the index into the names, so 3 gives "Backed Up"; numbers outside 0 to 8
    // give an empty text.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(names[i], GetFileBackupStateName(i));
    EXPECT_EQ("", GetFileBackupStateName(9));
    EXPECT_EQ("", GetFileBackupStateName(-1));
}

TEST(FileInfo, ListsAndVectorsAreCountedRecords)
{
    FileInfoList lst = {SampleInfo(), CFileInfo()};
    const std::string strBytes = WrittenBytes(
        [](ISerialStream64Out* p, int v, const FileInfoList& r) { return WriteFileInfoList(p, v, r); }, 3, lst);
    EXPECT_EQ(CByteBuilder().Int(2).Bytes(SampleBytes(3)).Bytes(WrittenBytes(g_write, 3, CFileInfo())).Get(), strBytes);

    auto readVector = [](ISerialStream64In* p, int v, FileInfoVector& r) { return ReadFileInfoVector(p, v, r); };
    FileInfoVector vec;
    // Bytes written from a list are read into a vector, which works because both use a count
    // followed by the records.
    EXPECT_EQ(ERR_OK, ReadBytesInto(readVector, 3, strBytes, vec));
    ASSERT_EQ(2u, vec.size());
    EXPECT_TRUE(vec[0] == SampleInfo());
    ExpectDamagedInputRefused<FileInfoVector>(readVector, 3, strBytes);
    ExpectDamagedInputRefused<FileInfoList>(
        [](ISerialStream64In* p, int v, FileInfoList& r) { return ReadFileInfoList(p, v, r); }, 1,
        CByteBuilder().Int(1).Bytes(SampleBytes(1)));

    // A count far larger than the data ends at the data's end, with nothing huge allocated.
    FileInfoList huge;
    EXPECT_EQ(ERR_SHORT_TRANSFER,
              ReadBytesInto([](ISerialStream64In* p, int v, FileInfoList& r) { return ReadFileInfoList(p, v, r); }, 3,
                            CByteBuilder().Int(-1).Bytes(SampleBytes(3)), huge));
    // The count of -1 reads as a huge number; the one record that was complete stays in the list
    // although the call fails.
    EXPECT_EQ(1u, huge.size());
}

TEST(FileInfo, MapIsWrittenInKeyOrderWithTheLastTimeStampFromVersion3)
{
    FileInfoMap map;
    // Inserted in reverse, so the expected order a, b must come from the keys and not from the
    // order of insertion.
    map["c:\\data\\b.txt"] = SampleInfo();
    map["c:\\data\\a.txt"] = CFileInfo();
    auto write = [](ISerialStream64Out* p, int v, const FileInfoMap& r) { return WriteFileInfoMap(p, v, r, "2007-01-05"); };
    auto read = [](ISerialStream64In* p, int v, FileInfoMap& r) {
        // The marker shows whether the reader touched the name: below version 3 there is none in
        // the data, so it has to stay.
        std::string strName = "unchanged";
        const ErrorID nResult = ReadFileInfoMap(p, v, r, strName);
        if (v < 3)
        {
            EXPECT_EQ("unchanged", strName);
        }
        else if (nResult == ERR_OK)
        {
            EXPECT_EQ("2007-01-05", strName);
        }
        return nResult;
    };
    for (int nVersion = 1; nVersion <= 3; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        CByteBuilder expected;
        expected.Int(2).Str("c:\\data\\a.txt").Bytes(WrittenBytes(g_write, nVersion, CFileInfo()));
        expected.Str("c:\\data\\b.txt").Bytes(SampleBytes(nVersion));
        if (nVersion >= 3)
            expected.Str("2007-01-05");
        const std::string strBytes = WrittenBytes(write, nVersion, map);
        EXPECT_EQ(expected.Get(), strBytes);

        FileInfoMap readMap;
        // An old entry has to disappear: the size of 2 checked below shows that reading replaces
        // the map and does not add to it.
        readMap["stale"] = CFileInfo();
        EXPECT_EQ(ERR_OK, ReadBytesInto(read, nVersion, strBytes, readMap));
        ASSERT_EQ(2u, readMap.size());
        EXPECT_EQ(SampleInfo().strLocalPath, readMap["c:\\data\\b.txt"].strLocalPath);
        ExpectDamagedInputRefused<FileInfoMap>(read, nVersion, strBytes);
    }
    ExpectWriteFailuresReported(write, 3, map);
}
