#pragma once
// ITransferEngine: one set of file operations over every kind of destination. Remote paths
// are absolute paths in the destination's own form; local paths are Windows paths.
// Implementations may be closed from a second thread while an operation runs: the running
// operation then ends with a failure.

#include "foundation/ErrorID.h"
#include "foundation/HostInfo.h"
#include "foundation/Log.h"
#include "foundation/ProgressHandler.h"
#include "transfer/FTPListing.h"

// windows.h (through the listing) renames DeleteFile to DeleteFileA in every includer alike.
#include <windows.h>

#include <string>

class ITransferEngine
{
public:
    virtual ~ITransferEngine() {}
    // Opens the connection; pLog may be null.
    virtual ErrorID Create(ILog* pLog, const HostInfo& info) = 0;
    virtual ErrorID Close() = 0;
    // Creates every missing remote folder of the path first. pHandler may be null.
    virtual ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                               const std::string& strRemotePath) = 0;
    // Creates every missing local folder; an existing local file is replaced, also a read-only one.
    virtual ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                 const std::string& strRemotePath) = 0;
    // At least the name (last path component) and the size; a missing file is a failure.
    virtual ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info) = 0;
    virtual ErrorID DeleteFile(const std::string& strRemotePath) = 0;
    // Removes an empty folder; no implementation removes contents.
    virtual ErrorID DeleteFolder(const std::string& strRemotePath) = 0;
    virtual ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing) = 0;
    // Where the connection started; empty for a local or network folder.
    virtual ErrorID GetHomeFolder(std::string& strFolder) = 0;
};
