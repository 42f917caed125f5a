/*
 * Compares, checks and serializes the description of a backup destination. The protocol steers
 * much of it: it picks the path separator and decides whether the folder or the host and port must
 * be filled in. Writing and reading go through the same fields in the same order, with the version
 * choosing how many, so a change to one needs the same change in the other.
 */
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
    // The :: is needed: the member of the same name hides the two-argument global function.
    return ::AppendPathSeparator(strPath, GetPathSeparator());
}

std::string HostInfo::RemovePathSeparator(const std::string& strPath) const
{
    return ::RemovePathSeparator(strPath, GetPathSeparator());
}

bool HostInfo::IsComplete() const
{
    if (nProtocol == PROTOCOL_LOCAL)
        return !strFolder.empty();
    // Looser than IsUsable: a port of 70000 passes here but is refused there.
    return !strHost.empty() && nPort != 0;
}

namespace
{
bool IsSeparator(char ch) { return ch == '\\' || ch == '/'; }
} // namespace

bool HostInfo::IsUsable() const
{
    switch (nProtocol)
    {
    case PROTOCOL_LOCAL:
        return IsFullLocalPath(strFolder);
    case PROTOCOL_FTP:
    case PROTOCOL_FTP_IMPLICIT_SSL:
    case PROTOCOL_FTP_EXPLICIT_SSL:
    case PROTOCOL_SFTP:
        return !strHost.empty() && nPort > 0 && nPort <= 0xFFFF;
    default:
        return false;
    }
}

std::string HostInfo::GetFolderPath() const
{
    // Either separator counts as closing, whatever the protocol: on SFTP "backup" becomes
    // "backup/", while "backup\" stays as it is.
    if (strFolder.empty() || IsSeparator(strFolder.back()))
        return strFolder;
    return strFolder + GetPathSeparator();
}

int32_t GetDefaultPort(int32_t nProtocol)
{
    switch (nProtocol)
    {
    case HostInfo::PROTOCOL_FTP:
    case HostInfo::PROTOCOL_FTP_EXPLICIT_SSL:
        return 21;
    case HostInfo::PROTOCOL_FTP_IMPLICIT_SSL:
        return 990;
    case HostInfo::PROTOCOL_SFTP:
        return 22;
    default:
        return 0;
    }
}

ErrorID WriteHostInfo(ISerialStream64Out* pOut, int nVersion, const HostInfo& info)
{
    // Version 0 or below has no fields, so nothing is written and the call succeeds.
    if (nVersion <= 0)
        return ERR_OK;
    ErrorID nResult = WriteEnum(pOut, info.nProtocol);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strUser);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strPassword);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strHost);
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, info.nPort);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strFolder);
    // Versions 1 and 2 end after the folder; nResult may already hold an error from the fields
    // above.
    if (nVersion < 3)
        return nResult;
    if (nResult == ERR_OK)
        nResult = WriteInt(pOut, info.nAuthMethod);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strPublicKeyFile);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strPrivateKeyFile);
    if (nResult == ERR_OK)
        nResult = WriteString(pOut, info.strPassphrase);
    return nResult;
}

ErrorID ReadHostInfo(ISerialStream64In* pIn, int nVersion, HostInfo& info)
{
    if (nVersion <= 0)
        return ERR_OK;
    // Each field is read only if those before it came through, so a failure leaves info partly
    // replaced: the fields already read are new, the later ones old.
    ErrorID nResult = ReadEnum(pIn, info.nProtocol);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strUser);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strPassword);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strHost);
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, info.nPort);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strFolder);
    // For versions 1 and 2 the authentication fields keep what info held before the call.
    if (nVersion < 3)
        return nResult;
    if (nResult == ERR_OK)
        nResult = ReadInt(pIn, info.nAuthMethod);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strPublicKeyFile);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strPrivateKeyFile);
    if (nResult == ERR_OK)
        nResult = ReadString(pIn, info.strPassphrase);
    return nResult;
}
