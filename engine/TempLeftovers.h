#pragma once
// What engines that have ended left in the temporary folder. Operations keep their temporary
// files there under their process's number (a file "<number>-<name>" or a folder "<number>\")
// and remove them when they end; an engine that was killed, or whose computer lost power, in the
// middle of an operation leaves them behind: downloaded, decrypted and zipped copies of the
// user's files that nothing else would ever remove.

#include <windows.h>

#include <string>

// True when the process with that number still runs (or cannot be looked at).
bool IsProcessRunning(DWORD dwProcessId);

// The process number that a temporary entry's name carries, or 0 when it carries none.
DWORD GetTempEntryProcessId(const std::string& strName, bool bFolder);

// Removes every entry of the folder (which ends with "\") that carries the number of a process
// that has ended; a folder goes with everything in it. Entries of running processes stay.
void RemoveLeftoversOfEndedProcesses(const std::string& strTempFolder);
