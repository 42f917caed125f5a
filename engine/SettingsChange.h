#pragma once
// What a new configuration of the set means for the copy at the destination. The rule that
// governs it: no change may leave the user without a complete copy of the set.
//
// - A new place (protocol, host, port, user or folder) with a clean-up: the old copy is deleted
//   only after the first backup of the whole set to the new place has succeeded, and every kept
//   record is uploaded again by that backup. Without a clean-up the old copy stays and the record
//   is emptied. New credentials alone (password, key files, passphrase) reach the same place.
// - New remote names (zip per file or per folder, encryption, one archive, time-stamped folders,
//   the folder-name template): the record is reset so that the next backup writes everything in
//   the new layout; the old layout's files go only after that backup succeeded.
// - A new encryption password: the record is reset so that the next backup writes everything
//   under the new key; the names stay, so each new copy replaces its old one.
// - A new keep count or a change of the full-backup option: the names stay, nothing is deleted.
// - A new source: what it drops is deleted before the next backup (it is no longer in the set).

#include "engine/FileInfoManager.h"
#include "model/StaticProperties.h"

struct SettingsChange
{
    enum Cleanup
    {
        CLEANUP_NONE = 0,
        CLEANUP_DROPPED = 1,      // what the new source no longer includes
        CLEANUP_EVERYTHING = 2,   // every record at the old destination
    };

    Cleanup nCleanup = CLEANUP_NONE;
    bool bAfterBackup = false;    // the clean-up waits for a successful backup of the whole set
    bool bResetRecord = false;    // every kept record is uploaded again by the next backup
    bool bClearRecord = false;    // the record is emptied
};

// Protocol, host, port, user and folder: the fields that say where the copy lies.
bool IsSameDestination(const HostInfo& a, const HostInfo& b);
// The option bits and the template that make up the names at the destination.
bool ChangesRemoteNames(const CBackupConfig& a, const CBackupConfig& b);

// Both encrypt, with different passwords (the configurations carry the set's passwords).
bool ChangesKey(const CBackupConfig& a, const CBackupConfig& b);

SettingsChange DecideSettingsChange(const CStaticProperties& present, const CStaticProperties& next, bool bCleanup);

// The destination holds copies that the set stored there: a file's or registry item's record names
// its copy. These are what a clean-up of everything deletes, so a move asks about them first; a
// record that was emptied or reset by a move names none, whatever ran before.
bool HoldsStoredCopies(CFileInfoManager& record);

// Every record loses its remote copy, so that the next backup uploads everything again; the local
// facts (paths, sizes, times) stay, and so does the set's view of what it holds.
void ResetRecordForUpload(CFileInfoManager& record);
