// CFTPSession: connection, login, TLS upgrade, folders, and the command exchange.
#include "transfer/FTPSession.h"

#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "model/RegistryValue.h"
#include "transfer/AbandonedPartials.h"
#include "transfer/CertificateTrust.h"
#include "transfer/SSLSocket.h"
#include "transfer/SyncSocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const int CATEGORY = LOG_CATEGORY_PROTOCOL;
}

bool GetPassiveMode()
{
    static int s_nPassive = -1;
    if (s_nPassive < 0)
    {
        DWORD dwValue = 1;
        CRegistryValue(GetAppRegValue("Settings", "PassiveMode")).ReadDword(dwValue, 1);
        s_nPassive = dwValue != 0 ? 1 : 0;
    }
    return s_nPassive != 0;
}

std::string GetAnonymousPassword()
{
    std::string strPassword = CRegistryValue(GetAppRegValue("Settings", "AnonymousPassword")).GetString();
    return strPassword.empty() ? "vaultkeep@example.com" : strPassword;
}

CFTPSession::CFTPSession()
    : m_nPort(0), m_nProtocol(FTP_PROTOCOL_PLAIN), m_nTimeout(CBaseSocket::DefaultTimeoutSeconds), m_bPassive(true),
      m_pLog(nullptr), m_bReplyPending(false), m_bDataMoved(false), m_bRecovering(false), m_bModifiedTimeUsable(true),
      m_nFailure(FailNone), m_bServerSilent(false), m_nFinalReply(0), m_nRefusal(ERR_OK), m_bClosed(false),
      m_dwWorker(0), m_nSilentWaits(0), m_nSilentEvents(0)
{
}

CFTPSession::~CFTPSession()
{
    HandOverAbandonedPartials();
}

void CFTPSession::HandOverAbandonedPartials() noexcept
{
    if (m_abandonedPartials.empty())
        return;
    try
    {
        CAbandonedPartials::Keep(ServerKey(), m_abandonedPartials);
    }
    catch (...)
    {
        // Left for the next upload into their folder, which removes what it finds there.
    }
    m_abandonedPartials.clear();
}

std::string CFTPSession::ServerKey() const
{
    return m_strUser + "@" + m_strHost + ":" + std::to_string(m_nPort) + "/" + std::to_string(m_nProtocol);
}

void CFTPSession::Create(ILog* pLog, int nProtocol, const std::string& strUser, const std::string& strPassword,
                         const std::string& strHost, UINT nPort)
{
    TRACED_OPERATION("void CFTPSession::Create( ILog* pLog, HostInfo::ProtocolType nProtocol, const std::string& strUser, const std::string& strPassword, const std::string& strHost, UINT nPort)");
    // What the session before left is kept for its own server.
    HandOverAbandonedPartials();
    m_pLog = pLog;
    m_nProtocol = nProtocol;
    m_strHost = strHost;
    m_nPort = nPort;
    m_strUser = strUser.empty() ? "anonymous" : strUser;
    m_strPassword = strUser.empty() ? GetAnonymousPassword() : strPassword;
}

CBaseSocketPtr CFTPSession::GetControl() const
{
    CCritSecLock lock(m_lock);
    return m_pControl;
}

bool CFTPSession::IsConnected() const
{
    TRACED_OPERATION("bool CFTPSession::IsConnected() const");
    CCritSecLock lock(m_lock);
    return m_pControl && m_pControl->is_valid();
}

void CFTPSession::DropControl()
{
    CCritSecLock lock(m_lock);
    if (m_pControl)
        m_pControl->close();
    m_pControl = nullptr;
    m_pControlTls = nullptr;
}

ErrorID CFTPSession::Connect()
{
    TRACED_OPERATION("ErrorID CFTPSession::Connect()");
    m_dwWorker = ::GetCurrentThreadId();
    m_bClosed = false;
    // The mode learned on a server (active where passive failed) outlives a new login.
    m_bPassive = GetPassiveMode();
    m_bModifiedTimeUsable = true;
    m_nSilentWaits = 0;
    return Reconnect();
}

ErrorID CFTPSession::Reconnect()
{
    if (m_bClosed)
        return ERR_CANCELLED;
    if (HasGivenUp())
        return ERR_SOCKET_TIMEOUT;
    // A command of the login that fails ends the login; it never starts another one itself.
    const bool bWasRecovering = m_bRecovering;
    m_bRecovering = true;
    const int nSilentBefore = m_nSilentEvents;
    const ErrorID nResult = LogInAnew();
    m_bRecovering = bWasRecovering;
    // The connect and the TLS handshake wait too, without a reply that GetResponse would count.
    if (nResult == ERR_SOCKET_TIMEOUT && !m_bClosed && m_nSilentEvents == nSilentBefore)
        NoteSilentWait();
    return nResult;
}

void CFTPSession::NoteSilentWait(const char* szWhat)
{
    if (m_bClosed)
        return;
    ++m_nSilentEvents;
    ++m_nSilentWaits;
    char szLine[300];
    snprintf(szLine, sizeof(szLine), "The server %s for %d s (the time-out).", szWhat, m_nTimeout);
    WriteLog(LOGGER_ERROR, szLine, ERR_SOCKET_TIMEOUT);
    if (m_nSilentWaits != MaxSilentWaits)
        return;
    snprintf(szLine, sizeof(szLine),
             "The server was silent for the whole time-out %d times in a row; nothing more is asked of it in this "
             "session, and what is left fails at once.",
             MaxSilentWaits);
    WriteLog(LOGGER_ERROR, szLine, ERR_SOCKET_TIMEOUT);
}

ErrorID CFTPSession::LogInAnew()
{
    // Not Close: a new login is no cancel, and later failures must still be recovered.
    if (IsConnected())
        Disconnect();
    // Bytes of an earlier connection must never be read as a reply of this one.
    m_replies.Release();
    m_bReplyPending = false;

    CBaseSocketPtr pPlain;
    CBaseSocketPtr pTls;
    if (m_nProtocol == FTP_PROTOCOL_PLAIN)
        pPlain = new CSyncSocket();
    else
    {
        CSSLSocket* pSsl = new CSSLSocket(m_nProtocol == FTP_PROTOCOL_IMPLICIT_TLS);
        pSsl->SetPeerName(m_strHost, m_nPort);
        pPlain = pSsl;
        pTls = pSsl;
    }
    CBaseSocketPtr pControl = new CBufferSocket(pPlain);
    pControl->SetTimeout(m_nTimeout);
    // Made before Close can see it: a Close that found the connection without its handle would
    // abort nothing, and the handle made after it would log in as if no Close had come.
    ErrorID nResult = pControl->create();
    if (nResult != ERR_OK)
        return nResult;
    {
        CCritSecLock lock(m_lock);
        // A Close that came while the old connection went finds this one only from here on.
        if (m_bClosed)
        {
            pControl->close();
            return ERR_CANCELLED;
        }
        m_pControl = pControl;
        m_pControlTls = pTls;
    }

    WriteLog(LOGGER_INFO, ("Connecting to " + m_strHost + "...").c_str(), ERR_OK);
    nResult = pControl->connect(m_strHost.c_str(), m_nPort);
    if (pTls && m_nProtocol == FTP_PROTOCOL_IMPLICIT_TLS)
        LogCertificate(static_cast<CSSLSocket*>(pTls.get()), nResult);
    CFTPResponse greeting;
    if (nResult == ERR_OK)
        nResult = GetResponse(greeting);
    if (nResult != ERR_OK)
    {
        pControl->close();
        WriteLog(LOGGER_ERROR, ("Connection failed to " + m_strHost + ".").c_str(), nResult);
        return nResult;
    }
    if (greeting.code / 100 < 1 || greeting.code / 100 > 3)
        return ERR_FTP_GREETING;

    if (m_nProtocol == FTP_PROTOCOL_EXPLICIT_TLS)
    {
        nResult = StartControlTls(static_cast<CBufferSocket*>(pControl.get()));
        if (nResult != ERR_OK)
            return nResult;
    }
    nResult = LogIn();
    // The partial files of uploads that the lost connection failed, or that a stop cut in an
    // earlier session, go as soon as there is a connection again, not only when a later upload
    // happens to come into their folder.
    if (nResult == ERR_OK)
    {
        for (const std::string& strPartial : CAbandonedPartials::Take(ServerKey()))
            if (std::find(m_abandonedPartials.begin(), m_abandonedPartials.end(), strPartial) ==
                m_abandonedPartials.end())
                m_abandonedPartials.push_back(strPartial);
        RemoveAbandonedPartials();
    }
    return nResult;
}

ErrorID CFTPSession::StartControlTls(CBufferSocket* pControl)
{
    CFTPResponse response;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_AUTH, "TLS"), response);
    if (nResult != ERR_OK)
    {
        WriteLog(LOGGER_ERROR, "Server doesn't support SSL/TLS connection types.", nResult);
        return nResult;
    }
    // Anything that came after the 234 reply arrived in the clear; taking it later as if it had
    // come over TLS would let a man in the middle answer our commands.
    unsigned nWaiting = 0;
    pControl->get_available(&nWaiting);
    if (!m_replies.IsEmpty() || nWaiting > 0)
    {
        m_replies.Release();
        pControl->close();
        WriteLog(LOGGER_ERROR, "Failed to establish SSL connection.", ERR_INVALID_DATA);
        return ERR_INVALID_DATA;
    }
    nResult = pControl->StartSSL();
    CBaseSocketPtr pTls;
    {
        CCritSecLock lock(m_lock);
        pTls = m_pControlTls;
    }
    if (pTls)
        LogCertificate(static_cast<CSSLSocket*>(pTls.get()), nResult);
    if (nResult != ERR_OK)
        WriteLog(LOGGER_ERROR, "Failed to establish SSL connection.", nResult);
    return nResult;
}

std::string CFTPSession::DescribeTrusted() const
{
    std::string strKnown;
    if (!CCertificateTrust::Get(m_strHost, m_nPort, strKnown))
        return "no certificate";
    if (_stricmp(strKnown.c_str(), CCertificateTrust::AuthorityRecord) == 0)
        return "any certificate that a system authority issued for this server";
    return "SHA-256 " + strKnown;
}

void CFTPSession::LogCertificate(const CSSLSocket* pSocket, ErrorID nResult)
{
    auto pEngine = pSocket->GetEngine();
    if (!pEngine)
        return;
    std::string strLine;
    if (nResult == ERR_TLS_CERTIFICATE_CHANGED)
    {
        WriteLog(
            LOGGER_ERROR,
            ("The server's certificate is not the one trusted before: trusted is " + DescribeTrusted() +
             ", the server now shows SHA-256 " + pEngine->GetFingerprint() +
             ". To trust the new one, remove the server's entry from the registry key Settings\\TrustedCertificates.")
                .c_str(),
            nResult);
    }
    else if (nResult == ERR_OK && pEngine->IsUnrecorded())
    {
        WriteLog(LOGGER_ERROR,
                 ("The server's certificate (SHA-256 " + pEngine->GetFingerprint() +
                  ") could not be remembered in the registry key Settings\\TrustedCertificates; it is not "
                  "protected against a change of certificate.")
                     .c_str(),
                 ERR_ACCESS_DENIED);
    }
    else if (nResult == ERR_OK && pEngine->IsFirstUse())
    {
        WriteLog(LOGGER_INFO,
                 ("First connection to this server: its certificate (SHA-256 " + pEngine->GetFingerprint() +
                  ") is trusted from now on.")
                     .c_str(),
                 ERR_OK);
    }
}

ErrorID CFTPSession::LogIn()
{
    const bool bTls = m_nProtocol != FTP_PROTOCOL_PLAIN;
    CFTPResponse response, pwd;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_USER, m_strUser.c_str()), response);
    // 230 right after USER means no password is wanted.
    if (nResult == ERR_OK && response.code != 230)
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PASS, m_strPassword.c_str()), response);
    if (nResult == ERR_OK)
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PWD, nullptr), pwd);
    // The protection buffer size must precede PROT, which some servers refuse without it.
    if (nResult == ERR_OK && bTls)
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PBSZ, "0"), response);
    if (nResult == ERR_OK && bTls)
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PROT, "P"), response);
    // Image type, or a server that honours ASCII mode rewrites line ends in archives.
    if (nResult == ERR_OK)
        nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_TYPE, "I"), response);
    if (nResult != ERR_OK)
    {
        WriteLog(LOGGER_ERROR, "Invalid login or password.", nResult);
        return nResult;
    }
    ParsePWDResponse(pwd, m_strCurrentFolder);
    m_strHomeFolder = m_strCurrentFolder;
    return ERR_OK;
}

ErrorID CFTPSession::ReconnectInFolder()
{
    // A repeated command may depend on the folder (a LIST without argument).
    const std::string strFolder = m_strCurrentFolder;
    ErrorID nResult = Reconnect();
    if (nResult == ERR_OK && !strFolder.empty() && strFolder != m_strCurrentFolder)
        nResult = ChangeDirectory(strFolder.c_str());
    return nResult;
}

ErrorID CFTPSession::RestoreConnection()
{
    TRACED_OPERATION("ErrorID CFTPSession::RestoreConnection()");
    std::string strFolder = m_strCurrentFolder;
    ErrorID nResult = Reconnect();
    if (nResult != ERR_OK)
        return nResult;
    return ChangeDirectory(strFolder.c_str());
}

ErrorID CFTPSession::Close()
{
    TRACED_OPERATION("ErrorID CFTPSession::Close()");
    m_bClosed = true;
    if (IsCancelFromAnotherThread())
        return AbortConnections();
    // The data connection first: a transfer waiting on a server that stopped taking its data
    // would not notice the control connection go until its own time-out.
    AbortDataConnections();
    return Disconnect();
}

void CFTPSession::AbortDataConnections()
{
    CBaseSocketPtr pListen, pData;
    {
        CCritSecLock lock(m_lock);
        pListen = m_pDataListen;
        pData = m_pData;
    }
    if (pListen)
        pListen->Abort();
    if (pData)
        pData->Abort();
}

ErrorID CFTPSession::AbortConnections()
{
    // Every connection of the session ends here without a word on it: the worker may be
    // writing a command or reading a reply on the control connection this very moment, and a
    // QUIT or a read of unasked replies from this thread would mix with its bytes, take its
    // reply, or wait on the server while holding the lock that the worker needs next.
    AbortDataConnections();
    const CBaseSocketPtr pControl = TakeControlConnection();
    return pControl ? pControl->Abort() : ERR_OK;
}

CBaseSocketPtr CFTPSession::TakeControlConnection()
{
    CCritSecLock lock(m_lock);
    CBaseSocketPtr pControl = m_pControl;
    m_pControl = nullptr;
    m_pControlTls = nullptr;
    return pControl;
}

bool CFTPSession::IsCancelFromAnotherThread() const
{
    return m_dwWorker != 0 && m_dwWorker != ::GetCurrentThreadId();
}

void CFTPSession::HoldDataSockets(const CBaseSocketPtr& pListen, const CBaseSocketPtr& pData)
{
    CCritSecLock lock(m_lock);
    m_pDataListen = pListen;
    m_pData = pData;
    // Close looks at the sockets after it marks the session closed: one of the two sees the other.
    if (!m_bClosed)
        return;
    if (pListen)
        pListen->Abort();
    if (pData)
        pData->Abort();
}

void CFTPSession::ReleaseDataSockets()
{
    CCritSecLock lock(m_lock);
    m_pDataListen = nullptr;
    m_pData = nullptr;
}

ErrorID CFTPSession::Disconnect()
{
    if (!IsConnected())
        return ERR_OK;
    // The worker's own farewell: no other thread uses the connection meanwhile, and the lock
    // is not held while the server is waited on.
    SendRequest(CFTPRequest(CFTPRequest::REQ_QUIT, nullptr));
    const CBaseSocketPtr pControl = TakeControlConnection();
    return pControl ? pControl->close() : ERR_OK;
}

ErrorID CFTPSession::GetCurrentDirectory(std::string& strFolder, bool bRefresh)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetCurrentDirectory(std::string& strFolder, bool bRefresh)");
    if (bRefresh)
    {
        CFTPResponse response;
        ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_PWD, nullptr), response);
        if (nResult != ERR_OK)
            return nResult;
        ParsePWDResponse(response, m_strCurrentFolder);
    }
    strFolder = m_strCurrentFolder;
    return ERR_OK;
}

ErrorID CFTPSession::ChangeDirectory(LPCTSTR szFolder)
{
    TRACED_OPERATION("ErrorID CFTPSession::ChangeDirectory(LPCTSTR szFolder)");
    CFTPResponse response;
    ErrorID nResult = SendRequestGetResponse(CFTPRequest(CFTPRequest::REQ_CWD, szFolder), response);
    if (nResult != ERR_OK)
        return nResult;
    // After an absolute path the folder is known without asking (a round trip per upload).
    if (szFolder && szFolder[0] == '/')
    {
        m_strCurrentFolder = AppendPathSeparator(szFolder, '/');
        return ERR_OK;
    }
    std::string strScratch;
    return GetCurrentDirectory(strScratch, true);
}

bool CFTPSession::ReadQuotedName(const CFTPResponse& response, std::string& strName)
{
    // '257 "name" text': the name between the first and the last quote, its quotes doubled.
    std::string s = response.wholeText.substr(0, response.wholeText.find('\n'));
    const size_t nFirst = s.find('"');
    const size_t nLast = s.rfind('"');
    if (nFirst == std::string::npos || nLast == nFirst)
        return false;
    s = s.substr(nFirst + 1, nLast - nFirst - 1);
    strName.clear();
    for (size_t i = 0; i < s.size(); ++i)
    {
        strName += s[i];
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"')
            ++i;
    }
    return true;
}

ErrorID CFTPSession::ParsePWDResponse(const CFTPResponse& response, std::string& strFolder) const
{
    TRACED_OPERATION("ErrorID CFTPSession::ParsePWDResponse(const CFTPResponse& response, std::string& strFolder) const");
    std::string s = response.wholeText;
    size_t nLineEnd = s.find('\n');
    if (nLineEnd != std::string::npos)
    {
        s.erase(nLineEnd);
        while (!s.empty() && s.back() == '\r')
            s.pop_back();
    }
    if (s.size() >= 4)
        s.erase(0, 4);
    size_t nQuote = s.find('"');
    if (nQuote != std::string::npos)
    {
        s.erase(0, nQuote + 1);
        size_t nLast = s.rfind('"');
        if (nLast != std::string::npos)
            s.erase(nLast);
    }
    std::string strUnquoted;
    for (size_t i = 0; i < s.size(); ++i)
    {
        strUnquoted += s[i];
        if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"')
            ++i;
    }
    for (char& c : strUnquoted)
        if (c == '\\')
            c = '/';
    if (!strUnquoted.empty() && strUnquoted[0] != '/' && !m_strHomeFolder.empty() && m_strHomeFolder[0] == '/')
        strUnquoted.insert(0, "/");
    strFolder = AppendPathSeparator(strUnquoted, '/');
    return ERR_OK;
}

ErrorID CFTPSession::SendRequest(const CFTPRequest& request)
{
    TRACED_OPERATION("ErrorID CFTPSession::SendRequest(const CFTPRequest& request)");
    return SendRequests({&request});
}

ErrorID CFTPSession::SendRequests(std::initializer_list<const CFTPRequest*> requests)
{
    TRACED_OPERATION("ErrorID CFTPSession::SendRequests(std::initializer_list<const CFTPRequest*> requests)");
    // Given up on, the server is told nothing more: each answer would be waited for in vain.
    if (HasGivenUp())
        return ERR_SOCKET_TIMEOUT;
    if (!IsConnected())
        return ERR_NOT_OPEN;
    for (const CFTPRequest* pRequest : requests)
        if (!pRequest->IsValid())
            return ERR_INVALID_ARG;
    CBaseSocketPtr pControl = GetControl();
    if (!pControl)
        return ERR_NOT_OPEN;
    CBufferSocket* pSocket = static_cast<CBufferSocket*>(pControl.get());
    // Every command's reply has been read before the next one goes out: whatever is left
    // arrived unasked and must not answer this command.
    if (!m_replies.IsEmpty())
    {
        WriteLog(LOGGER_INFO, ("Ignored unexpected reply: " + std::string(m_replies.GetData(), m_replies.GetLength())).c_str(),
                 ERR_OK);
        m_replies.Release();
    }
    DrainUnasked(pSocket);
    CBuffer lines;
    for (const CFTPRequest* pRequest : requests)
    {
        if (pRequest->type == CFTPRequest::REQ_PASS)
            WriteLog(LOGGER_INFO, "PASS ***", ERR_OK);
        else
            WriteLog(LOGGER_INFO, *pRequest, ERR_OK);
        lines.Append(pRequest->GetData(), pRequest->GetLength());
    }
    return pSocket->Write(lines);
}

void CFTPSession::DrainUnasked(CBufferSocket* pSocket)
{
    // Only what is there now: over TLS the waiting bytes may be session tickets rather than a
    // late reply, and a read that waited for text after them would wait for the time-out.
    char scratch[0x4000];
    for (int nRounds = 0; nRounds < 64; ++nRounds)
    {
        unsigned nAvailable = 0;
        if (pSocket->get_available(&nAvailable) != ERR_OK || nAvailable == 0)
            return;
        int n = pSocket->recv(scratch, (int)sizeof(scratch));
        if (n == 0 || n == -1)
            return;
    }
}

ErrorID CFTPSession::GetResponse(CFTPResponse& response)
{
    TRACED_OPERATION("ErrorID CFTPSession::GetResponse(CFTPResponse& response)");
    while (!response.Parse(m_replies))
    {
        CBaseSocketPtr pControl = GetControl();
        if (!pControl || !pControl->is_valid())
            return ERR_NOT_OPEN;
        // A reply this long without its end is not an FTP reply; waiting on would never end.
        if (m_replies.GetLength() > CBufferSocket::MaxBuffered)
        {
            m_replies.Release();
            pControl->close();
            return ERR_INVALID_DATA;
        }
        ErrorID nResult = static_cast<CBufferSocket*>(pControl.get())->Read(m_replies);
        if (nResult == ERR_SOCKET_TIMEOUT)
            NoteSilentWait();
        if (nResult != ERR_OK)
            return nResult;
    }
    WriteLog(LOGGER_INFO, response.wholeText.c_str(), ERR_OK);
    return ERR_OK;
}

ErrorID CFTPSession::SendRequestGetResponseImpl(const CFTPRequest& request, CFTPResponse& response)
{
    TRACED_OPERATION("ErrorID CFTPSession::SendRequestGetResponseImpl(const CFTPRequest& request, CFTPResponse& response)");
    ErrorID nResult = SendRequest(request);
    if (nResult == ERR_OK)
        nResult = GetResponse(response);
    if (nResult != ERR_OK)
        return nResult;
    return response.GetErrorCode(request.type);
}

ErrorID CFTPSession::SendRequestGetResponse(const CFTPRequest& request, CFTPResponse& response)
{
    TRACED_OPERATION("ErrorID CFTPSession::SendRequestGetResponse(const CFTPRequest& request, CFTPResponse& response)");
    ErrorID nResult = SendRequestGetResponseImpl(request, response);
    if (nResult == ERR_OK || IsConnected() || m_bRecovering || m_bClosed || !request.IsValid())
        return nResult;
    // The connection was lost: one new login, never nested, so a server that keeps dropping
    // us cannot make us reconnect without end.
    m_bRecovering = true;
    LogRetry("The connection was lost; logging in again to repeat the command.", nResult);
    nResult = RestoreConnection();
    m_bRecovering = false;
    if (nResult != ERR_OK)
        return nResult;
    return SendRequestGetResponseImpl(request, response);
}

void CFTPSession::LogRetry(const char* szWhy, ErrorID nFailure)
{
    char szCode[32];
    snprintf(szCode, sizeof(szCode), " (0x%08X)", (unsigned)nFailure);
    WriteLog(LOGGER_INFO, (std::string(szWhy) + szCode).c_str(), ERR_OK);
}

void CFTPSession::WriteLog(LoggerEventID event, LPCTSTR szLine, ErrorID err)
{
    TRACED_OPERATION("void CFTPSession::WriteLog(LoggerEventID event, LPCTSTR szLine, ErrorID err)");
    if (!m_pLog || !szLine)
        return;
    const char* p = szLine;
    while (*p)
    {
        const char* pEnd = strchr(p, '\n');
        std::string strLine = pEnd ? std::string(p, pEnd) : std::string(p);
        if (!strLine.empty())
        {
            if (event == LOGGER_INFO)
                m_pLog->Log(CATEGORY, strLine.c_str());
            else
                m_pLog->LogError(CATEGORY, strLine.c_str(), err);
        }
        if (!pEnd)
            break;
        p = pEnd + 1;
    }
}

void CFTPSession::WriteLog(LoggerEventID event, const CBuffer& buf, ErrorID err)
{
    TRACED_OPERATION("void CFTPSession::WriteLog(LoggerEventID event, const CBuffer& buf, ErrorID err)");
    if (buf.IsEmpty())
        return;
    std::string strText(buf.GetData(), buf.GetLength());
    strText.resize(strlen(strText.c_str()));
    WriteLog(event, strText.c_str(), err);
}
