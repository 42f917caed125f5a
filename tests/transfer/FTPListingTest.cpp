/*
 * Checks how directory listings become entries, from single lines up to whole replies and Win32
 * folder searches. The table tests hand rows to ExpectLines, which runs each through ParseAt and
 * so through ParseListLine with a fixed current time, then compares name, type, size and date. The
 * later tests fill a CFTPListing by Parse or by hand and use Names to compare the order of its two
 * lists. The last two build FileInfo objects from WIN32_FIND_DATAA, which must give the same type
 * numbers as parsed lines.
 */
#include "transfer/FTPListing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fixed so that lines without a year give the same result on whatever day the tests run. The third
// member is the day of the week, so this is Thursday, 15 June 2006, 12:00.
const SYSTEMTIME s_stMidJune2006 = {2006, 6, 4, 15, 12, 0, 0, 0};

// Collects the separate output arguments of ParseListLine in one value, so that a test can compare
// them after the call.
struct Entry
{
    bool bAccepted;
    std::string strName;
    // 1 stands for a folder, 2 for a file and 3 for a link; the expected values in the tables use
    // the same numbers.
    int32_t nType;
    uint64_t nSize;
    int nYear, nMonth, nDay, nHour, nMinute;
};

// Entry, date and time start at zero, so the fields copied out below are defined even when the
// line is refused and the parser has set none of them.
Entry ParseAt(const std::string& line, const SYSTEMTIME& stNow = s_stMidJune2006)
{
    Entry e = {};
    CFTPListing::Date date = {0, 0, 0};
    CFTPListing::Time time = {0, 0, 0, 0};
    e.bAccepted = ParseListLine(line.c_str(), stNow, e.strName, e.nType, e.nSize, date, time);
    e.nYear = date.nYear; e.nMonth = date.nMonth; e.nDay = date.nDay;
    e.nHour = time.nHour; e.nMinute = time.nMinute;
    return e;
}

// One table row: a line and what it must give. A row for a refused line lists only the line and
// nullptr; aggregate initialization sets its other members to zero, and they are not compared.
struct LineCase
{
    const char* szLine;
    const char* szName;   // null: the line is no entry
    int32_t nType;
    uint64_t nSize;
    int nYear, nMonth, nDay, nHour, nMinute;
};

// Every check prints the line itself, since a failure inside this loop would otherwise not tell
// which row it came from.
void ExpectLines(const LineCase* pCases, size_t nCases)
{
    for (size_t i = 0; i < nCases; ++i)
    {
        const LineCase& c = pCases[i];
        Entry e = ParseAt(c.szLine);
        if (c.szName == nullptr)
        {
            // A refused line has no further results to compare. The name is printed because it
            // shows what the parser wrongly took for an entry.
            EXPECT_FALSE(e.bAccepted) << c.szLine << " gave " << e.strName;
            continue;
        }
        // A fatal failure returns from this helper only: the remaining rows are skipped, while the
        // calling test carries on after its ExpectLines call.
        ASSERT_TRUE(e.bAccepted) << c.szLine;
        EXPECT_EQ(c.szName, e.strName) << c.szLine;
        EXPECT_EQ(c.nType, e.nType) << c.szLine;
        EXPECT_EQ(c.nSize, e.nSize) << c.szLine;
        EXPECT_EQ(c.nYear, e.nYear) << c.szLine;
        EXPECT_EQ(c.nMonth, e.nMonth) << c.szLine;
        EXPECT_EQ(c.nDay, e.nDay) << c.szLine;
        EXPECT_EQ(c.nHour, e.nHour) << c.szLine;
        EXPECT_EQ(c.nMinute, e.nMinute) << c.szLine;
    }
}

// Keeps the order of the list, so comparing the result checks sorting as well as content.
std::vector<std::string> Names(const std::list<CFTPListing::FileInfo>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.strName);
    return names;
}

} // namespace

TEST(FTPListing, UnixLinesInTheirVariants)
{
    // Blanks around the year decide where the name begins. With one blank before the year, as in
    // "Mar 3 2004  old.txt", both blanks after it are padding; with two before it, as in "Mar  3
    // 2004   two.txt", one blank separates and the other two belong to the name. A link's name
    // ends before " -> ", and a link line without that arrow is refused.
    const LineCase cases[] = {
        {"drwxr-xr-x   2 owner group     4096 Jan 10 12:30 docs", "docs", 1, 4096, 2006, 1, 10, 12, 30},
        {"-rw-r--r--   1 owner group  1048576 Dec 24 08:05 a.zip", "a.zip", 2, 1048576, 2005, 12, 24, 8, 5},
        {"-rw-r--r--   1 owner group      100 Mar  3  2004 old.txt", "old.txt", 2, 100, 2004, 3, 3, 0, 0},
        {"-rw-r--r--   1 owner group      100 Mar 3 2004  old.txt", "old.txt", 2, 100, 2004, 3, 3, 0, 0},
        {"lrwxrwxrwx   1 owner group       11 May  1 10:00 link -> target", "link", 3, 11, 2006, 5, 1, 10, 0},
        {"-rw-r--r--   1 owner group      100 Fev 12 09:00 f", "f", 2, 100, 2006, 2, 12, 9, 0},
        {"-rw-r--r--   1 owner group      100 Juil 2 09:00 g", "g", 2, 100, 2005, 7, 2, 9, 0},
        {"-rw-r--r--   1 owner group      100 Jun 15 11:00pm night.log", "night.log", 2, 100, 2006, 6, 15, 23, 0},
        {"-rw-r--r--   1 owner group      100 Jun 15 11:00am morning.log", "morning.log", 2, 100, 2006, 6, 15, 11, 0},
        {"-rw-r--r--   1 owner group      100 15 Jun 11:00 day-first.txt", "day-first.txt", 2, 100, 2006, 6, 15, 11, 0},
        {"-rw-r--r--   1 owner      100 Jun 15 11:00 no-group.txt", "no-group.txt", 2, 100, 2006, 6, 15, 11, 0},
        {"-rw-r--r--   1 owner group      100 ??? 15 11:00 unknown-date", "unknown-date", 2, 100, 2006, 1, 1, 0, 0},
        {"-rw-r--r--   1 owner group      100 Jan 10 12:30 name with  two  blanks ", "name with  two  blanks ", 2, 100, 2006, 1, 10, 12, 30},
        {"-rw-r--r--   1 owner group      100 Jan 10 12:30 star * name", "star   name", 2, 100, 2006, 1, 10, 12, 30},
        // Blanks that begin a name belong to it: the entry is reached by that name alone.
        {"-rw-r--r--   1 owner group      100 Jan 10 12:30  leading.txt", " leading.txt", 2, 100, 2006, 1, 10, 12, 30},
        {"-rw-r--r--   1 owner group      100 Mar  3  2004   two.txt", "  two.txt", 2, 100, 2004, 3, 3, 0, 0},
        {"drwxr-xr-x   2 owner group     4096 Jan 10 12:30 crlf-folder/\r", "crlf-folder", 1, 4096, 2006, 1, 10, 12, 30},
        // The date cannot be a real one: the entry stays with the zero date.
        {"-rw-r--r--   1 owner group      100 Feb 31 10:00 bad-day", "bad-day", 2, 100, 1601, 1, 1, 0, 0},
        {"-rw-r--r--   1 owner group      100 Xyz 10 10:00 bad-month", "bad-month", 2, 100, 1601, 1, 1, 0, 0},
        {"-rw-r--r--   1 owner group      100 Jun 15 24:00 midnight", "midnight", 2, 100, 1601, 1, 1, 0, 0},
        {"-rw-r--r--   1 owner group      100 Janua 10 10:00 long-month", nullptr},
        {"-rw-r--r--   1 owner group      100 Janu 10 10:00 four-letters", "four-letters", 2, 100, 1601, 1, 1, 0, 0},
        {"-rw-r--r--   1 owner group      100 Jan 10 25:00 bad-hour", nullptr},
        {"-rw-r--r--   1 owner group      100 Jan 10 10:60 bad-minute", nullptr},
        {"-rw-r--r--   1 owner group      100 Jan 32 10:00 bad-day", nullptr},
        {"-rw-r--r--   1 owner group      100 Jan 10 10:00xm odd-marker", nullptr},
        {"lrwxrwxrwx   1 owner group       11 May  1 10:00 link-without-target", nullptr},
        {"total 48", nullptr},
        {"prw-r--r--   1 owner group        0 Jan 10 12:30 fifo", nullptr},
        {"crw-r--r--   1 owner group        0 Jan 10 12:30 device", nullptr},
        {"-rw-r--r--   1 owner group      100 Jan 10 12:30", nullptr},
    };
    ExpectLines(cases, sizeof(cases) / sizeof(cases[0]));
}

// When the group name runs into the size, the digits at the end of that field are the size:
// groupnam000012345 gives 12345, leading zeros dropped. A tail worth 0 does not count as a size,
// so that line is refused.
TEST(FTPListing, SizeGluedToTheGroupField)
{
    const LineCase cases[] = {
        {"-rw-r--r--   1 owner groupnam000012345 Jan 10 12:30 glued.txt", "glued.txt", 2, 12345, 2006, 1, 10, 12, 30},
        {"-rw-r--r--   1 owner group12345678 Jan 10 12:30 tail-digits.txt", "tail-digits.txt", 2, 12345678, 2006, 1, 10, 12, 30},
        {"-rw-r--r--   1 owner group0 Jan 10 12:30 zero.txt", nullptr},
    };
    ExpectLines(cases, sizeof(cases) / sizeof(cases[0]));
}

// Dates are month-day-year with two-digit years, 99 giving 1999 and 06 giving 2006. On the 12-hour
// clock 12:00AM becomes hour 0 and 12:15PM stays hour 12. Case matters for the PM marker but not
// for <DIR>. Ten blanks after <DIR> are padding and an eleventh begins the name; after a size a
// single blank separates.
TEST(FTPListing, DosLines)
{
    const LineCase cases[] = {
        {"01-15-06  09:30PM       <DIR>          backup", "backup", 1, 0, 2006, 1, 15, 21, 30},
        {"12-31-99  12:00AM             12345 report.doc", "report.doc", 2, 12345, 1999, 12, 31, 0, 0},
        {"06-01-06  12:15PM              10 noon.txt\r", "noon.txt", 2, 10, 2006, 6, 1, 12, 15},
        {"01-15-06  09:30PM       <DIR>           lead dir", " lead dir", 1, 0, 2006, 1, 15, 21, 30},
        {"06-01-06  12:15PM              10  leading.txt", " leading.txt", 2, 10, 2006, 6, 1, 12, 15},
        {"01-15-06\t09:30AM\t<dir>\tlower dir", "lower dir", 1, 0, 2006, 1, 15, 9, 30},
        {"13-15-06  09:30AM              10 month13", "month13", 2, 10, 1601, 1, 1, 0, 0},
        {"01-15-06  09:30pm 12 x", nullptr},
        {"1-15-06  09:30PM 12 short-month", nullptr},
        {"01-15-06  09:30PM 12a not-a-size", nullptr},
        {"01-15-06  09:30PM", nullptr},
        {"", nullptr},
    };
    ExpectLines(cases, sizeof(cases) / sizeof(cases[0]));
}

// Lines a hostile or broken server may send: nothing may overflow, and no name may leave
// the listed folder or break the path built from it.
TEST(FTPListing, HostileLinesAreRefusedWithoutHarm)
{
    // Long enough to overrun a small fixed field buffer, in places where a short word such as an
    // owner or a month is expected.
    const std::string longToken(300, 'o');
    const std::string longName(5000, 'n');
    const std::string lines[] = {
        "-rw-r--r--   1 owner group      100 Jan 10 12:30 ..",
        "drwxr-xr-x   2 owner group     4096 Jan 10 12:30 .",
        "drwxr-xr-x   2 owner group     4096 Jan 10 12:30 ../../etc",
        "-rw-r--r--   1 owner group      100 Jan 10 12:30 sub/file",
        "-rw-r--r--   1 owner group      100 Jan 10 12:30 ..\\..\\boot.ini",
        "-rw-r--r--   1 owner group      100 Jan 10 12:30 c:\\windows",
        "-rw-r--r--   1 owner group      100 Jan 10 12:30 bad\rname",
        "-rw-r--r--   1 owner group      100 Jan 10 12:30    ",
        "-rw-r--r--   1 owner group      100 Jan 10 12:30 ///",
        "01-15-06  09:30PM       <DIR>          ..",
        "01-15-06  09:30PM       <DIR>          a/b",
        "01-15-06  09:30PM              100 \\\\server\\share",
        "-rw-r--r--   1 " + longToken + " group 100 Jan 10 12:30 long-owner",
        "-rw-r--r--   1 owner group 100 " + longToken + " 10 12:30 long-month",
        "-rw-r--r--   1 owner group 99999999999999999999999 Jan 10 12:30 huge-size",
        "-rw-r--r--   1 owner group 100 Jan 99999999999 12:30 huge-day",
        "01-15-06  09:30PM 99999999999999999999999 huge-dos-size",
        "-rw-r--r--   1 owner group" + std::string(400, '9') + " Jan 10 12:30 huge-glued",
        std::string(100000, ' '),
        std::string(100000, 'x'),
    };
    // The message is cut to 120 characters because two of the lines are 100000 characters long.
    for (const std::string& line : lines)
        EXPECT_FALSE(ParseAt(line).bAccepted) << line.substr(0, 120);

    // The largest 64-bit value must still be accepted, so the refusal of the longer numbers above
    // is a true overflow check and not a limit set too low.
    Entry e = ParseAt("-rw-r--r--   1 owner group 18446744073709551615 Jan 10 12:30 max-size");
    ASSERT_TRUE(e.bAccepted);
    EXPECT_EQ(UINT64_MAX, e.nSize);
    // Length alone does not refuse a name: 5000 characters come back uncut, unlike the
    // 300-character owner and month fields above.
    e = ParseAt("-rw-r--r--   1 owner group      100 Jan 10 12:30 " + longName);
    ASSERT_TRUE(e.bAccepted);
    EXPECT_EQ(longName, e.strName);
}

// Links are put among the folders with type 3, because their target may be one. The "total" and
// garbage lines are skipped without making the whole parse fail.
TEST(FTPListing, ParseSplitsLinesSortsEntriesAndIgnoresAnUnfinishedLine)
{
    CFTPListing listing;
    // The second b.txt line holds a zero byte inside its name. It must be dropped as a whole; cut
    // at that byte, it would show up as a second b.txt in the list.
    const char szReply[] =
        "total 12\r\n"
        "drwxr-xr-x   2 owner group     4096 Jan 10 12:30 docs\r\n"
        "lrwxrwxrwx   1 owner group       11 May  1 10:00 link -> docs\r\n"
        "-rw-r--r--   1 owner group       10 Jan 10 12:30 b.txt\r\n"
        "-rw-r--r--   1 owner group       10 Jan 10 12:30 b.txt\0.exe\r\n"
        "garbage that is no entry\r\n"
        "01-15-06  09:30PM              20 a.txt\r\n"
        "-rw-r--r--   1 owner group       30 Jan 10 12:30 unfinished";
    // The length comes from sizeof, less the closing zero, because strlen would stop at the zero
    // byte inside the fifth line and the lines after it would not be parsed.
    EXPECT_EQ(ERR_OK, listing.Parse(szReply, sizeof(szReply) - 1));
    EXPECT_EQ((std::vector<std::string>{"b.txt", "a.txt"}), Names(listing.lstFiles));
    EXPECT_EQ((std::vector<std::string>{"docs", "link"}), Names(listing.lstFolders));
    EXPECT_EQ(3, listing.lstFolders.back().nType);

    // An empty buffer is no error and leaves the lists of the earlier parse as they were.
    CBuffer empty;
    EXPECT_EQ(ERR_OK, listing.Parse(empty));
    EXPECT_EQ(2u, listing.lstFiles.size());

    // A reply with content replaces both lists: the old files are gone and the folders are empty,
    // though this reply names no folder. A bare line feed ends a line as well.
    CBuffer other;
    const char szOther[] = "-rw-r--r--   1 owner group       10 Jan 10 12:30 only\n";
    other.Append(szOther, sizeof(szOther) - 1);
    listing.Parse(other);
    EXPECT_EQ((std::vector<std::string>{"only"}), Names(listing.lstFiles));
    EXPECT_TRUE(listing.lstFolders.empty());
}

// The byte 0xE9 is 233 unsigned and sorts after "b" (98); compared as signed char it would be -23
// and come before "Z" (90). A name that is the beginning of another, as "a" is of "ab", is the
// smaller one.
TEST(FTPListing, SortComparesNamesAsUnsignedBytes)
{
    CFTPListing listing;
    for (const char* sz : {"b", "a", "ab", "\xe9t\xe9", "Z"})
    {
        CFTPListing::FileInfo info;
        info.strName = sz;
        listing.lstFiles.push_back(info);
        listing.lstFolders.push_back(info);
    }
    // After Sort(false) the files are expected in descending order, and after Sort(true) the
    // folders in ascending order.
    listing.Sort(false);
    EXPECT_EQ((std::vector<std::string>{"\xe9t\xe9", "b", "ab", "a", "Z"}), Names(listing.lstFiles));
    listing.Sort(true);
    EXPECT_EQ((std::vector<std::string>{"Z", "a", "ab", "b", "\xe9t\xe9"}), Names(listing.lstFolders));
}

TEST(FTPListing, FolderSearchEntryGivesSizeKindAndLocalTime)
{
    WIN32_FIND_DATAA data = {};
    strcpy(data.cFileName, "big.bin");
    // The high part counts units of 4294967296 bytes, so the size is 4294967296 + 1073741824 =
    // 5368709120. Reading only the low part would lose the first term.
    data.nFileSizeHigh = 1;
    data.nFileSizeLow = 0x40000000;
    SYSTEMTIME st = {2006, 6, 4, 15, 10, 20, 30, 0};
    FILETIME ftUtc, ftLocal;
    ASSERT_TRUE(::SystemTimeToFileTime(&st, &ftUtc));
    data.ftLastWriteTime = ftUtc;
    // The local day and hour depend on the time zone of the machine, so the expected values come
    // from the same Win32 conversion instead of being written as constants.
    ASSERT_TRUE(::FileTimeToLocalFileTime(&ftUtc, &ftLocal));
    SYSTEMTIME stLocal;
    ASSERT_TRUE(::FileTimeToSystemTime(&ftLocal, &stLocal));

    CFTPListing::FileInfo file(data);
    EXPECT_EQ("big.bin", file.strName);
    EXPECT_EQ(2, file.nType);
    EXPECT_EQ(5368709120ull, file.nSize);
    EXPECT_EQ(stLocal.wDay, file.date.nDay);
    EXPECT_EQ(stLocal.wHour, file.time.nHour);
    EXPECT_EQ(20, file.time.nMinute);
    EXPECT_EQ(30, file.time.nSecond);

    // The attributes were zero until here, which made the entry a file; the directory bit alone
    // turns it into type 1.
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    EXPECT_EQ(1, CFTPListing::FileInfo(data).nType);
}

// Symbolic links and junctions of a folder search are links (type 3), as "l" lines are, also as
// wine reports a Linux link to a folder (the reparse attribute without a tag); reparse points of
// the system that only keep a file's data elsewhere are files and folders as before.
TEST(FTPListing, FolderSearchEntriesTellLinksApart)
{
    struct Case
    {
        DWORD dwAttributes;
        DWORD dwTag;
        int32_t nType;
    };
    const DWORD DIR = FILE_ATTRIBUTE_DIRECTORY, REPARSE = FILE_ATTRIBUTE_REPARSE_POINT;
    const Case cases[] = {
        {DIR | REPARSE, 0, 3},                            // wine: a Linux link to a folder
        {DIR | REPARSE, IO_REPARSE_TAG_SYMLINK, 3},
        {REPARSE, IO_REPARSE_TAG_SYMLINK, 3},
        {DIR | REPARSE, IO_REPARSE_TAG_MOUNT_POINT, 3},   // a junction
        {DIR | REPARSE, 0x00001234, 3},                    // another maker's tag may lead anywhere
        {REPARSE, 0x9000001A, 2},                          // a file kept in the cloud
        {DIR | REPARSE, 0x9000601A, 1},
        {REPARSE, IO_REPARSE_TAG_DEDUP, 2},
        {DIR, IO_REPARSE_TAG_SYMLINK, 1},                  // no reparse point: the tag means nothing
        {FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK, 2},
    };
    for (const Case& c : cases)
    {
        WIN32_FIND_DATAA data = {};
        strcpy(data.cFileName, "entry");
        data.dwFileAttributes = c.dwAttributes;
        // In a folder search this field carries the reparse tag, and it has a meaning only if the
        // reparse attribute is set. The last two rows set a link tag without that attribute and
        // must stay a plain folder and a plain file.
        data.dwReserved0 = c.dwTag;
        // Attributes and tag are printed in hex to match the way the tags are written in the
        // table.
        EXPECT_EQ(c.nType, CFTPListing::FileInfo(data).nType) << std::hex << c.dwAttributes << " " << c.dwTag;
    }
}
