#pragma once
// File operations on paths given as text.

#include "foundation/ErrorID.h"
#include "foundation/FileCopy.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The size that a directory listing reports for the path; all bits set when nothing is found.
uint64_t QueryFileSize(const std::string& strPath);
// Creates every missing folder of the path (a network path's server and share must be named).
ErrorID CreateFolderPath(const std::string& strPath);
// Deletes a file even when it is read-only; a file that is not there counts as deleted.
ErrorID DeleteFileForce(const std::string& strPath);
// Puts a complete file in place of the destination, which may be read-only; both lie on one
// volume. A failure leaves the destination as it was.
ErrorID MoveFileReplacing(const std::string& strComplete, const std::string& strDestination);

// Copies a file, creating the destination's folders first. An existing destination is replaced
// only once the copy is complete, so it survives a failed or cancelled copy. Setting *pbCancel
// from another thread stops the copy with ERROR_REQUEST_ABORTED.
ErrorID CopyFileCreatingPath(const std::string& strSource, const std::string& strDestination, BOOL* pbCancel);
// The same, reading into the caller's buffer: a caller that copies many files passes one. The
// source, once open, passes checkSource (may be empty) before anything is written.
ErrorID CopyFileCreatingPath(const std::string& strSource, const std::string& strDestination, BOOL* pbCancel,
                             CCopyBuffer& buffer, const CopySourceCheck& checkSource = CopySourceCheck());
// The same, with the copy made under strCopyName, a name of the caller's own in the destination's
// folder that is not there yet (ERROR_FILE_EXISTS when it is, and that file is left alone).
ErrorID CopyFileCreatingPathVia(const std::string& strSource, const std::string& strDestination,
                                const std::string& strCopyName, BOOL* pbCancel, CCopyBuffer& buffer);
