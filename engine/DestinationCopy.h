#pragma once
// The copy of the configuration that every backup leaves at its destination. Anyone who can read
// the destination can read that copy, so it carries no secret: the destination's password and
// key passphrase and the mail server's password are blank in it. A restore from it takes the
// destination's credentials that the user gives and asks for the mail password again.

#include "engine/BackupItem.h"

#include <string>

class ITransferEngine;

void BlankSecrets(CStaticProperties& props);

// The item in the settings file's form, with the secrets blank. The record of files is written
// from the item itself (under its lock), never copied: at a hundred thousand files a copy held
// tens of megabytes for the moment of the write.
ErrorID WriteDestinationCopy(ISerialStream64Out* pFile, const CBackupItem& item);

// True when the settings copy at the remote path carries the set's identity: the place holds what
// that set stored there. A set without an identity owns no copy, and a copy that cannot be
// fetched or read is nobody's: nothing is overwritten or deleted on a guess.
bool IsOwnSettingsCopy(ITransferEngine& engine, const std::string& strRemotePath, const std::string& strIdentity);
// The same, handing the copy read to the caller when it is the set's own.
bool ReadOwnSettingsCopy(ITransferEngine& engine, const std::string& strRemotePath, const std::string& strIdentity,
                         CBackupItem& copy);

enum SettingsCopyOwner
{
    COPY_ABSENT,   // no file at the path
    COPY_OWN,      // the set's own copy
    COPY_OTHER,    // another set's, or a file that is no readable copy: somebody else's in either case
};

// Whose settings copy lies at the remote path; pCopy, when given, receives the set's own copy.
SettingsCopyOwner FindSettingsCopyOwner(ITransferEngine& engine, const std::string& strRemotePath,
                                        const std::string& strIdentity, CBackupItem* pCopy = nullptr);
