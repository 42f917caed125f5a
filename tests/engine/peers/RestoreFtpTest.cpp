// Restores, verification and clean-up against vsftpd, plain and with explicit TLS.
#include "RestorePeerCases.h"

namespace
{
// The engine program starts Winsock for its connections; here the test does.
struct CWinsock
{
    CWinsock()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~CWinsock() { ::WSACleanup(); }
} g_winsock;
} // namespace

TEST(RestoreFtp, StoredSetsComeBackFromPlainAndTlsServers)
{
    RunPeerCases({
        {FTP_PLAIN, BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT, "", true},
        {FTP_PLAIN, 0, "", true},
        {FTP_EXPLICIT_TLS, BACKUP_SINGLE_ARCHIVE | BACKUP_ENCRYPT, "", false},
        {FTP_EXPLICIT_TLS, BACKUP_ZIP_FILES | BACKUP_TIME_STAMPED, "2026-12-15", false},
    });
}
