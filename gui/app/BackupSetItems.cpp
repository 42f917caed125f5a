/*
 * Turns item records into cell texts and colours and puts them in the order of a chosen column.
 * One table, indexed by state, serves both text and colour. Records are ordered on two paths,
 * CFileInfoLess for a single pair and SortFileInfos for a whole vector. Both go by type, then the
 * chosen column, then columns 1 to 8, so a change to that rule must be made in both.
 */
#include "gui/app/BackupSetItems.h"

#include "gui/app/DisplayFormat.h"
#include "model/SourceInfo.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace
{

struct StateLook
{
    const char* pszText;
    COLORREF crText;
};

// The position in the table is the state's value, so an entry put in the middle would shift the
// text and colour of those after it.
const StateLook kStateLooks[] = {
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

const StateLook& GetStateLook(int nState)
{
    if (nState < 0 || nState >= (int)std::size(kStateLooks))
        return kStateLooks[FILE_STATE_UNKNOWN];
    return kStateLooks[nState];
}

// The engine's records hold the file system's UTC values under the local flag; taken at their
// word they would show off by the time-zone offset.
CString FormatRecordTime(const WinFileTime& t)
{
    return CString(FormatFileTime(WinFileTime(t.time, false)));
}

template <typename T>
int CompareValues(const T& a, const T& b)
{
    // Compares instead of subtracting: the difference of two unsigned 64-bit sizes would wrap and
    // lose its sign.
    return a > b ? 1 : (a < b ? -1 : 0);
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    return CompareValues(::lstrcmpiA(a.c_str(), b.c_str()), 0);
}

int CompareTimes(const WinFileTime& a, const WinFileTime& b)
{
    // SetLocal changes the object it is called on, so it works on copies and the fallback below
    // still has the times as given.
    WinFileTime left = a;
    WinFileTime right = b;
    // Two times that cannot be brought to one kind are compared as they stand: a sort needs an
    // order that does not depend on which of the two comes first.
    if (right.SetLocal(left.bLocal) != ERR_OK && left.SetLocal(right.bLocal) != ERR_OK)
        return CompareValues(::CompareFileTime(&a.time, &b.time), 0L);
    return CompareValues(::CompareFileTime(&left.time, &right.time), 0L);
}

// The text a text column compares, or null for the other columns.
std::string CFileInfo::*GetCompareText(int nColumnId)
{
    switch (nColumnId)
    {
    case SET_COLUMN_NAME: return &CFileInfo::strName;
    case SET_COLUMN_LOCAL_PATH: return &CFileInfo::strLocalPath;
    case SET_COLUMN_REMOTE_PATH: return &CFileInfo::strRemotePath;
    default: return nullptr;
    }
}

// Keys that order the texts as lstrcmpi does when compared byte by byte: the texts in the thread
// locale's ANSI code page, widened, then mapped to case-blind sort keys.
std::vector<std::string> MakeSortKeys(const std::vector<CFileInfo>& items, int nColumnId, LCID lcid)
{
    // Stays CP_ACP when the locale lookup fails.
    UINT nCodePage = CP_ACP;
    ::GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, (LPSTR)&nCodePage, sizeof(nCodePage));
    // Null for a column that is not text, so the caller must check the column first, as
    // SortFileInfos does.
    std::string CFileInfo::*const pText = GetCompareText(nColumnId);
    std::vector<std::string> keys(items.size());
    std::wstring strWide;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const std::string& strText = items[i].*pText;
        // Each conversion runs twice, first for the length and then into the buffer. An empty text
        // gives length 0 and so an empty key, which sorts before the others.
        strWide.resize(::MultiByteToWideChar(nCodePage, 0, strText.data(), (int)strText.size(), nullptr, 0));
        ::MultiByteToWideChar(nCodePage, 0, strText.data(), (int)strText.size(), &strWide[0], (int)strWide.size());
        std::string& strKey = keys[i];
        // With LCMAP_SORTKEY the lengths returned and passed for the destination count bytes, not
        // wide characters, hence the plain string as buffer.
        strKey.resize(
            ::LCMapStringW(lcid, LCMAP_SORTKEY | NORM_IGNORECASE, strWide.data(), (int)strWide.size(), nullptr, 0));
        ::LCMapStringW(lcid, LCMAP_SORTKEY | NORM_IGNORECASE, strWide.data(), (int)strWide.size(), (LPWSTR)&strKey[0],
                       (int)strKey.size());
    }
    return keys;
}

}   // namespace

CString GetBackupStateText(int nState)
{
    return GetStateLook(nState).pszText;
}

COLORREF GetBackupStateColor(int nState)
{
    return GetStateLook(nState).crText;
}

int GetBackupStateCount()
{
    // The view measures the texts of these states to size its State column, so a longer text in
    // the table widens that column.
    return (int)std::size(kStateLooks);
}

CString GetFileInfoColumnText(const CFileInfo& info, int nColumnId)
{
    switch (nColumnId)
    {
    // A display name, where there is one, replaces both the name and the local path.
    case SET_COLUMN_NAME: return info.strDisplayName.empty() ? info.strName : info.strDisplayName;
    case SET_COLUMN_STATE: return GetBackupStateText(info.nState);
    case SET_COLUMN_LOCAL_PATH: return info.strDisplayName.empty() ? info.strLocalPath : info.strDisplayName;
    case SET_COLUMN_REMOTE_PATH:
        return info.nState == FILE_STATE_MISSING_IN_BACKUP ? std::string() : info.strRemotePath;
    case SET_COLUMN_MODIFIED: return FormatRecordTime(info.ftFile);
    case SET_COLUMN_LAST_RUN: return FormatRecordTime(info.ftLastOperation);
    // A size the engine could not read is none, not billions of gigabytes.
    case SET_COLUMN_SIZE: return info.nLocalSize == UINT64_MAX ? std::string() : FormatFileSize(info.nLocalSize);
    case SET_COLUMN_TYPE: return GetSourceTypeName(info.nType);
    default: return CString();
    }
}

int CompareFileInfo(const CFileInfo& a, const CFileInfo& b, int nColumnId)
{
    switch (nColumnId)
    {
    case SET_COLUMN_NAME: return CompareNoCase(a.strName, b.strName);
    // Orders by the state's number, not by its text: "Modified" (2) counts as smaller than "Backed
    // Up" (3).
    case SET_COLUMN_STATE: return CompareValues(a.nState, b.nState);
    case SET_COLUMN_LOCAL_PATH: return CompareNoCase(a.strLocalPath, b.strLocalPath);
    case SET_COLUMN_REMOTE_PATH: return CompareNoCase(a.strRemotePath, b.strRemotePath);
    case SET_COLUMN_MODIFIED: return CompareTimes(a.ftFile, b.ftFile);
    case SET_COLUMN_LAST_RUN: return CompareTimes(a.ftLastOperation, b.ftLastOperation);
    // A size that could not be read is UINT64_MAX and so compares as the greatest, though its cell
    // is blank.
    case SET_COLUMN_SIZE: return CompareValues(a.nLocalSize, b.nLocalSize);
    case SET_COLUMN_TYPE: return CompareValues(a.nType, b.nType);
    default: return 0;
    }
}

int CFileInfoCompare(const CFileInfo& a, const CFileInfo& b, int nColumnId)
{
    int nResult = CompareFileInfo(a, b, nColumnId);
    // Two records with equal states, sorted by state, are told apart by name first. The chosen
    // column comes up again in the loop and simply gives 0 once more.
    for (int nNext = 1; nResult == 0 && nNext <= SET_COLUMN_COUNT; ++nNext)
        nResult = CompareFileInfo(a, b, nNext);
    return nResult;
}

bool CFileInfoLess::operator()(const CFileInfo& a, const CFileInfo& b) const
{
    if (a.nType != b.nType)
        return a.nType < b.nType;
    // Sizes 5 and 9 with direction -1 compare as -1, the product is 1, and 5 goes first. Equal
    // records give 0 and false both ways round, as a sort predicate must.
    return CFileInfoCompare(a, b, nColumn) * nDirection > 0;
}

void SortFileInfos(std::vector<CFileInfo>& items, int nColumn, int nDirection)
{
    // lstrcmpi converts and weighs both texts at every comparison; a sort key does it once.
    const bool bText = GetCompareText(nColumn) != nullptr;
    const std::vector<std::string> keys =
        bText ? MakeSortKeys(items, nColumn, ::GetThreadLocale()) : std::vector<std::string>();
    auto compareColumn = [&](size_t a, size_t b) {
        // Sort keys must be compared as unsigned bytes, which std::string::compare does.
        // CompareValues brings its result to 1, 0 or -1.
        return bText ? CompareValues(keys[a].compare(keys[b]), 0) : CompareFileInfo(items[a], items[b], nColumn);
    };
    // Sorts indices, not records: keys[i] belongs to items[i] only while the records stay in
    // place.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (items[a].nType != items[b].nType)
            return items[a].nType < items[b].nType;
        int nResult = compareColumn(a, b);
        for (int nNext = 1; nResult == 0 && nNext <= SET_COLUMN_COUNT; ++nNext)
            nResult = CompareFileInfo(items[a], items[b], nNext);
        return nResult * nDirection > 0;
    });
    // Records are moved only now, since the comparisons above read them. Each index occurs once in
    // the order, so no record is taken twice.
    std::vector<CFileInfo> sorted;
    sorted.reserve(items.size());
    for (size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}
