#pragma once
// The persistent state of a backup set: its configuration, the engine's record of backed-up
// files and the last run. It is the content of the settings file and of the copy at every
// destination; an exported configuration file adds the stored password. Only the engine keeps
// and reads it, so it lives beside the record of files that it holds.

#include "engine/FileInfoManager.h"
#include "engine/PlaceProofs.h"
#include "model/StaticProperties.h"

#include <string>

class CBackupItem
{
public:
    CBackupItem();

    CStaticProperties props;
    CFileInfoManager fileInfo;
    SYSTEMTIME stLastRun;   // all zero: never ran
    // Names the set in its settings file, in the copy at its destination and in an exported
    // configuration, so that a set that finds a copy there tells its own from another set's. Empty until the set's first backup;
    // kept through every change of the set (also one that empties its record), so that a copy
    // it left at a place it comes back to is still its own. Files written before it existed end
    // without it.
    std::string strIdentity;
    // What this engine found at the set's places since it took the set in; in no file.
    CPlaceProofs placeProofs;
    // A configuration downloaded from its version folder: the only folder a restore of it reads
    // in (empty: the destination folder). In no file.
    std::string strReadFolder;
};

// A new identity for a set: random, so that no two sets share one.
std::string MakeSetIdentity();

class CConfigExport
{
public:
    CBackupItem item;
    // The encryption password in its portable stored form; empty when the set does not encrypt.
    std::string strStoredPassword;
};

// Properties, file-info map, last run.
ErrorID WriteBackupItem(ISerialStream64Out* pOut, int nVersion, const CBackupItem& item);
// The same from parts, for a writer that changes the properties but must not copy the records.
ErrorID WriteBackupItem(ISerialStream64Out* pOut, int nVersion, const CStaticProperties& props,
                        const CFileInfoManager& records, const SYSTEMTIME& stLastRun);
ErrorID ReadBackupItem(ISerialStream64In* pIn, int nVersion, CBackupItem& item);
ErrorID WriteConfigExport(ISerialStream64Out* pOut, int nVersion, const CConfigExport& config);
ErrorID ReadConfigExport(ISerialStream64In* pIn, int nVersion, CConfigExport& config);

// The settings file's record: the item followed by its identity.
ErrorID WriteSettingsRecord(ISerialStream64Out* pOut, int nVersion, const CStaticProperties& props,
                            const CFileInfoManager& records, const SYSTEMTIME& stLastRun,
                            const std::string& strIdentity);
ErrorID ReadSettingsRecord(ISerialStream64In* pIn, int nVersion, CBackupItem& item);

// The container form (version 3) into an open stream; every stage of the container is checked.
ErrorID WriteSettingsFile(ISerialStream64Out* pFile, const CBackupItem& item);
ErrorID WriteConfigExportFile(ISerialStream64Out* pFile, const CConfigExport& config);

// Whole files: written beside the old one and put in its place only when complete; read into a
// fresh record that replaces the caller's only when everything was read. A version above the
// newest or of 0 and below gives ERR_NOT_SUPPORTED_DATA; pnVersion receives the version read.
ErrorID SaveSettingsFile(const std::string& strPath, const CBackupItem& item);
ErrorID LoadSettingsFile(const std::string& strPath, CBackupItem& item, int* pnVersion = nullptr);
ErrorID SaveConfigExportFile(const std::string& strPath, const CConfigExport& config);
ErrorID LoadConfigExportFile(const std::string& strPath, CConfigExport& config, int* pnVersion = nullptr);
