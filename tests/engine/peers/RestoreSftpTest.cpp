// Restores, verification and clean-up against OpenSSH's SFTP server.
#include "RestorePeerCases.h"

namespace
{
sshd::CSftpTestEnvironment g_sftpEnvironment;
}

TEST(RestoreSftp, StoredSetsComeBackFromAnSftpServer)
{
    RunPeerCases({
        {SFTP, BACKUP_ENCRYPT | BACKUP_TIME_STAMPED, "2026-12-16", true},
        {SFTP, BACKUP_ZIP_FOLDERS, "", true},
    });
}
