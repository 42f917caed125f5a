#pragma once
// What the backup-set view shows of an item record and how it orders them: the cell text of each
// column, the text and colour of each backup state, and the sort predicate.

#include "foundation/FileInfo.h"
#include "ui/String.h"

#include <windows.h>

#include <vector>

// Column ids of the backup-set list.
enum BackupSetColumn
{
    SET_COLUMN_NAME = 1,
    SET_COLUMN_STATE = 2,
    SET_COLUMN_LOCAL_PATH = 3,
    SET_COLUMN_REMOTE_PATH = 4,
    SET_COLUMN_MODIFIED = 5,
    SET_COLUMN_LAST_RUN = 6,
    SET_COLUMN_SIZE = 7,
    SET_COLUMN_TYPE = 8,
    SET_COLUMN_COUNT = 8,
};

// "Unknown" and black for a value outside the known states.
CString GetBackupStateText(int nState);
COLORREF GetBackupStateColor(int nState);
// The states with a text of their own are 0 to this count - 1.
int GetBackupStateCount();

CString GetFileInfoColumnText(const CFileInfo& info, int nColumnId);

// Three-way comparison of one column: 1 when a's value is greater, 0 equal, -1 smaller.
int CompareFileInfo(const CFileInfo& a, const CFileInfo& b, int nColumnId);
// The column, then the columns 1 to 8 in turn while the values are equal.
int CFileInfoCompare(const CFileInfo& a, const CFileInfo& b, int nColumnId);

// Folders before files before registry items in either direction; otherwise direction 1 puts
// greater values first and -1 smaller ones.
struct CFileInfoLess
{
    int nColumn;
    int nDirection;
    bool operator()(const CFileInfo& a, const CFileInfo& b) const;
};

// Puts the records in CFileInfoLess's order, comparing the texts of a text column through sort keys
// made once per record.
void SortFileInfos(std::vector<CFileInfo>& items, int nColumn, int nDirection);
