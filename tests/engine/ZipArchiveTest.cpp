// The zip writer and reader in one process: results of bad calls, the default folder, progress,
// and extraction that replaces a file only with a complete, checked copy.
#include "engine/ZipReader.h"
#include "engine/ZipWriter.h"
#include "foundation/BufferStream.h"
#include "foundation/FileStream.h"

#include "tests/engine/TestArchive.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// Drives the zip writer and reader directly and checks result codes, progress, extracted files and
// entry times. The tests write small archives, through StoreArchive or a writer of their own, and
// read them back with CZipReader. An archive has to be opened before entries are added or
// extracted, and the writer must be done with it before a reader opens it. CCountingProgress can
// be handed to either side; it keeps the last value reported, not a sum, so it matches the total
// only if that side reports a running count.
class CCountingProgress : public IProgressHandler
{
public:
    void SetProgress(uint64_t nDone) override { m_nDone = nDone; ++m_nCalls; }
    void SetTotal(uint64_t) override {}
    uint64_t GetProgress() override { return m_nDone; }
    uint64_t GetTotal() override { return 0; }
    void Begin() override {}
    void End() override {}
    void SetText(const std::string&) override {}

    uint64_t m_nDone = 0;
    int m_nCalls = 0;
};

}

TEST(ZipArchive, BadCallsGiveTheirCodes)
{
    CTestTempFolder folder("zipcalls");
    CBufferStream data;
    CZipWriter writer(nullptr);
    // No archive is open yet, which is a write error and not a bad name.
    EXPECT_EQ(ERR_ZIP_WRITE, writer.AddFile("a.txt", &data, nullptr));
    EXPECT_EQ(ERR_ZIP_BAD_NAME, writer.Open("", false));
    ASSERT_EQ(ERR_OK, writer.Open(folder / "names.zip", false));
    EXPECT_EQ(ERR_ZIP_BAD_NAME, writer.AddFile("", &data, nullptr));
    // A lone backslash leaves no name for the entry.
    EXPECT_EQ(ERR_ZIP_BAD_NAME, writer.AddFile("\\", &data, nullptr));
    // Refused names do not spoil the archive, and Close succeeds after the failed Open below as
    // well.
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ERR_ZIP_WRITE, writer.Open(folder / "missing\\a.zip", false));
    EXPECT_TRUE(writer.Close());

    CZipReader reader(nullptr);
    EXPECT_EQ(ERR_UNZIP_READ, reader.Extract("a.txt", folder.Path(), true));
    EXPECT_EQ(ERR_UNZIP_BAD_PATH, reader.Open(""));
    EXPECT_EQ(ERR_UNZIP_READ, reader.Open(folder / "missing.zip"));
    EXPECT_EQ(0u, reader.GetEntryCount());

    StoreArchive(folder / "one.zip", {{"Docs\\a.txt", "a"}});
    ASSERT_EQ(ERR_OK, reader.Open(folder / "one.zip"));
    EXPECT_EQ(ERR_UNZIP_BAD_PATH, reader.Extract("a.txt", "", true));
    EXPECT_EQ(ERR_UNZIP_READ, reader.Extract("b.txt", folder / "out", true));
    // A path in the request has to match the entry's: Docs\a.txt is not taken for Other\a.txt,
    // though the bare name in the next call finds it.
    EXPECT_EQ(ERR_UNZIP_READ, reader.Extract("Other\\a.txt", folder / "out", true));
    EXPECT_EQ(ERR_OK, reader.Extract("a.txt", folder / "out", true));
    // With true as the last argument the entry's folder Docs is dropped. The replacement test
    // below passes false and keeps Sub.
    EXPECT_EQ("a", CTestTempFolder::ReadFile(folder / "out\\a.txt"));
    // The archive's path without its extension: one.zip gives the folder one beside it.
    EXPECT_EQ(folder / "one", reader.GetDefaultFolder());
    EXPECT_TRUE(reader.Close());
}

TEST(ZipArchive, ProgressCountsTheBytesBothWays)
{
    CTestTempFolder folder("zipprogress");
    const std::string strBig(200000, 'x');
    CCountingProgress written;
    StoreArchive(folder / "p.zip", {{"big.txt", strBig}, {"small.txt", "12345"}}, &written);
    // 200000 + 5 = 200005: the count runs on across entries and does not start again with the
    // second.
    EXPECT_EQ(strBig.size() + 5, written.m_nDone);
    // More calls than the two entries, so progress is not reported just once for each.
    EXPECT_GE(written.m_nCalls, 4);

    CCountingProgress read;
    CZipReader reader(&read, (folder / "p.zip").c_str());
    ASSERT_EQ(ERR_OK, reader.Extract("big.txt", folder / "out", false));
    EXPECT_EQ(strBig.size(), read.m_nDone);
    EXPECT_EQ(strBig, CTestTempFolder::ReadFile(folder / "out\\big.txt"));
}

TEST(ZipArchive, ExtractionReplacesAFileOnlyWithACompleteCopy)
{
    CTestTempFolder folder("zipreplace");
    StoreArchive(folder / "new.zip", {{"Sub\\f.txt", "new contents"}});
    CTestTempFolder::WriteFile(folder / "old.txt", "x");
    CreateDirectoryA((folder / "out").c_str(), nullptr);
    CreateDirectoryA((folder / "out\\Sub").c_str(), nullptr);
    CTestTempFolder::WriteFile(folder / "out\\Sub\\f.txt", "old contents");
    // A read-only file refuses a plain overwrite on Windows, so the extraction has to deal with
    // the attribute before the new contents can take its place.
    SetFileAttributesA((folder / "out\\Sub\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    CZipReader reader(nullptr, (folder / "new.zip").c_str());
    ASSERT_EQ(ERR_OK, reader.Extract("Sub\\f.txt", folder / "out", false));
    EXPECT_EQ("new contents", CTestTempFolder::ReadFile(folder / "out\\Sub\\f.txt"));
    // Only f.txt itself; a working copy left beside it would make this 2.
    EXPECT_EQ(1, CountFiles(folder / "out\\Sub\\"));
}

TEST(ZipArchive, EntryTimesKeepTheGivenCalendarFields)
{
    CTestTempFolder folder("ziptime");
    SYSTEMTIME st = {};
    // The second is even on purpose: DOS times count in steps of two seconds, so 10 is kept as 5
    // and comes back exactly, which 11 could not.
    st.wYear = 2024; st.wMonth = 5; st.wDay = 6; st.wHour = 12; st.wMinute = 30; st.wSecond = 10;
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    {
        // There is no Close call: the writer's destruction at the end of this block has to finish
        // the archive before the reader opens it.
        CZipWriter writer(nullptr);
        ASSERT_EQ(ERR_OK, writer.Open(folder / "t.zip", false));
        CBufferStream data;
        ASSERT_EQ(ERR_OK, writer.AddFile("t.txt", &data, &ft));
    }
    CZipReader reader(nullptr, (folder / "t.zip").c_str());
    // With false the search ignores case, while the entry info below still gives the name as it
    // was stored.
    ASSERT_TRUE(reader.Locate("T.TXT", false));
    ZipEntryInfo info;
    ASSERT_TRUE(reader.GetEntryInfo(info));
    EXPECT_EQ("t.txt", info.strName);
    EXPECT_EQ(0u, info.nUncompressedSize);
    // The upper half is the date, with 7 bits for the years since 1980, 4 for the month and 5 for
    // the day; the lower half is the time, with 5 bits for hours, 6 for minutes and 5 for half the
    // seconds. Here the date is 44 * 512 + 5 * 32 + 6 = 22694 and the time is 12 * 2048 + 30 * 32
    // + 5 = 25541.
    WORD wDate = (WORD)(info.nDosDate >> 16), wTime = (WORD)info.nDosDate;
    EXPECT_EQ(2024, 1980 + (wDate >> 9));
    EXPECT_EQ(5, (wDate >> 5) & 15);
    EXPECT_EQ(6, wDate & 31);
    EXPECT_EQ(12, wTime >> 11);
    EXPECT_EQ(30, (wTime >> 5) & 63);
    EXPECT_EQ(10, (wTime & 31) * 2);
}
