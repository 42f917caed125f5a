/*
 * Pairs each offered kind with its two captions. The FTPS kinds have no row of their own; the FTP
 * row carries plain PROTOCOL_FTP.
 */
#include "gui/wizard/DestinationTable.h"

const DestinationInfo DestinationTable[kDestinationCount] = {
    { "Backup to remote FTP (SSL/TLS) server", "Restore from remote FTP (SSL/TLS) server", HostInfo::PROTOCOL_FTP },
    { "Backup to Local or Network Disk", "Restore from Local or Network Disk", HostInfo::PROTOCOL_LOCAL },
    { "Backup to remote SFTP server", "Restore from remote SFTP server", HostInfo::PROTOCOL_SFTP },
};
