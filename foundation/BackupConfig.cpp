/*
 * Stores and loads the backup settings as a sequence of fields without names, so writer and reader
 * must agree on order and version. The option bits come first, then the time-stamp settings. The
 * first error ends the sequence and is returned.
 */
#include "foundation/BackupConfig.h"

// Every field of the time-stamp settings came with version 3.
ErrorID WriteTimeStampConfig(ISerialStream64Out* pOut, int nVersion, const CTimeStampConfig& config)
{
    // Versions 1 and 2 thus hold the option bits alone.
    if (nVersion < 3)
        return ERR_OK;
    ErrorID nResult = WriteString(pOut, config.strTemplate);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, config.nKeep);
    return nResult;
}

ErrorID ReadTimeStampConfig(ISerialStream64In* pIn, int nVersion, CTimeStampConfig& config)
{
    // An older stream has no such fields; reading on would take whatever follows them. The config
    // keeps its values.
    if (nVersion < 3)
        return ERR_OK;
    ErrorID nResult = ReadString(pIn, config.strTemplate);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, config.nKeep);
    return nResult;
}

ErrorID WriteBackupConfig(ISerialStream64Out* pOut, int nVersion, const CBackupConfig& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteInt(pOut, config.nOptions);
    if (nResult == ERR_OK)
        nResult = WriteTimeStampConfig(pOut, nVersion, config.timeStamp);
    return nResult;
}

ErrorID ReadBackupConfig(ISerialStream64In* pIn, int nVersion, CBackupConfig& config)
{
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = ReadInt(pIn, config.nOptions);
    if (nResult == ERR_OK)
        nResult = ReadTimeStampConfig(pIn, nVersion, config.timeStamp);
    return nResult;
}

// Formats the current time anew on each call, so two calls can give different names; one backup
// should ask once and keep the answer.
std::string CBackupConfig::GetTimeStampFolder() const
{
    return HasOption(BACKUP_TIME_STAMPED) ? timeStamp.FormatNow() : std::string();
}
