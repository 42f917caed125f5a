#pragma once
// How the backup and restore actions tell the backup manager that one file is done, so that its
// record of backed-up files follows every transfer.

#include "engine/ActionStatus.h"
#include "engine/OperationType.h"

#include <cstdint>
#include <string>

class IOperationObserver
{
public:
    // strRemoteFile is the full remote path of what holds the file (the file, its archive or
    // their encrypted form); nRemoteFileSize is that stored file's size.
    virtual void OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile,
                                      const std::string& strRemoteFile, uint64_t nRemoteFileSize) = 0;

protected:
    virtual ~IOperationObserver() {}
};
