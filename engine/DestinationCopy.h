#pragma once
// The copy of the configuration that every backup leaves at its destination. Anyone who can read
// the destination can read that copy, so it carries no secret: the destination's password and
// key passphrase and the mail server's password are blank in it. A restore from it takes the
// destination's credentials that the user gives and asks for the mail password again.

#include "engine/BackupItem.h"

void BlankSecrets(CStaticProperties& props);

// The item as it is uploaded: a copy with the secrets blank.
CBackupItem MakeDestinationCopy(const CBackupItem& item);
