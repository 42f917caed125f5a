#pragma once
// The commands that add roots to a backup source: files, a folder, a registry key, the user's
// Windows profile and the special sources. The What page and the main view share them; they open
// dialogs and change only the source. Each returns true when the source gained a root. Paths the
// source refuses (already inside a root, not readable) are named to the user in one message.

#include "model/BackupSource.h"

#include <string>
#include <vector>

bool AddFilesToSource(CBackupSource& source);
bool AddFolderToSource(CBackupSource& source);
bool AddRegistryKeyToSource(CBackupSource& source);
bool AddWindowsProfileToSource(CBackupSource& source);
bool AddIcqToSource(CBackupSource& source);
bool AddOutlookToSource(CBackupSource& source);
bool AddOutlookExpressToSource(CBackupSource& source);

// Adds each path as a root; refused paths are shown in one message. True when any was added.
bool AddRootsToSource(CBackupSource& source, const std::vector<std::string>& paths);
