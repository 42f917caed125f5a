#pragma once
// The whole configuration of a backup set: where, how, what, when, and what to do around a
// backup. The GUI edits it, the engine keeps it and stores it with every backup.

#include "foundation/ActionsConfig.h"
#include "foundation/BackupConfig.h"
#include "foundation/HostInfo.h"
#include "model/BackupSource.h"
#include "model/ScheduleInfo.h"

class CStaticProperties
{
public:
    // Field by field, as the engine compares a new configuration; the encryption password is
    // not part of it.
    bool operator==(const CStaticProperties& other) const;
    bool operator!=(const CStaticProperties& other) const { return !(*this == other); }

    HostInfo host;
    CBackupConfig config;
    CBackupSource source;
    CScheduleConfig schedule;
    CActionsConfig actions;
};

bool SameSchedule(const CScheduleConfig& a, const CScheduleConfig& b);

// Host, backup options, source, schedule, actions.
ErrorID WriteStaticProperties(ISerialStream64Out* pOut, int nVersion, const CStaticProperties& props);
ErrorID ReadStaticProperties(ISerialStream64In* pIn, int nVersion, CStaticProperties& props);
