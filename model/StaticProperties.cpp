/*
 * Compares, writes and reads the full configuration of a backup set by passing each of its five
 * parts to that part's own function. Writer and reader must keep the same order of parts, and both
 * stop at the first result other than ERR_OK.
 */
#include "model/StaticProperties.h"

#include "model/BackupSourceRecord.h"

#include <cstring>

bool SameSchedule(const CScheduleConfig& a, const CScheduleConfig& b)
{
    // SYSTEMTIME is eight WORDs without padding, so comparing bytes compares the fields. The day
    // of the week and the milliseconds count too: two starts at the same second that differ in
    // either are different schedules.
    return a.bEnabled == b.bEnabled && a.schedule.nType == b.schedule.nType && a.schedule.nParam == b.schedule.nParam &&
           std::memcmp(&a.schedule.stStart, &b.schedule.stStart, sizeof(SYSTEMTIME)) == 0;
}

bool CStaticProperties::operator==(const CStaticProperties& other) const
{
    return host == other.host && config == other.config && source == other.source &&
           SameSchedule(schedule, other.schedule) && actions == other.actions;
}

ErrorID WriteStaticProperties(ISerialStream64Out* pOut, int nVersion, const CStaticProperties& props)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteHostInfo(pOut, nVersion, props.host);
    if (nResult == ERR_OK)
        nResult = WriteBackupConfig(pOut, nVersion, props.config);
    if (nResult == ERR_OK)
        nResult = WriteBackupSource(pOut, nVersion, props.source);
    if (nResult == ERR_OK)
        nResult = WriteScheduleConfig(pOut, nVersion, props.schedule);
    if (nResult == ERR_OK)
        nResult = WriteActionsConfig(pOut, nVersion, props.actions);
    return nResult;
}

ErrorID ReadStaticProperties(ISerialStream64In* pIn, int nVersion, CStaticProperties& props)
{
    if (nVersion <= 0)
        return ERR_OK;
    // Parts are read straight into props, so after a failure the earlier parts are new and the
    // later ones still hold their old values.
    ErrorID nResult = ReadHostInfo(pIn, nVersion, props.host);
    if (nResult == ERR_OK)
        nResult = ReadBackupConfig(pIn, nVersion, props.config);
    if (nResult == ERR_OK)
        nResult = ReadBackupSource(pIn, nVersion, props.source);
    if (nResult == ERR_OK)
        nResult = ReadScheduleConfig(pIn, nVersion, props.schedule);
    if (nResult == ERR_OK)
        nResult = ReadActionsConfig(pIn, nVersion, props.actions);
    return nResult;
}
