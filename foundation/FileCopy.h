#pragma once
// A file copy of our own, made in chunks, that a stop from another thread ends within one chunk.
// The system's copy routine cannot be relied on for that: wine's looks at its cancel flag only
// before the copy begins, so a stop waited for the whole of a large file.

#include "foundation/ErrorID.h"

#include <windows.h>

#include <string>

// Copies the file as the system's copy routine does without a progress routine: the copy gets
// the source's attributes and last write time, and an existing destination is replaced unless
// bFailIfExists asks to keep it (ERROR_FILE_EXISTS). Setting *pbCancel (may be null) stops the
// copy at the next chunk with ERROR_REQUEST_ABORTED. A copy that fails or stops after it made
// the destination removes it: no partial copy is left under the destination's name.
ErrorID CopyFileInChunks(const std::string& strSource, const std::string& strDestination, const volatile BOOL* pbCancel,
                         bool bFailIfExists);
