#pragma once
// Registry keys of a backup set travel as ".reg" files that the system's registry editor writes
// and reads back. The engine treats such a file like any other file of the set.

#include "foundation/ErrorID.h"
#include "model/RegFilePath.h"

#include <string>
#include <windows.h>

// Runs the registry editor once and waits for it: an export when the key is given, else an
// import of the file. The editor's own exit code tells nothing and is dropped.
ErrorID RunRegedit(const std::string& strFile, const std::string& strKey);
// The same with the editor's program named; RunRegedit uses "regedit.exe".
ErrorID RunRegeditProgram(const std::string& strProgram, const std::string& strFile, const std::string& strKey);

ErrorID ExportRegKey(const std::string& strKey, const std::string& strFile);
ErrorID ImportRegFile(const std::string& strFile);

// Same length and same bytes; false when either file cannot be read.
bool FilesEqual(const std::string& strFirst, const std::string& strSecond);

// Puts the source in the target's place in one step, so the old target survives a failure.
ErrorID PutFileInPlace(const std::string& strTarget, const std::string& strSource);
