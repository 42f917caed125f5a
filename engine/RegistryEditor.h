#pragma once
// Registry keys of a backup set travel as ".reg" files that the system's registry editor writes
// and reads back. The engine treats such a file like any other file of the set.

#include "foundation/ErrorID.h"
#include "model/RegFilePath.h"

#include <string>
#include <windows.h>

// How long an export may take: far longer than the editor needs for the largest key, so that only
// an editor that hangs reaches it. An import has no limit: the editor asks the user first.
const DWORD REGEDIT_EXPORT_LIMIT_MS = 5 * 60 * 1000;

// Runs the registry editor once and waits for it: an export when the key is given, else an
// import of the file. The editor's own exit code tells nothing and is dropped. The wait ends
// when hStop (may be null) is set, with ERR_CANCELLED, or after dwLimitMs, with the time-out
// 0x800705B4; the editor is ended then.
ErrorID RunRegedit(const std::string& strFile, const std::string& strKey, HANDLE hStop, DWORD dwLimitMs);
// The same with the editor's program named; RunRegedit uses "regedit.exe".
ErrorID RunRegeditProgram(const std::string& strProgram, const std::string& strFile, const std::string& strKey,
                          HANDLE hStop = nullptr, DWORD dwLimitMs = INFINITE);

// The export waits REGEDIT_EXPORT_LIMIT_MS at most.
ErrorID ExportRegKey(const std::string& strKey, const std::string& strFile, HANDLE hStop = nullptr);
ErrorID ImportRegFile(const std::string& strFile, HANDLE hStop = nullptr);

// Same length and same bytes; false when either file cannot be read.
bool FilesEqual(const std::string& strFirst, const std::string& strSecond);

// Puts the source in the target's place in one step, so the old target survives a failure.
ErrorID PutFileInPlace(const std::string& strTarget, const std::string& strSource);
