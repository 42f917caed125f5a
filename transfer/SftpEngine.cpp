#include "transfer/SftpEngine.h"

#include "transfer/LeftoverPartials.h"
#include "transfer/SftpKnownHosts.h"
#include "transfer/SshSocketBatch.h"

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Large blocks keep many SFTP requests in flight; with 64 KB the round trips dominate.
const size_t TRANSFER_BLOCK = 1024 * 1024;
const size_t FIRST_READ_BLOCK = 32 * 1024;
const char MODERN_CIPHERS[] = "aes256-gcm@openssh.com,aes128-gcm@openssh.com,chacha20-poly1305@openssh.com,"
                              "aes256-ctr,aes192-ctr,aes128-ctr";
// Longer than any wait of ours can last (about four years).
const long LIBRARY_CLOCK_SECONDS = 0x7FFFFFF;
// Data given to the library ahead of the server's acknowledgements during an upload.
const size_t UPLOAD_WINDOW = 4 * TRANSFER_BLOCK;

std::once_flag g_libraryInit;
bool g_bLibraryReady = false;

bool IsTransportError(int nCode)
{
    switch (nCode)
    {
    case LIBSSH2_ERROR_SOCKET_NONE:
    case LIBSSH2_ERROR_BANNER_RECV:
    case LIBSSH2_ERROR_BANNER_SEND:
    case LIBSSH2_ERROR_SOCKET_SEND:
    case LIBSSH2_ERROR_TIMEOUT:
    case LIBSSH2_ERROR_DECRYPT:
    case LIBSSH2_ERROR_SOCKET_DISCONNECT:
    case LIBSSH2_ERROR_CHANNEL_CLOSED:
    case LIBSSH2_ERROR_CHANNEL_EOF_SENT:
    case LIBSSH2_ERROR_SOCKET_TIMEOUT:
    case LIBSSH2_ERROR_SOCKET_RECV:
    case LIBSSH2_ERROR_BAD_SOCKET:
    case LIBSSH2_ERROR_INVALID_MAC:
    case LIBSSH2_ERROR_MAC_FAILURE:
        return true;
    default:
        return false;
    }
}

// "." and ".." are folded and separators collapsed: the server sees one canonical absolute path.
std::string NormalisePath(const std::string& strPath)
{
    std::vector<std::string> parts;
    size_t nStart = 0;
    while (nStart <= strPath.size())
    {
        size_t nEnd = strPath.find('/', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        std::string strPart = strPath.substr(nStart, nEnd - nStart);
        if (strPart == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!strPart.empty() && strPart != ".")
            parts.push_back(strPart);
        nStart = nEnd + 1;
    }
    std::string strResult;
    for (const std::string& strPart : parts)
        strResult += "/" + strPart;
    return strResult.empty() ? "/" : strResult;
}

// A name in the target's own folder (a rename never crosses file systems there) that no other
// upload picks: hidden, marked as partial, and short enough for the server's name limit.
std::string TemporaryNameBeside(const std::string& strTarget)
{
    const size_t nSlash = strTarget.rfind('/');
    const std::string strFolder = strTarget.substr(0, nSlash + 1);
    std::string strName = strTarget.substr(nSlash + 1);
    const size_t MAX_KEPT_NAME = 160;
    if (strName.size() > MAX_KEPT_NAME)
        strName.resize(MAX_KEPT_NAME);
    return strFolder + "." + strName + "." + NewPartialAttemptId() + ".part";
}

SftpListEntry ListEntry(const std::string& strName, const char* szLongLine, const LIBSSH2_SFTP_ATTRIBUTES& attrs)
{
    SftpListEntry entry = {strName.c_str(), strName.size(), szLongLine, 0, 0, 0, 0};
    if ((attrs.flags & LIBSSH2_SFTP_ATTR_SIZE) != 0)
    {
        entry.nFlags |= SFTP_ENTRY_SIZE;
        entry.nSize = attrs.filesize;
    }
    if ((attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) != 0)
    {
        entry.nFlags |= SFTP_ENTRY_PERMISSIONS;
        entry.nPermissions = (DWORD)attrs.permissions;
    }
    if ((attrs.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) != 0)
    {
        entry.nFlags |= SFTP_ENTRY_MODIFIED;
        entry.nModified = (DWORD)attrs.mtime;
    }
    return entry;
}

// The text form of a listing: the server's long lines, one per entry.
class CLongLineWriter : public ISftpListCallback
{
public:
    explicit CLongLineWriter(ISerialStream64Out* pOut) : m_pOut(pOut) {}
    HRESULT OnEntry(const SftpListEntry& entry) override;

private:
    ISerialStream64Out* m_pOut;
};

class CSftpEngine : public ISftpEngine
{
public:
    CSftpEngine() : m_nRefs(1), m_batch(SFTP_DEFAULT_TIMEOUT_MS) {}
    virtual ~CSftpEngine() { Disconnect(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_nRefs); }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT Connect(SOCKET s, const SftpAuthInfo* pAuth, const SftpCipherInfo* pCiphers, int nFlags,
                    const char* szHost, UINT nPort, ISftpEngineCallback* pCallback) override;
    HRESULT OpenSession() override;
    HRESULT GetLastError(DWORD* pStatus) override;
    HRESULT ReadFile(const char* szPath, ISerialStream64Out* pOut, LONGLONG nOffset, LONGLONG nLength) override;
    HRESULT WriteFile(const char* szPath, ISerialStream64In* pIn, LONGLONG nOffset, LONGLONG nLength) override;
    HRESULT GetList(const char* szPath, ISerialStream64Out* pOut) override;
    HRESULT ListFolder(const char* szPath, ISftpListCallback* pCallback) override;
    HRESULT MakeDir(const char* szPath) override;
    HRESULT ChangeDir(const char* szPath) override;
    HRESULT GetFileInfo(const char* szPath, ISerialStream64Out* pOut) override;
    HRESULT DeleteFile(const char* szPath) override;
    HRESULT DeleteDir(const char* szPath) override;
    HRESULT GetCurrentDir(const char** pszPath) override;
    HRESULT GetLastErrorText(const char** pszText) override;
    HRESULT GetAbandonedFile(const char** pszPath) override;
    HRESULT SetTimeout(unsigned nMs) override;
    HRESULT Abort() override;

private:
    // The library runs without blocking and says when it must wait for the socket; the waits
    // are ours (WaitForSocket). Run repeats a call until it is done, as the library's own
    // blocking mode would, and fails it when a wait fails.
    template <class Call>
    int Run(Call call);
    template <class T, class Call>
    T* RunForPointer(Call call);
    // 0, or the library's code for the failed wait, whose words go to m_strWaitFailure. A
    // failed wait leaves the session in the middle of an exchange: it is over.
    int WaitForSocket();
    // The code of the last failure: the failed wait's, or the library's own.
    int LastErrno() const;
    HRESULT Authenticate(const SftpAuthInfo& auth);
    bool AuthenticateWithKey(const SftpAuthInfo& auth);
    bool AuthenticateWithPassword(const SftpAuthInfo& auth);
    HRESULT AuthenticationFailure(const SftpAuthInfo& auth);
    HRESULT ConnectFailure(HRESULT hr, const std::string& strWhat);
    void Disconnect();

    // Every failing file operation ends here: the status says why, and the result is negative
    // even when the server's status was OK, since nothing was done.
    HRESULT Fail(int nCode, const std::string& strWhat);
    HRESULT FailStatus(DWORD nStatus, const std::string& strText);
    bool HasSession() const { return m_pSftp != nullptr; }
    std::string Resolve(const char* szPath) const;
    std::string LibraryMessage() const;
    HRESULT WriteText(ISerialStream64Out* pOut, const std::string& strText);
    void Progress(size_t nBytes);
    // The transfer buffer, at least nSize bytes, kept from file to file: a fresh block of
    // megabytes for every file costs more under wine than a small file's whole transfer.
    std::vector<char>& Buffer(size_t nSize);
    HRESULT Store(const std::string& strTemp, const std::string& strTarget, ISerialStream64In* pIn);
    HRESULT MoveOver(const std::string& strTemp, const std::string& strTarget, bool& bTargetDeleted);
    void Discard(const std::string& strTemp);

    static LIBSSH2_SEND_FUNC(SendBatched);
    static LIBSSH2_RECV_FUNC(ReceiveBatched);
    static void KeyboardInteractive(const char* szName, int nNameLength, const char* szInstruction,
                                    int nInstructionLength, int nPrompts,
                                    const LIBSSH2_USERAUTH_KBDINT_PROMPT* pPrompts,
                                    LIBSSH2_USERAUTH_KBDINT_RESPONSE* pResponses, void** ppAbstract);

    volatile LONG m_nRefs;
    LIBSSH2_SESSION* m_pSession = nullptr;
    LIBSSH2_SFTP* m_pSftp = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
    CSshSocketBatch m_batch;
    ISftpEngineCallback* m_pCallback = nullptr;
    // SFTP knows no current folder of the session: relative paths are resolved here.
    std::string m_strCurrentDir = "/";
    DWORD m_nStatus = SFTP_STATUS_OK;
    std::string m_strLastError;
    // The partial file of the upload that the lost session cut, which could not be removed.
    std::string m_strAbandoned;
    std::vector<char> m_buffer;
    // Only while keyboard-interactive authentication runs.
    const char* m_szInteractivePassword = nullptr;
    int m_nWaitFailure = 0;
    std::string m_strWaitFailure;
};

template <class Call>
int CSftpEngine::Run(Call call)
{
    for (;;)
    {
        if (m_nWaitFailure != 0)
            return m_nWaitFailure;
        const int nCode = (int)call();
        if (nCode != LIBSSH2_ERROR_EAGAIN)
            return nCode;
        const int nWait = WaitForSocket();
        if (nWait != 0)
            return nWait;
    }
}

template <class T, class Call>
T* CSftpEngine::RunForPointer(Call call)
{
    for (;;)
    {
        if (m_nWaitFailure != 0)
            return nullptr;
        T* p = call();
        if (p != nullptr || libssh2_session_last_errno(m_pSession) != LIBSSH2_ERROR_EAGAIN)
            return p;
        if (WaitForSocket() != 0)
            return nullptr;
    }
}

int CSftpEngine::WaitForSocket()
{
    // What the library said must be out before it can hear the answer.
    CSshSocketBatch::WaitResult nResult = CSshSocketBatch::READY;
    if (!m_batch.Flush(m_socket))
        nResult = m_batch.GetSendFailure();
    else
    {
        const int nDirections = libssh2_session_block_directions(m_pSession);
        const bool bWritable =
            (nDirections & LIBSSH2_SESSION_BLOCK_OUTBOUND) != 0 && (nDirections & LIBSSH2_SESSION_BLOCK_INBOUND) == 0;
        nResult = m_batch.Wait(m_socket, bWritable);
    }
    switch (nResult)
    {
    case CSshSocketBatch::READY: return 0;
    case CSshSocketBatch::TIMED_OUT:
        m_nWaitFailure = LIBSSH2_ERROR_TIMEOUT;
        m_strWaitFailure = "the server sent nothing and took nothing for " +
                           std::to_string(m_batch.GetTimeoutMs() / 1000) + " seconds (the time-out)";
        break;
    case CSshSocketBatch::ABORTED:
        m_nWaitFailure = LIBSSH2_ERROR_SOCKET_DISCONNECT;
        m_strWaitFailure = "the session was closed";
        break;
    default:
        m_nWaitFailure = LIBSSH2_ERROR_SOCKET_RECV;
        m_strWaitFailure = "the connection failed";
        break;
    }
    return m_nWaitFailure;
}

int CSftpEngine::LastErrno() const
{
    return m_nWaitFailure != 0 ? m_nWaitFailure : libssh2_session_last_errno(m_pSession);
}

HRESULT CSftpEngine::Abort()
{
    m_batch.Abort();
    return S_OK;
}

HRESULT CSftpEngine::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown)
    {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CSftpEngine::Release()
{
    LONG nRefs = InterlockedDecrement(&m_nRefs);
    if (nRefs == 0)
        delete this;
    return nRefs;
}

std::string CSftpEngine::LibraryMessage() const
{
    char* szMessage = nullptr;
    int nLength = 0;
    if (m_pSession == nullptr || libssh2_session_last_error(m_pSession, &szMessage, &nLength, 0) == 0 ||
        szMessage == nullptr)
        return std::string();
    return std::string(szMessage, nLength);
}

HRESULT CSftpEngine::ConnectFailure(HRESULT hr, const std::string& strWhat)
{
    m_nStatus = SFTP_STATUS_NO_CONNECTION;
    m_strLastError = strWhat;
    return hr;
}

HRESULT CSftpEngine::Connect(SOCKET s, const SftpAuthInfo* pAuth, const SftpCipherInfo* /*pCiphers*/,
                             int /*nFlags*/, const char* szHost, UINT nPort, ISftpEngineCallback* pCallback)
{
    if (pAuth == nullptr || szHost == nullptr || s == INVALID_SOCKET)
        return ConnectFailure(E_INVALIDARG, "No connection or no login data was given.");
    Disconnect();
    std::call_once(g_libraryInit, [] { g_bLibraryReady = libssh2_init(0) == 0; });
    if (!g_bLibraryReady)
        return ConnectFailure(E_FAIL, "The SSH library could not be started.");
    m_pCallback = pCallback;
    m_pSession = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (m_pSession == nullptr)
        return ConnectFailure(E_OUTOFMEMORY, "The SSH session could not be made.");
    m_socket = s;
    m_batch.Reset();
    m_nWaitFailure = 0;
    m_strWaitFailure.clear();
    libssh2_session_callback_set2(m_pSession, LIBSSH2_CALLBACK_SEND,
                                  reinterpret_cast<libssh2_cb_generic*>(&CSftpEngine::SendBatched));
    libssh2_session_callback_set2(m_pSession, LIBSSH2_CALLBACK_RECV,
                                  reinterpret_cast<libssh2_cb_generic*>(&CSftpEngine::ReceiveBatched));
    // Each SFTP request waits for its answer: small packets must go out at once, not after
    // the peer's delayed acknowledgement.
    BOOL bNoDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bNoDelay), sizeof(bNoDelay));
    // Current ciphers only, the hardware-assisted ones first; nothing from the old CBC or
    // stream-cipher families is offered.
    libssh2_session_method_pref(m_pSession, LIBSSH2_METHOD_CRYPT_CS, MODERN_CIPHERS);
    libssh2_session_method_pref(m_pSession, LIBSSH2_METHOD_CRYPT_SC, MODERN_CIPHERS);
    // Not blocking: the library's own waits count their time-out from the start of each call
    // (a whole block of an upload) and no other thread can end them.
    libssh2_session_set_blocking(m_pSession, 0);
    // The library also times each SFTP request from its start (60 s unless set), which ends a
    // large read or write that a slow line keeps moving. Our waits measure the server's silence
    // and end every silent exchange, so the library's clock is set beyond any of them.
    libssh2_session_set_read_timeout(m_pSession, LIBRARY_CLOCK_SECONDS);
    CSftpKnownHosts knownHosts(CSftpKnownHosts::GetDefaultFile());
    knownHosts.PreferRecordedKeyTypes(m_pSession, szHost, nPort);

    int nCode = Run([&] { return libssh2_session_handshake(m_pSession, (libssh2_socket_t)s); });
    if (nCode != 0)
    {
        HRESULT hr = nCode == LIBSSH2_ERROR_TIMEOUT ? HRESULT_FROM_WIN32(WSAETIMEDOUT)
                     : IsTransportError(nCode)      ? HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED)
                                                    : HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
        return ConnectFailure(hr, "SSH handshake failed: " + LibraryMessage());
    }

    std::string strHostKeyText;
    switch (knownHosts.Check(m_pSession, szHost, nPort, strHostKeyText))
    {
    case CSftpKnownHosts::KEY_KNOWN:
    case CSftpKnownHosts::KEY_RECORDED:
        m_strLastError = strHostKeyText;
        break;
    case CSftpKnownHosts::KEY_CHANGED:
        Disconnect();
        return ConnectFailure(SFTP_E_HOST_KEY_CHANGED, strHostKeyText);
    default:
        Disconnect();
        return ConnectFailure(E_FAIL, strHostKeyText);
    }
    return Authenticate(*pAuth);
}

HRESULT CSftpEngine::Authenticate(const SftpAuthInfo& auth)
{
    const char* szUser = auth.szUser != nullptr ? auth.szUser : "";
    // Also starts the exchange: a server that lets the user in without any method says so here.
    char* szMethods =
        RunForPointer<char>([&] { return libssh2_userauth_list(m_pSession, szUser, (unsigned)strlen(szUser)); });
    if (szMethods == nullptr && libssh2_userauth_authenticated(m_pSession))
        return S_OK;

    switch (auth.nMethod)
    {
    case SFTP_AUTH_PASSWORD:
        AuthenticateWithPassword(auth);
        break;
    case SFTP_AUTH_PUBLIC_KEY:
        AuthenticateWithKey(auth);
        break;
    case SFTP_AUTH_KEY_AND_PASSWORD:
        // The key first: a server that wants both lets the password follow a partial success.
        if (AuthenticateWithKey(auth) || !libssh2_userauth_authenticated(m_pSession))
            AuthenticateWithPassword(auth);
        break;
    default:
        return ConnectFailure(E_INVALIDARG, "Unknown authentication method.");
    }
    if (libssh2_userauth_authenticated(m_pSession))
        return S_OK;
    return AuthenticationFailure(auth);
}

HRESULT CSftpEngine::AuthenticationFailure(const SftpAuthInfo& auth)
{
    int nCode = LastErrno();
    if (IsTransportError(nCode))
        return ConnectFailure(HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED),
                              "The connection ended during authentication: " + LibraryMessage());
    const char* szKey = auth.szPrivateKeyFile;
    if ((auth.nMethod & SFTP_AUTH_PUBLIC_KEY) != 0 && szKey != nullptr &&
        GetFileAttributesA(szKey) == INVALID_FILE_ATTRIBUTES)
        return ConnectFailure(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                              std::string("The private key file ") + szKey + " was not found.");
    // The library's own message names the method and the key file, never the secrets.
    return ConnectFailure(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                          "The server refused the login: " + LibraryMessage());
}

bool CSftpEngine::AuthenticateWithKey(const SftpAuthInfo& auth)
{
    const char* szUser = auth.szUser != nullptr ? auth.szUser : "";
    const char* szPrivate = auth.szPrivateKeyFile != nullptr ? auth.szPrivateKeyFile : "";
    // The public key is taken from the private key file when no file of its own is given.
    const char* szPublic = auth.szPublicKeyFile != nullptr && *auth.szPublicKeyFile != 0 ? auth.szPublicKeyFile
                                                                                           : nullptr;
    const char* szPassphrase = auth.szPassphrase != nullptr && *auth.szPassphrase != 0 ? auth.szPassphrase
                                                                                       : nullptr;
    return Run([&] {
               return libssh2_userauth_publickey_fromfile_ex(m_pSession, szUser, (unsigned)strlen(szUser), szPublic,
                                                             szPrivate, szPassphrase);
           }) == 0;
}

bool CSftpEngine::AuthenticateWithPassword(const SftpAuthInfo& auth)
{
    const char* szUser = auth.szUser != nullptr ? auth.szUser : "";
    const char* szPassword = auth.szPassword != nullptr ? auth.szPassword : "";
    char* szMethods =
        RunForPointer<char>([&] { return libssh2_userauth_list(m_pSession, szUser, (unsigned)strlen(szUser)); });
    if (szMethods == nullptr)
        return libssh2_userauth_authenticated(m_pSession) != 0;
    if (strstr(szMethods, "password") != nullptr &&
        Run([&] {
            return libssh2_userauth_password_ex(m_pSession, szUser, (unsigned)strlen(szUser), szPassword,
                                                (unsigned)strlen(szPassword), nullptr);
        }) == 0)
        return true;
    // Servers that check passwords through a login dialogue offer only this method.
    if (strstr(szMethods, "keyboard-interactive") == nullptr)
        return false;
    m_szInteractivePassword = szPassword;
    int nCode = Run([&] {
        return libssh2_userauth_keyboard_interactive_ex(m_pSession, szUser, (unsigned)strlen(szUser),
                                                        &CSftpEngine::KeyboardInteractive);
    });
    m_szInteractivePassword = nullptr;
    return nCode == 0;
}

ssize_t CSftpEngine::SendBatched(libssh2_socket_t s, const void* pData, size_t nLength, int, void** ppAbstract)
{
    return static_cast<CSftpEngine*>(*ppAbstract)->m_batch.Send(s, pData, nLength);
}

ssize_t CSftpEngine::ReceiveBatched(libssh2_socket_t s, void* pBuffer, size_t nLength, int, void** ppAbstract)
{
    return static_cast<CSftpEngine*>(*ppAbstract)->m_batch.Receive(s, pBuffer, nLength);
}

void CSftpEngine::KeyboardInteractive(const char*, int, const char*, int, int nPrompts,
                                      const LIBSSH2_USERAUTH_KBDINT_PROMPT* pPrompts,
                                      LIBSSH2_USERAUTH_KBDINT_RESPONSE* pResponses, void** ppAbstract)
{
    CSftpEngine* pThis = static_cast<CSftpEngine*>(*ppAbstract);
    for (int i = 0; i < nPrompts; ++i)
    {
        // Only hidden prompts ask for the password; anything else gets an empty answer.
        const char* szAnswer = !pPrompts[i].echo && pThis->m_szInteractivePassword != nullptr
                                   ? pThis->m_szInteractivePassword
                                   : "";
        size_t nLength = strlen(szAnswer);
        // The library frees the answers with its default allocator, which is malloc.
        pResponses[i].text = static_cast<char*>(malloc(nLength + 1));
        if (pResponses[i].text == nullptr)
        {
            pResponses[i].length = 0;
            continue;
        }
        memcpy(pResponses[i].text, szAnswer, nLength + 1);
        pResponses[i].length = (unsigned)nLength;
    }
}

HRESULT CSftpEngine::OpenSession()
{
    if (m_pSession == nullptr || !libssh2_userauth_authenticated(m_pSession))
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SSH connection is open.");
    if (m_pSftp != nullptr)
        return S_OK;
    m_pSftp = RunForPointer<LIBSSH2_SFTP>([&] { return libssh2_sftp_init(m_pSession); });
    if (m_pSftp == nullptr)
        return Fail(LastErrno(), "The server did not start SFTP");
    char szHome[4096];
    int nLength = Run([&] { return libssh2_sftp_realpath(m_pSftp, ".", szHome, sizeof(szHome) - 1); });
    m_strCurrentDir = nLength > 0 ? NormalisePath(std::string(szHome, nLength)) : "/";
    return S_OK;
}

void CSftpEngine::Disconnect()
{
    // After a failed wait the session stands in the middle of an exchange: no farewell then.
    if (m_pSftp != nullptr)
    {
        if (m_nWaitFailure == 0)
            Run([&] { return libssh2_sftp_shutdown(m_pSftp); });
        m_pSftp = nullptr;
    }
    if (m_pSession != nullptr)
    {
        // Once, without waiting: the server answers a farewell with nothing.
        libssh2_session_disconnect(m_pSession, "Closed by the client");
        // It goes out here, as far as the socket takes it at once after a stop.
        m_batch.Flush(m_socket);
        libssh2_session_free(m_pSession);
        m_pSession = nullptr;
    }
    m_socket = INVALID_SOCKET;
    m_strCurrentDir = "/";
}

HRESULT CSftpEngine::GetLastError(DWORD* pStatus)
{
    if (pStatus == nullptr)
        return E_POINTER;
    *pStatus = m_nStatus;
    return S_OK;
}

HRESULT CSftpEngine::GetAbandonedFile(const char** pszPath)
{
    if (pszPath == nullptr)
        return E_POINTER;
    *pszPath = m_strAbandoned.c_str();
    return S_OK;
}

HRESULT CSftpEngine::GetLastErrorText(const char** pszText)
{
    if (pszText == nullptr)
        return E_POINTER;
    *pszText = m_strLastError.c_str();
    return S_OK;
}

HRESULT CSftpEngine::FailStatus(DWORD nStatus, const std::string& strText)
{
    m_nStatus = nStatus == SFTP_STATUS_OK ? (DWORD)SFTP_STATUS_FAILURE : nStatus;
    m_strLastError = strText;
    return E_FAIL;
}

HRESULT CSftpEngine::Fail(int nCode, const std::string& strWhat)
{
    DWORD nStatus = SFTP_STATUS_FAILURE;
    if (nCode == LIBSSH2_ERROR_SFTP_PROTOCOL && m_pSftp != nullptr)
        nStatus = (DWORD)libssh2_sftp_last_error(m_pSftp);
    else if (nCode == LIBSSH2_ERROR_TIMEOUT)
        nStatus = SFTP_STATUS_TIMED_OUT;
    else if (IsTransportError(nCode))
        nStatus = SFTP_STATUS_CONNECTION_LOST;
    std::string strMessage = m_nWaitFailure != 0 && nCode == m_nWaitFailure ? m_strWaitFailure : LibraryMessage();
    return FailStatus(nStatus, strMessage.empty() ? strWhat + "." : strWhat + ": " + strMessage);
}

std::string CSftpEngine::Resolve(const char* szPath) const
{
    std::string strPath = szPath != nullptr ? szPath : "";
    if (!strPath.empty() && strPath[0] == '/')
        return NormalisePath(strPath);
    return NormalisePath(m_strCurrentDir + "/" + strPath);
}

std::vector<char>& CSftpEngine::Buffer(size_t nSize)
{
    if (m_buffer.size() < nSize)
        m_buffer.resize(nSize);
    return m_buffer;
}

void CSftpEngine::Progress(size_t nBytes)
{
    if (m_pCallback != nullptr && nBytes > 0)
        m_pCallback->OnProgress(SFTP_PROGRESS_BYTES, (int)nBytes);
}

HRESULT CSftpEngine::WriteText(ISerialStream64Out* pOut, const std::string& strText)
{
    Stream64::Size nWritten = 0;
    ErrorID err = pOut->Write(strText.data(), strText.size(), &nWritten);
    if (err == 0 && nWritten != strText.size())
        err = ERR_SHORT_TRANSFER;
    if (err != 0)
    {
        char szCode[16];
        snprintf(szCode, sizeof(szCode), "%08lX", (unsigned long)err);
        return FailStatus(SFTP_STATUS_FAILURE, std::string("The local stream failed (") + szCode + "h).");
    }
    return S_OK;
}

HRESULT CSftpEngine::ReadFile(const char* szPath, ISerialStream64Out* pOut, LONGLONG, LONGLONG)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    if (pOut == nullptr)
        return FailStatus(SFTP_STATUS_FAILURE, "No stream was given.");
    const std::string strPath = Resolve(szPath);
    LIBSSH2_SFTP_HANDLE* pFile = RunForPointer<LIBSSH2_SFTP_HANDLE>([&] {
        return libssh2_sftp_open_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size(), LIBSSH2_FXF_READ, 0,
                                    LIBSSH2_SFTP_OPENFILE);
    });
    if (pFile == nullptr)
        return Fail(LastErrno(), "Cannot open " + strPath);
    std::vector<char>& block = Buffer(TRANSFER_BLOCK);
    HRESULT hr = S_OK;
    // The library asks for the whole block ahead; a small file would leave most of those
    // requests to be answered and drained at its end. So the block grows as data keeps coming.
    size_t nAsk = FIRST_READ_BLOCK;
    for (;;)
    {
        ssize_t nRead = Run([&] { return libssh2_sftp_read(pFile, block.data(), nAsk); });
        nAsk = std::min(nAsk * 2, TRANSFER_BLOCK);
        if (nRead < 0)
        {
            hr = Fail((int)nRead, "Reading " + strPath + " failed");
            break;
        }
        if (nRead == 0)
            break;
        Stream64::Size nWritten = 0;
        ErrorID err = pOut->Write(block.data(), (Stream64::Size)nRead, &nWritten);
        if (err != 0 || nWritten != (Stream64::Size)nRead)
        {
            hr = FailStatus(SFTP_STATUS_FAILURE, "Writing the downloaded data locally failed.");
            break;
        }
        Progress((size_t)nRead);
    }
    int nClose = Run([&] { return libssh2_sftp_close_handle(pFile); });
    if (SUCCEEDED(hr) && nClose != 0)
        hr = Fail(nClose, "Closing " + strPath + " failed");
    return hr;
}

HRESULT CSftpEngine::WriteFile(const char* szPath, ISerialStream64In* pIn, LONGLONG, LONGLONG)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    if (pIn == nullptr)
        return FailStatus(SFTP_STATUS_FAILURE, "No stream was given.");
    // The data goes to a temporary file beside the target, which takes the target's place only
    // once every byte is stored: a failed or cut upload never destroys the previous copy.
    const std::string strPath = Resolve(szPath);
    const std::string strTemp = TemporaryNameBeside(strPath);
    HRESULT hr = Store(strTemp, strPath, pIn);
    bool bTargetDeleted = false;
    if (SUCCEEDED(hr))
        hr = MoveOver(strTemp, strPath, bTargetDeleted);
    // Where the old file is already gone, the finished temporary file is the only copy left.
    if (FAILED(hr) && !bTargetDeleted)
        Discard(strTemp);
    return hr;
}

HRESULT CSftpEngine::Store(const std::string& strTemp, const std::string& strTarget, ISerialStream64In* pIn)
{
    LIBSSH2_SFTP_HANDLE* pFile = RunForPointer<LIBSSH2_SFTP_HANDLE>([&] {
        return libssh2_sftp_open_ex(m_pSftp, strTemp.c_str(), (unsigned)strTemp.size(),
                                    LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC | LIBSSH2_FXF_EXCL,
                                    LIBSSH2_SFTP_S_IRUSR | LIBSSH2_SFTP_S_IWUSR | LIBSSH2_SFTP_S_IRGRP |
                                        LIBSSH2_SFTP_S_IROTH,
                                    LIBSSH2_SFTP_OPENFILE);
    });
    if (pFile == nullptr)
        return Fail(LastErrno(), "Cannot create " + strTarget);
    // The library turns every byte it has not seen yet into write requests at once, and
    // answers with what the server acknowledged; the caller hands in the unacknowledged rest
    // again. Topping that rest up with the next data keeps requests in flight all the time,
    // instead of letting them drain at the end of every block.
    std::vector<char>& window = Buffer(UPLOAD_WINDOW);
    size_t nFront = 0, nHave = 0;
    HRESULT hr = S_OK;
    bool bEnd = false;
    while (SUCCEEDED(hr) && (!bEnd || nHave > 0))
    {
        if (nHave == 0)
            nFront = 0;
        if (!bEnd && window.size() - (nFront + nHave) >= TRANSFER_BLOCK)
        {
            Stream64::Size nFilled = 0;
            ErrorID err = pIn->Read(window.data() + nFront + nHave, TRANSFER_BLOCK, &nFilled);
            // A failing read is never taken for the end of the data.
            if (err != 0 && err != ERR_END_OF_DATA)
            {
                hr = FailStatus(SFTP_STATUS_FAILURE, "Reading the local data to upload failed.");
                break;
            }
            if (err == ERR_END_OF_DATA || nFilled == 0)
                bEnd = true;
            nHave += (size_t)nFilled;
            continue;
        }
        if (nHave == 0)
            continue;   // the end came with the last read
        ssize_t nWritten = Run([&] { return libssh2_sftp_write(pFile, window.data() + nFront, nHave); });
        if (nWritten < 0)
        {
            hr = Fail((int)nWritten, "Writing " + strTarget + " failed");
            break;
        }
        nFront += (size_t)nWritten;
        nHave -= (size_t)nWritten;
        Progress((size_t)nWritten);
        // Room for the next block: the rest moves to the front, once per block at most.
        if (window.size() - (nFront + nHave) < TRANSFER_BLOCK && nFront >= TRANSFER_BLOCK)
        {
            memmove(window.data(), window.data() + nFront, nHave);
            nFront = 0;
        }
    }
    // Only the server's answer to the close says that every byte was stored.
    int nClose = Run([&] { return libssh2_sftp_close_handle(pFile); });
    if (SUCCEEDED(hr) && nClose != 0)
        hr = Fail(nClose, "Closing " + strTarget + " failed");
    return hr;
}

HRESULT CSftpEngine::MoveOver(const std::string& strTemp, const std::string& strTarget, bool& bTargetDeleted)
{
    bTargetDeleted = false;
    // The server's atomic replace, where it offers one.
    int nCode = Run([&] {
        return libssh2_sftp_posix_rename_ex(m_pSftp, strTemp.c_str(), (unsigned)strTemp.size(), strTarget.c_str(),
                                            (unsigned)strTarget.size());
    });
    if (nCode == 0)
        return S_OK;
    if (IsTransportError(nCode))
        return Fail(nCode, "Renaming the uploaded file to " + strTarget + " failed");
    // The protocol's own rename, which replaces the target on servers that honour its flags.
    const long nFlags = LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE;
    nCode = Run([&] {
        return libssh2_sftp_rename_ex(m_pSftp, strTemp.c_str(), (unsigned)strTemp.size(), strTarget.c_str(),
                                      (unsigned)strTarget.size(), nFlags);
    });
    if (nCode == 0)
        return S_OK;
    HRESULT hr = Fail(nCode, "Renaming the uploaded file to " + strTarget + " failed");
    if (IsTransportError(nCode))
        return hr;
    // A server that renames only onto a free name: the old file goes first. Its new content is
    // complete by now, in the temporary file.
    if (Run([&] { return libssh2_sftp_unlink_ex(m_pSftp, strTarget.c_str(), (unsigned)strTarget.size()); }) != 0)
        return hr;
    bTargetDeleted = true;
    nCode = Run([&] {
        return libssh2_sftp_rename_ex(m_pSftp, strTemp.c_str(), (unsigned)strTemp.size(), strTarget.c_str(),
                                      (unsigned)strTarget.size(), nFlags);
    });
    if (nCode != 0)
        return Fail(nCode, "The previous " + strTarget + " was deleted, but the uploaded file could not take its "
                           "place; it is kept as " + strTemp);
    return S_OK;
}

// Best effort, and without hiding why the upload failed.
void CSftpEngine::Discard(const std::string& strTemp)
{
    const DWORD nStatus = m_nStatus;
    const std::string strError = m_strLastError;
    // On a lost session the file stays: whoever logs in again removes it.
    if (m_nStatus == SFTP_STATUS_CONNECTION_LOST || m_nStatus == SFTP_STATUS_NO_CONNECTION ||
        m_nStatus == SFTP_STATUS_TIMED_OUT || IsTransportError(Run([&] {
            return libssh2_sftp_unlink_ex(m_pSftp, strTemp.c_str(), (unsigned)strTemp.size());
        })))
        m_strAbandoned = strTemp;
    m_nStatus = nStatus;
    m_strLastError = strError;
}

HRESULT CSftpEngine::GetList(const char* szPath, ISerialStream64Out* pOut)
{
    if (pOut == nullptr)
        return FailStatus(SFTP_STATUS_FAILURE, "No stream was given.");
    CLongLineWriter writer(pOut);
    return ListFolder(szPath, &writer);
}

HRESULT CLongLineWriter::OnEntry(const SftpListEntry& entry)
{
    if (entry.szLongLine == nullptr || *entry.szLongLine == 0)
        return S_OK;
    const std::string strLine = std::string(entry.szLongLine) + "\n";
    Stream64::Size nWritten = 0;
    if (m_pOut->Write(strLine.data(), strLine.size(), &nWritten) != 0 || nWritten != strLine.size())
        return E_FAIL;
    return S_OK;
}

HRESULT CSftpEngine::ListFolder(const char* szPath, ISftpListCallback* pCallback)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    if (pCallback == nullptr)
        return FailStatus(SFTP_STATUS_FAILURE, "No listing receiver was given.");
    const std::string strPath = Resolve(szPath);
    LIBSSH2_SFTP_HANDLE* pDir = RunForPointer<LIBSSH2_SFTP_HANDLE>([&] {
        return libssh2_sftp_open_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size(), 0, 0, LIBSSH2_SFTP_OPENDIR);
    });
    if (pDir == nullptr)
        return Fail(LastErrno(), "Cannot open the folder " + strPath);
    std::vector<char> name(4096), line(8192);
    HRESULT hr = S_OK;
    for (;;)
    {
        LIBSSH2_SFTP_ATTRIBUTES attrs;
        int nLength = Run(
            [&] { return libssh2_sftp_readdir_ex(pDir, name.data(), name.size(), line.data(), line.size(), &attrs); });
        if (nLength < 0)
        {
            hr = Fail(nLength, "Listing " + strPath + " failed");
            break;
        }
        if (nLength == 0)
            break;
        const std::string strName(name.data(), nLength);
        if (strName == "." || strName == "..")
            continue;
        hr = pCallback->OnEntry(ListEntry(strName, line.data(), attrs));
        if (FAILED(hr))
        {
            hr = FailStatus(SFTP_STATUS_FAILURE, "Storing the listing of " + strPath + " failed.");
            break;
        }
    }
    Run([&] { return libssh2_sftp_close_handle(pDir); });
    return hr;
}

HRESULT CSftpEngine::MakeDir(const char* szPath)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    const std::string strPath = Resolve(szPath);
    int nCode = Run([&] {
        return libssh2_sftp_mkdir_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size(),
                                     LIBSSH2_SFTP_S_IRWXU | LIBSSH2_SFTP_S_IRGRP | LIBSSH2_SFTP_S_IXGRP |
                                         LIBSSH2_SFTP_S_IROTH | LIBSSH2_SFTP_S_IXOTH);
    });
    return nCode == 0 ? S_OK : Fail(nCode, "Cannot create the folder " + strPath);
}

HRESULT CSftpEngine::ChangeDir(const char* szPath)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    const std::string strPath = Resolve(szPath);
    LIBSSH2_SFTP_ATTRIBUTES attrs;
    int nCode = Run([&] {
        return libssh2_sftp_stat_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size(), LIBSSH2_SFTP_STAT, &attrs);
    });
    if (nCode != 0)
        return Fail(nCode, "Cannot enter " + strPath);
    if ((attrs.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) != 0 && !LIBSSH2_SFTP_S_ISDIR(attrs.permissions))
        return FailStatus(SFTP_STATUS_NO_SUCH_FILE, strPath + " is not a folder.");
    m_strCurrentDir = strPath;
    return S_OK;
}

HRESULT CSftpEngine::GetFileInfo(const char* szPath, ISerialStream64Out* pOut)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    if (pOut == nullptr)
        return FailStatus(SFTP_STATUS_FAILURE, "No stream was given.");
    const std::string strPath = Resolve(szPath);
    LIBSSH2_SFTP_ATTRIBUTES attrs;
    int nCode = Run([&] {
        return libssh2_sftp_stat_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size(), LIBSSH2_SFTP_STAT, &attrs);
    });
    if (nCode != 0)
        return Fail(nCode, "Cannot read the information of " + strPath);
    if ((attrs.flags & LIBSSH2_SFTP_ATTR_SIZE) == 0 || (attrs.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) == 0)
        return FailStatus(SFTP_STATUS_OP_UNSUPPORTED, "The server gave no size or time of " + strPath + ".");
    char szText[64];
    snprintf(szText, sizeof(szText), "%llu %lu", (unsigned long long)attrs.filesize, (unsigned long)attrs.mtime);
    return WriteText(pOut, szText);
}

HRESULT CSftpEngine::DeleteFile(const char* szPath)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    const std::string strPath = Resolve(szPath);
    int nCode = Run([&] { return libssh2_sftp_unlink_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size()); });
    return nCode == 0 ? S_OK : Fail(nCode, "Cannot delete " + strPath);
}

HRESULT CSftpEngine::DeleteDir(const char* szPath)
{
    if (!HasSession())
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    const std::string strPath = Resolve(szPath);
    int nCode = Run([&] { return libssh2_sftp_rmdir_ex(m_pSftp, strPath.c_str(), (unsigned)strPath.size()); });
    return nCode == 0 ? S_OK : Fail(nCode, "Cannot delete the folder " + strPath);
}

HRESULT CSftpEngine::GetCurrentDir(const char** pszPath)
{
    if (pszPath == nullptr)
        return E_POINTER;
    if (!HasSession())
    {
        *pszPath = nullptr;
        return FailStatus(SFTP_STATUS_NO_CONNECTION, "No SFTP session is open.");
    }
    *pszPath = m_strCurrentDir.c_str();
    return S_OK;
}
}

HRESULT CSftpEngine::SetTimeout(unsigned nMs)
{
    // Every wait is ours (WaitForSocket): the library does not block.
    m_batch.SetTimeoutMs(nMs);
    return S_OK;
}

HRESULT CreateSftpEngine(ISftpEngine** ppEngine)
{
    if (ppEngine == nullptr)
        return E_POINTER;
    *ppEngine = new (std::nothrow) CSftpEngine();
    return *ppEngine != nullptr ? S_OK : E_OUTOFMEMORY;
}
