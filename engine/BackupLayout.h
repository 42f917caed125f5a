#pragma once
// Where a backup puts things at the destination, as pure text: the set's remote folder, the name
// that each stored file or archive gets, and the remote paths that the file records keep. The
// backup run writes by these rules and a restore on another computer finds files by them.

#include "foundation/HostInfo.h"

#include <cstdint>
#include <string>

// The name of the archive that holds a whole folder (0x02) or the whole set (0x08): the last
// component of the remote folder, "vkfiles" at the destination's top.
std::string GetFolderArchiveName(const std::string& strRemoteFolder);

// The name that a target's upload gets in its remote folder: the file's own name, or with zip
// options the archive's name + ".zip", and ".enc" after either when encrypting. strFirstFile is
// the target's first local file (the only one unless a folder or set archive is written).
std::string GetStoredFileName(int32_t nOptions, const std::string& strRemoteFolder, const std::string& strFirstFile);

// True when the options pack the target's files into one zip archive.
bool IsZipped(int32_t nOptions);
// True when a target may hold more than one local file.
bool IsGroupArchive(int32_t nOptions);

// The set's remote folder of a run: the destination folder, then the version folder and "\"
// when versions are on. "\" stands for the separator of every kind of destination.
std::string GetSetRemoteFolder(const HostInfo& info, bool bTimeStamped, const std::string& strTimeStampFolder);

// The set's folder when a restore is asked from a typed folder that may be one of the set's version
// folders: the folder that holds the typed one when the typed folder's last component is the
// version folder's name (compared as the destination compares names: a local folder in any case,
// a server's exactly), the typed folder as it stands otherwise. The name comes from the copy at
// the destination, so it never reaches higher than that one step, and the typed text keeps its
// case (servers tell "Set1" from "set1").
std::string GetFolderHoldingVersion(const HostInfo& info, const std::string& strVersionFolder);

// A stored file's path relative to the set's remote folder, in the form the records keep: "/"
// between components for plain FTP, "\" for every other kind of destination. The first
// strSetFolder.size() characters of strRemoteFile are dropped without looking at them.
std::string GetRecordRemotePath(const std::string& strRemoteFile, const std::string& strSetFolder,
                                int32_t nProtocol);

// A folder record's remote path: the relative folder with a closing "\" on a local or network
// folder and "/" on a server.
std::string GetFolderRecordRemotePath(const std::string& strRelativeFolder, int32_t nProtocol);

// The full remote path of a record's remote path: destination folder, the last version folder
// with the destination folder's own separator, then the record's path.
std::string GetFullRemotePath(const HostInfo& info, const std::string& strLastTimeStamp,
                              const std::string& strRecordPath);
