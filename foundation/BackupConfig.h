#pragma once
// How a backup set is backed up: the option bits, the encryption password and the settings of
// the time-stamped version folders.

#include "foundation/Serialization.h"
#include "foundation/TimeStamp.h"

#include <string>

enum BackupOptionFlags
{
    BACKUP_ZIP_FILES = 0x01,          // zip each file
    BACKUP_ZIP_FOLDERS = 0x02,        // zip each folder
    BACKUP_ENCRYPT = 0x04,            // encrypt with Blowfish
    BACKUP_SINGLE_ARCHIVE = 0x08,     // one zip archive for the whole set
    BACKUP_FULL = 0x10,               // full backup every time
    BACKUP_TIME_STAMPED = 0x20,       // time-stamped version folders
};

struct CBackupConfig
{
    CBackupConfig() : nOptions(0) {}

    // The password is left out: it is not part of what a change of the set compares.
    bool operator==(const CBackupConfig& other) const
    {
        return nOptions == other.nOptions && timeStamp == other.timeStamp;
    }
    bool operator!=(const CBackupConfig& other) const { return !(*this == other); }

    bool HasOption(int32_t nFlag) const { return (nOptions & nFlag) != 0; }
    // The name of this moment's version folder when time-stamped folders are on, else empty.
    std::string GetTimeStampFolder() const;

    int32_t nOptions;          // BackupOptionFlags
    // Never serialized: it reaches the engine through the stored-password registry value.
    std::string strPassword;
    CTimeStampConfig timeStamp;
};

ErrorID WriteTimeStampConfig(ISerialStream64Out* pOut, int nVersion, const CTimeStampConfig& config);
ErrorID ReadTimeStampConfig(ISerialStream64In* pIn, int nVersion, CTimeStampConfig& config);
ErrorID WriteBackupConfig(ISerialStream64Out* pOut, int nVersion, const CBackupConfig& config);
ErrorID ReadBackupConfig(ISerialStream64In* pIn, int nVersion, CBackupConfig& config);
