#include "gui/app/BackupSetItems.h"

#include "gui/app/DisplayFormat.h"
#include "model/SourceInfo.h"

#include <iterator>

namespace
{

struct StateLook
{
    const char* pszText;
    COLORREF crText;
};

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
    return a > b ? 1 : (a < b ? -1 : 0);
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    return CompareValues(::lstrcmpiA(a.c_str(), b.c_str()), 0);
}

int CompareTimes(const WinFileTime& a, const WinFileTime& b)
{
    WinFileTime left = a;
    WinFileTime right = b;
    if (right.SetLocal(left.bLocal) != ERR_OK && left.SetLocal(right.bLocal) != ERR_OK)
        return -1;
    return CompareValues(::CompareFileTime(&left.time, &right.time), 0L);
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

CString GetFileInfoColumnText(const CFileInfo& info, int nColumnId)
{
    switch (nColumnId)
    {
    case SET_COLUMN_NAME: return info.strDisplayName.empty() ? info.strName : info.strDisplayName;
    case SET_COLUMN_STATE: return GetBackupStateText(info.nState);
    case SET_COLUMN_LOCAL_PATH: return info.strDisplayName.empty() ? info.strLocalPath : info.strDisplayName;
    case SET_COLUMN_REMOTE_PATH:
        return info.nState == FILE_STATE_MISSING_IN_BACKUP ? std::string() : info.strRemotePath;
    case SET_COLUMN_MODIFIED: return FormatRecordTime(info.ftFile);
    case SET_COLUMN_LAST_RUN: return FormatRecordTime(info.ftLastOperation);
    case SET_COLUMN_SIZE: return FormatFileSize(info.nLocalSize);
    case SET_COLUMN_TYPE: return GetSourceTypeName(info.nType);
    default: return CString();
    }
}

int CompareFileInfo(const CFileInfo& a, const CFileInfo& b, int nColumnId)
{
    switch (nColumnId)
    {
    case SET_COLUMN_NAME: return CompareNoCase(a.strName, b.strName);
    case SET_COLUMN_STATE: return CompareValues(a.nState, b.nState);
    case SET_COLUMN_LOCAL_PATH: return CompareNoCase(a.strLocalPath, b.strLocalPath);
    case SET_COLUMN_REMOTE_PATH: return CompareNoCase(a.strRemotePath, b.strRemotePath);
    case SET_COLUMN_MODIFIED: return CompareTimes(a.ftFile, b.ftFile);
    case SET_COLUMN_LAST_RUN: return CompareTimes(a.ftLastOperation, b.ftLastOperation);
    case SET_COLUMN_SIZE: return CompareValues(a.nLocalSize, b.nLocalSize);
    case SET_COLUMN_TYPE: return CompareValues(a.nType, b.nType);
    default: return 0;
    }
}

int CFileInfoCompare(const CFileInfo& a, const CFileInfo& b, int nColumnId)
{
    int nResult = CompareFileInfo(a, b, nColumnId);
    for (int nNext = 1; nResult == 0 && nNext <= SET_COLUMN_COUNT; ++nNext)
        nResult = CompareFileInfo(a, b, nNext);
    return nResult;
}

bool CFileInfoLess::operator()(const CFileInfo& a, const CFileInfo& b) const
{
    if (a.nType != b.nType)
        return a.nType < b.nType;
    return CFileInfoCompare(a, b, nColumn) * nDirection > 0;
}
