#include "transfer/SftpKnownHosts.h"

#include <winsock2.h>

#include "foundation/AppPaths.h"
#include "foundation/Base64.h"
#include "foundation/FileHandle.h"

#include <libssh2.h>

#include <memory>
#include <mutex>

namespace
{
std::mutex g_defaultFileLock;
std::string g_strDefaultFile;

// libssh2's host key type as the known-hosts key type, and the name OpenSSH gives it.
bool KnownHostType(int nHostKeyType, int& nKnownType, const char*& szName)
{
    switch (nHostKeyType)
    {
    case LIBSSH2_HOSTKEY_TYPE_RSA:       nKnownType = LIBSSH2_KNOWNHOST_KEY_SSHRSA;    szName = "ssh-rsa"; return true;
    case LIBSSH2_HOSTKEY_TYPE_DSS:       nKnownType = LIBSSH2_KNOWNHOST_KEY_SSHDSS;    szName = "ssh-dss"; return true;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: nKnownType = LIBSSH2_KNOWNHOST_KEY_ECDSA_256; szName = "ecdsa-sha2-nistp256"; return true;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: nKnownType = LIBSSH2_KNOWNHOST_KEY_ECDSA_384; szName = "ecdsa-sha2-nistp384"; return true;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: nKnownType = LIBSSH2_KNOWNHOST_KEY_ECDSA_521; szName = "ecdsa-sha2-nistp521"; return true;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:   nKnownType = LIBSSH2_KNOWNHOST_KEY_ED25519;   szName = "ssh-ed25519"; return true;
    default: return false;
    }
}

// "SHA256:" and the unpadded Base64 of the key's hash, as ssh-keygen -l prints it, so a user
// can compare it with what the server's administrator sees.
std::string Fingerprint(LIBSSH2_SESSION* pSession)
{
    const char* pHash = libssh2_hostkey_hash(pSession, LIBSSH2_HOSTKEY_HASH_SHA256);
    if (pHash == nullptr)
        return "(no fingerprint)";
    CBase64 base64;
    base64.Encode(pHash, 32);
    std::string strText = base64.GetText();
    while (!strText.empty() && strText.back() == '=')
        strText.pop_back();
    return "SHA256:" + strText;
}

// OpenSSH's record name: the bare host for the standard port, "[host]:port" otherwise.
std::string RecordName(const std::string& strHost, unsigned nPort)
{
    return nPort == 22 ? strHost : "[" + strHost + "]:" + std::to_string(nPort);
}

struct KnownHostsDeleter
{
    void operator()(LIBSSH2_KNOWNHOSTS* p) const { libssh2_knownhost_free(p); }
};
}

CSftpKnownHosts::CSftpKnownHosts(const std::string& strFile) : m_strFile(strFile) {}

std::string CSftpKnownHosts::GetDefaultFile()
{
    std::lock_guard<std::mutex> lock(g_defaultFileLock);
    if (!g_strDefaultFile.empty())
        return g_strDefaultFile;
    return GetAppDataFolder() + "known_hosts";
}

void CSftpKnownHosts::SetDefaultFile(const std::string& strFile)
{
    std::lock_guard<std::mutex> lock(g_defaultFileLock);
    g_strDefaultFile = strFile;
}

CSftpKnownHosts::Verdict CSftpKnownHosts::Check(LIBSSH2_SESSION* pSession, const std::string& strHost,
                                                unsigned nPort, std::string& strText)
{
    size_t nKeyLength = 0;
    int nHostKeyType = 0;
    const char* pKey = libssh2_session_hostkey(pSession, &nKeyLength, &nHostKeyType);
    int nKnownType = 0;
    const char* szTypeName = "";
    if (pKey == nullptr || !KnownHostType(nHostKeyType, nKnownType, szTypeName))
    {
        strText = "The server showed no host key of a known type.";
        return KEY_UNUSABLE;
    }
    const std::string strName = RecordName(strHost, nPort);
    const std::string strKey = std::string(szTypeName) + " key " + Fingerprint(pSession);

    std::unique_ptr<LIBSSH2_KNOWNHOSTS, KnownHostsDeleter> hosts(libssh2_knownhost_init(pSession));
    if (!hosts)
    {
        strText = "The store of known host keys could not be set up.";
        return KEY_UNUSABLE;
    }
    // A missing store is the normal first run; a damaged line is skipped by the reader.
    if (GetFileAttributesA(m_strFile.c_str()) != INVALID_FILE_ATTRIBUTES)
        libssh2_knownhost_readfile(hosts.get(), m_strFile.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);

    const int nTypeMask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | nKnownType;
    // Port -1: the name already carries the port, and no record of another port may count.
    switch (libssh2_knownhost_checkp(hosts.get(), strName.c_str(), -1, pKey, nKeyLength, nTypeMask, nullptr))
    {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH:
        strText = "Host key of " + strName + " verified: " + strKey + ".";
        return KEY_KNOWN;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH:
        strText = "WARNING: the host key of " + strName + " has changed: the server now shows the " +
                  strKey + ", which differs from the key recorded in " + m_strFile +
                  ". The connection was refused, since another machine may be answering in the "
                  "server's place. If the server's key was replaced on purpose, delete the line of " +
                  strName + " from that file.";
        return KEY_CHANGED;
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND:
        break;
    default:
        strText = "The host key of " + strName + " could not be checked.";
        return KEY_UNUSABLE;
    }

    libssh2_knownhost* pEntry = nullptr;
    if (libssh2_knownhost_addc(hosts.get(), strName.c_str(), nullptr, pKey, nKeyLength, nullptr, 0,
                               nTypeMask, &pEntry) != 0)
    {
        strText = "The host key of " + strName + " could not be recorded.";
        return KEY_UNUSABLE;
    }
    char szLine[8192];
    size_t nLineLength = 0;
    if (libssh2_knownhost_writeline(hosts.get(), pEntry, szLine, sizeof(szLine), &nLineLength,
                                    LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0 ||
        !Append(std::string(szLine, nLineLength)))
    {
        strText = "The host key of " + strName + " could not be recorded in " + m_strFile + ".";
        return KEY_UNUSABLE;
    }
    strText = "First connection to " + strName + ": its " + strKey + " is now recorded in " + m_strFile + ".";
    return KEY_RECORDED;
}

// One appending write per record, so that programs recording keys at the same time never
// overwrite each other's lines.
bool CSftpKnownHosts::Append(const std::string& strLine)
{
    CFileHandle file;
    if (file.Create(m_strFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr) != 0)
        return false;
    DWORD nWritten = 0;
    return ::WriteFile(file.GetHandle(), strLine.data(), (DWORD)strLine.size(), &nWritten, nullptr) &&
           nWritten == strLine.size();
}
