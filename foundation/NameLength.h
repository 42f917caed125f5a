#pragma once
// The length of a name against what the file system of its volume takes. A file whose name is
// longer (a name of 255 characters with ".zip" or ".enc" added) cannot be made, and the system
// reports that as "file not found" or "path not found": the caller says what went wrong instead.

#include <string>

// The most characters one name may have on the volume of the full local path (a drive or network
// path); 255, as NTFS and FAT32 take, when the volume does not say.
unsigned GetMaxNameLength(const std::string& strPath);
// True when the last component of the full local path is longer than its volume takes.
bool IsNameTooLong(const std::string& strPath);

// PATH (a local or a remote path) with its last name cut to 255 characters when it is longer: a
// temporary file's name made of a user's name and a prefix or a suffix of its own. The cut takes
// out the middle and puts a checksum of the whole name there, so that two cut names stay apart;
// the end, with the extensions, stays.
std::string FitLastName(const std::string& strPath);
