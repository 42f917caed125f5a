#pragma once
// HostInfo: where the backup set goes. The transfer engine chooses its protocol from it and
// brings every remote path into the destination's own form.

#include "foundation/Serialization.h"

#include <cstdint>
#include <string>

struct HostInfo
{
    enum ProtocolType : int32_t
    {
        PROTOCOL_FTP = 0,
        PROTOCOL_LOCAL = 1,              // local or network (UNC) folder
        PROTOCOL_FTP_IMPLICIT_SSL = 2,
        PROTOCOL_FTP_EXPLICIT_SSL = 3,
        PROTOCOL_SFTP = 4,
    };
    // SFTP authentication.
    enum AuthMethod : int32_t
    {
        AUTH_PASSWORD = 0,
        AUTH_PUBLIC_KEY = 1,
        AUTH_BOTH = 2,
    };

    ProtocolType nProtocol = PROTOCOL_LOCAL;
    std::string strUser;
    std::string strPassword;
    std::string strHost;
    int32_t nPort = 21;
    std::string strFolder;              // local or UNC path, or folder on the server
    int32_t nAuthMethod = AUTH_PASSWORD;
    std::string strPublicKeyFile;
    std::string strPrivateKeyFile;
    std::string strPassphrase;

    // All ten fields; texts compared byte for byte.
    bool operator==(const HostInfo& other) const;
    bool operator!=(const HostInfo& other) const { return !(*this == other); }

    // "/" on servers (FTP, FTPS, SFTP), "\" on folders and for any other value.
    char GetPathSeparator() const;
    // Every separator becomes the destination's, and one ends the path.
    std::string AppendPathSeparator(const std::string& strPath) const;
    // Every separator becomes the destination's, and the ones at the end are cut.
    std::string RemovePathSeparator(const std::string& strPath) const;

    // A folder destination needs its folder; a server needs its host and a port.
    bool IsComplete() const;
    // What an operation may write to: a folder destination with a full path (a drive's or a
    // network share's), a server with its host and a port. A relative folder would lead into
    // whatever the working folder of the program happens to be.
    bool IsUsable() const;
    // The stored folder as a folder: with a closing separator (the destination's own when it had
    // none), so that names are put inside it, never glued to it. Empty stays empty (a server's
    // login folder).
    std::string GetFolderPath() const;
};

// The usual port of a protocol: 21 FTP and explicit FTPS, 990 implicit FTPS, 22 SFTP; 0 for a
// folder and for any other value.
int32_t GetDefaultPort(int32_t nProtocol);

// The SFTP authentication fields came with version 3.
ErrorID WriteHostInfo(ISerialStream64Out* pOut, int nVersion, const HostInfo& info);
ErrorID ReadHostInfo(ISerialStream64In* pIn, int nVersion, HostInfo& info);
