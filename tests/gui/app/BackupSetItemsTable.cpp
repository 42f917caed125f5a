// What the backup-set list shows of an item record and how it orders the records: the cells of
// every column, the states' texts and colours, and the sort in both directions with its fall-back
// to the other columns. Runs with TZ=Asia/Tokyo and the en_US locale.

#include "gui/app/BackupSetItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
CFileInfo Item(const std::string& strName, int nType, int nState, uint64_t nSize = 0)
{
    CFileInfo info;
    info.strName = strName;
    info.strLocalPath = "C:\\Data\\" + strName;
    info.strRemotePath = "Data/" + strName;
    info.nType = nType;
    info.nState = nState;
    info.nLocalSize = nSize;
    return info;
}

WinFileTime RecordTime(WORD wHour)
{
    // The fields are year, month, day of week, day, hour, minute, second and milliseconds.
    // SystemTimeToFileTime ignores the day of week, the 2 here.
    SYSTEMTIME st = {2006, 10, 2, 10, wHour, 5, 9, 0};
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    return WinFileTime(ft, true);   // the engine's records: a UTC value under the local flag
}

// Takes a copy, so the caller's items keep their order for the next case. It also gives the
// reference order that SortFileInfos is measured against below.
std::vector<std::string> Sorted(std::vector<CFileInfo> items, int nColumn, int nDirection)
{
    std::sort(items.begin(), items.end(), CFileInfoLess{nColumn, nDirection});
    std::vector<std::string> names;
    for (const CFileInfo& info : items)
        names.push_back(info.strName);
    return names;
}
}   // namespace

TEST(BackupSetItems, CellTextsOfEveryColumn)
{
    CFileInfo file = Item("a.txt", 1, FILE_STATE_BACKED_UP, 1536);
    file.ftFile = RecordTime(8);
    // A record kept from a run that could not read the file's size holds the all-ones "unknown".
    CFileInfo unread = Item("b.txt", 1, FILE_STATE_MISSING_LOCALLY, UINT64_MAX);
    CFileInfo reg = Item("Run.reg", 2, FILE_STATE_MISSING_IN_BACKUP);
    // The display name is expected in place of both the name and the local path.
    reg.strDisplayName = "HKEY_CURRENT_USER\\Software\\Run";
    struct Case
    {
        const CFileInfo* pInfo;
        int nColumn;
        const char* pszText;
    };
    // 1536 bytes are 1.5 * 1024. 08:05:09 plus Tokyo's nine hours is 17:05:09. Column 9 is none of
    // the eight and gives an empty text, as does a time that was never set or an unknown size.
    const Case cases[] = {
        {&file, SET_COLUMN_NAME, "a.txt"},
        {&file, SET_COLUMN_STATE, "Backed Up"},
        {&file, SET_COLUMN_LOCAL_PATH, "C:\\Data\\a.txt"},
        {&file, SET_COLUMN_REMOTE_PATH, "Data/a.txt"},
        {&file, SET_COLUMN_MODIFIED, "10/10/2006 5:05:09 PM"},   // 08:05:09 UTC in Tokyo
        {&file, SET_COLUMN_LAST_RUN, ""},
        {&file, SET_COLUMN_SIZE, "1.50 KB"},
        {&file, SET_COLUMN_TYPE, "File"},
        {&file, 9, ""},
        {&reg, SET_COLUMN_NAME, "HKEY_CURRENT_USER\\Software\\Run"},
        {&reg, SET_COLUMN_LOCAL_PATH, "HKEY_CURRENT_USER\\Software\\Run"},
        {&reg, SET_COLUMN_REMOTE_PATH, ""},   // not in the backup yet
        {&reg, SET_COLUMN_TYPE, "Registry"},
        {&reg, SET_COLUMN_SIZE, "0 B"},
        {&unread, SET_COLUMN_SIZE, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pszText, GetFileInfoColumnText(*c.pInfo, c.nColumn).str()) << c.pInfo->strName << " " << c.nColumn;
}

TEST(BackupSetItems, StateTextsAndColours)
{
    // The position in this list is the state's number, so the order of the rows matters: state 3
    // is "Backed Up".
    const std::vector<std::pair<const char*, COLORREF>> expected = {
        {"Unknown", RGB(0, 0, 0)},
        {"Missing in Backup", RGB(200, 0, 200)},
        {"Modified", RGB(200, 0, 200)},
        {"Backed Up", RGB(0, 0, 128)},
        {"Error", RGB(255, 0, 0)},
        {"Missing Locally", RGB(0, 128, 0)},
        {"Partially Backed Up", RGB(153, 51, 153)},
        {"Empty", RGB(153, 153, 153)},
        {"Refreshing", RGB(0, 0, 0)},
    };
    for (int nState = 0; nState < (int)expected.size(); ++nState)
    {
        EXPECT_EQ(expected[nState].first, GetBackupStateText(nState).str());
        EXPECT_EQ(expected[nState].second, GetBackupStateColor(nState));
    }
    // Numbers just below, just above and far outside 0 to 8 fall back to the text and colour of
    // state 0.
    for (int nState : {-1, 9, 1000})
    {
        EXPECT_EQ("Unknown", GetBackupStateText(nState).str());
        EXPECT_EQ(RGB(0, 0, 0), GetBackupStateColor(nState));
    }
}

TEST(BackupSetItems, KindsStayInOrderAndEqualKeysFallBackToTheOtherColumns)
{
    const std::vector<CFileInfo> items = {
        Item("b.txt", 1, FILE_STATE_MODIFIED, 10),  Item("Run.reg", 2, FILE_STATE_BACKED_UP, 5),
        Item("A.txt", 1, FILE_STATE_BACKED_UP, 30), Item("zeta", 0, FILE_STATE_EMPTY),
        Item("alpha", 0, FILE_STATE_BACKED_UP),     Item("c.txt", 1, FILE_STATE_MODIFIED, 20),
    };
    struct Case
    {
        int nColumn;
        int nDirection;
        std::vector<std::string> names;
    };
    // The type comes before any column: 0, then 1, then 2 in both directions, which leaves Run.reg
    // last even in a reversed list. Direction -1 is ascending and 1 descending. By size descending
    // the files go 30, 20, 10, while zeta and alpha both have size 0 and are ordered by name,
    // descending as well.
    const Case cases[] = {
        {SET_COLUMN_NAME, -1, {"alpha", "zeta", "A.txt", "b.txt", "c.txt", "Run.reg"}},
        {SET_COLUMN_NAME, 1, {"zeta", "alpha", "c.txt", "b.txt", "A.txt", "Run.reg"}},
        {SET_COLUMN_SIZE, 1, {"zeta", "alpha", "A.txt", "c.txt", "b.txt", "Run.reg"}},
        // Equal states fall back to the names, in the same direction.
        {SET_COLUMN_STATE, -1, {"alpha", "zeta", "b.txt", "c.txt", "A.txt", "Run.reg"}},
        {SET_COLUMN_STATE, 1, {"zeta", "alpha", "A.txt", "c.txt", "b.txt", "Run.reg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, Sorted(items, c.nColumn, c.nDirection)) << c.nColumn << " " << c.nDirection;
}

TEST(BackupSetItems, TimesCompareInOneForm)
{
    CFileInfo early = Item("early", 1, FILE_STATE_BACKED_UP);
    CFileInfo late = Item("late", 1, FILE_STATE_BACKED_UP);
    early.ftFile = RecordTime(8);
    late.ftFile = RecordTime(9);
    EXPECT_EQ(-1, CompareFileInfo(early, late, SET_COLUMN_MODIFIED));
    EXPECT_EQ(1, CompareFileInfo(late, early, SET_COLUMN_MODIFIED));
    // The same instant held once in UTC form is equal.
    CFileInfo utc = early;
    // In Tokyo the conversion turns 08:05:09 on the 10th into 23:05:09 on the 9th. Comparing the
    // raw values would therefore call the two different.
    utc.ftFile.SetLocal(false);
    EXPECT_EQ(0, CompareFileInfo(early, utc, SET_COLUMN_MODIFIED));
    EXPECT_EQ(0, CompareFileInfo(early, early, SET_COLUMN_LAST_RUN));
}

// Holds SortFileInfos to the order that std::sort gives with CFileInfoLess. The Latin-1 letters
// are written as octal escapes, which end after three digits; a hexadecimal escape would also
// swallow the c of \351clair.
TEST(BackupSetItems, TheViewsSortKeepsThePredicatesOrderInEveryColumnAndDirection)
{
    // Names that an ordinal or ASCII-only comparison would order differently: case, hyphens and
    // apostrophes, digits, and Latin-1 letters.
    const char* const names[] = {
        "co-op",   "coop",   "co_op", "co'op", "\304pfel",  "apfel",  "Zebra",
        "zebra2",  "10.txt", "9.txt", "~tmp",  "\351clair", "eclair", "Stra\337e",
        "strasse", "a b",    "a.b",   "ab",    "AB",        "Ab.reg", "b",
    };
    std::vector<CFileInfo> items;
    uint64_t nSize = 7;
    for (const char* pszName : names)
    {
        // The place in the list spreads types 0 to 2 and states 1 to 4 over the names, so equal
        // values turn up and other columns have to settle the ties.
        const int nType = (int)(items.size() % 3);
        const int nState = (int)(items.size() % 4) + 1;
        // Gives 23, 34, 84 and so on. The 21 sizes are all different, so a fall-back to the size
        // leaves no tie for std::sort, which keeps no fixed order among equal items.
        items.push_back(Item(pszName, nType, nState, nSize = nSize * 31 % 97));
        // The new item is already counted here, so the hours run 1, 2, 3, 4, 0 and repeat.
        items.back().ftFile = RecordTime((WORD)(items.size() % 5));
    }
    for (int nColumn = 1; nColumn <= SET_COLUMN_COUNT; ++nColumn)
        for (int nDirection : {-1, 1})
        {
            std::vector<CFileInfo> sorted = items;
            SortFileInfos(sorted, nColumn, nDirection);
            std::vector<std::string> order;
            for (const CFileInfo& info : sorted)
                order.push_back(info.strName);
            EXPECT_EQ(Sorted(items, nColumn, nDirection), order) << nColumn << " " << nDirection;
        }
}
