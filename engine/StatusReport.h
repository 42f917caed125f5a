#pragma once
// The e-mail report of a backup: the progress account's final status as a short text, mailed to
// the set's recipients through the set's SMTP server.

#include "engine/BackupCommands.h"

#include <string>

// "*** Backup Status: ***" with the state, the status text, the start and finish times and the
// share of identical files; a backup that could not back up some files says how many.
std::string FormatStatusReport(CBasicProgressControl& progress);

// The first recipient of To (";" or "," between them) gets the report, the others a copy.
// ERR_INVALID_ARG without a recipient (nothing logged), and when the connection or the sending
// failed (with an error line).
ErrorID SendStatusReport(const CBackupCommandContext& context, const CNotificationConfig& notification);
