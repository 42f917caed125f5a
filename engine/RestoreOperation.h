#pragma once
// A whole restore: plan, run the script, and say whether every chosen file came back.

// Winsock (through the reference count) must come before any windows.h.
#include "transfer/RefCounted.h"

#include "engine/BackupItem.h"
#include "engine/BasicProgressControl.h"
#include "engine/ScriptContext.h"
#include "foundation/Log.h"
#include "foundation/RestoreTarget.h"

// Runs with the given context (its stop flag is cleared first). The result line and the
// progress account's state tell the outcome: a file that was left out, could not be prepared or
// failed makes it "Restore finished with errors.". Returns 0 unless no script could be built.
ErrorID RunRestore(CScriptContext& context, ILog* pLog, CBasicProgressControl* pProgress, CBackupItem& item,
                   const CRestoreTarget& target);
