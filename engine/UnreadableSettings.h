#pragma once
// A settings file that is there but cannot be read (cut short, overwritten by something else,
// written by a newer version) holds the only record of the user's set and of what was stored.
// The engine then starts with a new set, whose first save would replace that file: the file is
// moved aside first, under a name that says what it is, so that it can be sent in or put back.

#include "foundation/ErrorID.h"

#include <string>

// "backup.vkd" becomes "backup (unreadable 2026-12-16 12-30-05).vkd" beside it (with a number
// added when that name is taken). strKeptAs receives the new path; on failure the file stays.
ErrorID SetUnreadableSettingsAside(const std::string& strDataFile, std::string& strKeptAs);
