#pragma once
// Every path that the engine computes at a destination (from a record, a root's name, a version
// folder or its template) must lie in the destination folder: an upload, a folder made on the
// way, a deletion or a clean-up reaches nothing else. The names come from settings files, from
// exported configurations and from copies at destinations, which anybody may have written;
// "..\" in one of them would otherwise let a clean-up delete the user's files beside the
// destination. The rule is IsPathConfined's, the one a restore applies to what it reads.

#include "engine/BackupItem.h"
#include "foundation/HostInfo.h"

#include <string>

// True when the remote path lies in the destination's folder or below it.
bool IsInDestination(const HostInfo& host, const std::string& strRemotePath);

// The first name of the set that would lead outside its destination folder or that names a
// device there (which is no place in it either), in the order the user meets them: the version
// folder's template, the recorded version folder, the names of the source's roots, then the
// records' stored names. Empty when every name stays inside.
std::string FindNameOutsideDestination(CBackupItem& item);
// The same for a new configuration of a set whose record is kept: its template and its roots.
std::string FindNameOutsideDestination(const CStaticProperties& props);

// True when the record's stored name, placed as the set places it, lies in the destination folder.
bool IsRecordInDestination(const CBackupItem& item, const CFileInfo& record);

// "the name '..\a.txt' would lead outside the destination folder 'C:\Backup\'.", to follow a
// sentence's start; a device name is called what it is.
std::string DescribeNameOutsideDestination(const HostInfo& host, const std::string& strName);

// Why the engine does not take a set, to follow a sentence's start, with the code it answers; no
// code and no text when it takes it. A folder destination must be a full path: any other folder
// is found from the engine's working folder, where a clean-up would delete the user's files. An
// empty folder is a set whose destination is not chosen yet, which is fine as long as its record
// names no copies; a server's folder may be empty or relative (its login folder and below).
struct SetRefusal
{
    ErrorID nReason = ERR_OK;
    std::string strText;
};
// A whole set: from the settings file or an exported configuration.
SetRefusal CheckSetToLoad(CBackupItem& item);
// A new configuration for the present set, whose record it keeps only at the same destination.
SetRefusal CheckNewConfiguration(const CStaticProperties& props);
