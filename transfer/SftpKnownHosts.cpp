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

struct KeyType
{
    int nHostKeyType;     // as libssh2_session_hostkey gives it
    int nKnownType;       // as the known-hosts store records it
    const char* szName;   // OpenSSH's name of the key
    const char* szMethods; // the key exchange's host key methods that show such a key
};

const KeyType KEY_TYPES[] = {
    {LIBSSH2_HOSTKEY_TYPE_ED25519, LIBSSH2_KNOWNHOST_KEY_ED25519, "ssh-ed25519", "ssh-ed25519"},
    {LIBSSH2_HOSTKEY_TYPE_ECDSA_256, LIBSSH2_KNOWNHOST_KEY_ECDSA_256, "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256"},
    {LIBSSH2_HOSTKEY_TYPE_ECDSA_384, LIBSSH2_KNOWNHOST_KEY_ECDSA_384, "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp384"},
    {LIBSSH2_HOSTKEY_TYPE_ECDSA_521, LIBSSH2_KNOWNHOST_KEY_ECDSA_521, "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp521"},
    {LIBSSH2_HOSTKEY_TYPE_RSA, LIBSSH2_KNOWNHOST_KEY_SSHRSA, "ssh-rsa", "rsa-sha2-512,rsa-sha2-256,ssh-rsa"},
    {LIBSSH2_HOSTKEY_TYPE_DSS, LIBSSH2_KNOWNHOST_KEY_SSHDSS, "ssh-dss", "ssh-dss"},
};

const KeyType* FindKeyType(int nHostKeyType)
{
    for (const KeyType& type : KEY_TYPES)
        if (type.nHostKeyType == nHostKeyType)
            return &type;
    return nullptr;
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
typedef std::unique_ptr<LIBSSH2_KNOWNHOSTS, KnownHostsDeleter> KnownHostsPtr;

// Whether the store holds a record of this key type for the name. A key that no record can
// equal makes every record of the name and type answer "mismatch".
bool HasRecordOfType(LIBSSH2_KNOWNHOSTS* pHosts, const std::string& strName, int nKnownType)
{
    const char NO_KEY[] = "-";
    return libssh2_knownhost_checkp(pHosts, strName.c_str(), -1, NO_KEY, sizeof(NO_KEY) - 1,
                                    LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | nKnownType,
                                    nullptr) == LIBSSH2_KNOWNHOST_CHECK_MISMATCH;
}

// The methods of the library that are not named in strFirst, in the library's own order.
std::string OtherMethods(LIBSSH2_SESSION* pSession, const std::string& strFirst)
{
    const char** pMethods = nullptr;
    int nCount = libssh2_session_supported_algs(pSession, LIBSSH2_METHOD_HOSTKEY, &pMethods);
    if (nCount <= 0)
        return std::string();
    const std::string strNamed = "," + strFirst + ",";
    std::string strOthers;
    for (int i = 0; i < nCount; ++i)
    {
        const std::string strMethod = pMethods[i];
        if (strNamed.find("," + strMethod + ",") == std::string::npos)
            strOthers += "," + strMethod;
    }
    libssh2_free(pSession, (void*)pMethods);
    return strOthers;
}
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

bool CSftpKnownHosts::Load(LIBSSH2_KNOWNHOSTS* pHosts)
{
    CFileHandle file;
    if (file.Create(m_strFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr) != 0)
    {
        // A missing store is the normal first run.
        const DWORD nError = ::GetLastError();
        return nError == ERROR_FILE_NOT_FOUND || nError == ERROR_PATH_NOT_FOUND;
    }
    std::string strText;
    char buffer[16384];
    DWORD nRead = 0;
    while (::ReadFile(file.GetHandle(), buffer, sizeof(buffer), &nRead, nullptr) && nRead > 0)
        strText.append(buffer, nRead);
    size_t nStart = 0;
    while (nStart < strText.size())
    {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        // The reader looks one character past the line for its end: each line goes alone, ended
        // as in the file. The result is not examined: a line the reader cannot take (damaged, or
        // a key type it does not know) must not hide the records after it.
        strLine += '\n';
        libssh2_knownhost_readline(pHosts, strLine.c_str(), strLine.size(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
    }
    return true;
}

void CSftpKnownHosts::PreferRecordedKeyTypes(LIBSSH2_SESSION* pSession, const std::string& strHost, unsigned nPort)
{
    KnownHostsPtr hosts(libssh2_knownhost_init(pSession));
    if (!hosts || !Load(hosts.get()))
        return;
    const std::string strName = RecordName(strHost, nPort);
    std::string strRecorded;
    for (const KeyType& type : KEY_TYPES)
        if (HasRecordOfType(hosts.get(), strName, type.nKnownType))
            strRecorded += (strRecorded.empty() ? "" : ",") + std::string(type.szMethods);
    // The other methods stay offered: a server without a recorded type then shows another
    // key, which Check refuses with a clear line instead of a failed key exchange.
    if (!strRecorded.empty())
        libssh2_session_method_pref(pSession, LIBSSH2_METHOD_HOSTKEY,
                                    (strRecorded + OtherMethods(pSession, strRecorded)).c_str());
}

CSftpKnownHosts::Verdict CSftpKnownHosts::Check(LIBSSH2_SESSION* pSession, const std::string& strHost,
                                                unsigned nPort, std::string& strText)
{
    size_t nKeyLength = 0;
    int nHostKeyType = 0;
    const char* pKey = libssh2_session_hostkey(pSession, &nKeyLength, &nHostKeyType);
    const KeyType* pType = FindKeyType(nHostKeyType);
    if (pKey == nullptr || pType == nullptr)
    {
        strText = "The server showed no host key of a known type.";
        return KEY_UNUSABLE;
    }
    const std::string strName = RecordName(strHost, nPort);
    const std::string strKey = std::string(pType->szName) + " key " + Fingerprint(pSession);

    KnownHostsPtr hosts(libssh2_knownhost_init(pSession));
    if (!hosts)
    {
        strText = "The store of known host keys could not be set up.";
        return KEY_UNUSABLE;
    }
    if (!Load(hosts.get()))
    {
        strText = "The store of known host keys " + m_strFile + " could not be read.";
        return KEY_UNUSABLE;
    }

    // No key type in the mask: the shown key is compared with every record of the name, so a
    // record of any type counts, and only an equal key matches.
    const int nNameMask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW;
    // Port -1: the name already carries the port, and no record of another port may count.
    switch (libssh2_knownhost_checkp(hosts.get(), strName.c_str(), -1, pKey, nKeyLength, nNameMask, nullptr))
    {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH:
        strText = "Host key of " + strName + " verified: " + strKey + ".";
        return KEY_KNOWN;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH:
        strText = "WARNING: the host key of " + strName + " has changed: the server now shows the " +
                  strKey + ", which matches no key recorded in " + m_strFile +
                  ". The connection was refused, since another machine may be answering in the "
                  "server's place. If the server's key was replaced on purpose, delete the lines of " +
                  strName + " from that file.";
        return KEY_CHANGED;
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND:
        break;
    default:
        strText = "The host key of " + strName + " could not be checked.";
        return KEY_UNUSABLE;
    }

    const int nTypeMask = nNameMask | pType->nKnownType;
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
    if (file.Create(m_strFile.c_str(), FILE_APPEND_DATA | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr) != 0)
        return false;
    // A store whose last line has no line end (edited by hand) would have the record glued to
    // that line, damaging both.
    std::string strText = strLine;
    char cLast = '\n';
    DWORD nRead = 0;
    if (::SetFilePointer(file.GetHandle(), -1, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
        ::ReadFile(file.GetHandle(), &cLast, 1, &nRead, nullptr) && nRead == 1 && cLast != '\n')
        strText.insert(0, 1, '\n');
    DWORD nWritten = 0;
    return ::WriteFile(file.GetHandle(), strText.data(), (DWORD)strText.size(), &nWritten, nullptr) &&
           nWritten == strText.size();
}
