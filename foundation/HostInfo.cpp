#include "foundation/HostInfo.h"
#include "foundation/PathUtils.h"

bool HostInfo::operator==(const HostInfo& other) const
{
    return nProtocol == other.nProtocol && strUser == other.strUser && strPassword == other.strPassword &&
           strHost == other.strHost && nPort == other.nPort && strFolder == other.strFolder &&
           nAuthMethod == other.nAuthMethod && strPublicKeyFile == other.strPublicKeyFile &&
           strPrivateKeyFile == other.strPrivateKeyFile && strPassphrase == other.strPassphrase;
}

char HostInfo::GetPathSeparator() const
{
    switch (nProtocol)
    {
    case PROTOCOL_FTP:
    case PROTOCOL_FTP_IMPLICIT_SSL:
    case PROTOCOL_FTP_EXPLICIT_SSL:
    case PROTOCOL_SFTP:
        return '/';
    default:
        return '\\';
    }
}

std::string HostInfo::AppendPathSeparator(const std::string& strPath) const
{
    return ::AppendPathSeparator(strPath, GetPathSeparator());
}

std::string HostInfo::RemovePathSeparator(const std::string& strPath) const
{
    return ::RemovePathSeparator(strPath, GetPathSeparator());
}
