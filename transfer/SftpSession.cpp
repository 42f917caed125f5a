#include "transfer/SftpSession.h"

#include "foundation/BufferStream.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "transfer/AbandonedPartials.h"
#include "transfer/SyncSocket.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{
// Kept for the engine's calling convention; the engine ignores it (see SftpCipherInfo).
const char OLD_CIPHER_LIST[] = "3des-cbc,arcfour,cast128-cbc,twofish-cbc,blowfish-cbc";

// The server's count is unsigned: times after 2038 stay in the future.
void SecondsSince1970ToSystemTime(uint32_t nSeconds, SYSTEMTIME& st)
{
    const ULONGLONG TICKS_TO_1970 = 116444736000000000ull;
    ULARGE_INTEGER ticks;
    ticks.QuadPart = TICKS_TO_1970 + (ULONGLONG)nSeconds * 10000000ull;
    FILETIME ft = {ticks.LowPart, ticks.HighPart};
    FileTimeToSystemTime(&ft, &st);
}

void SetDateAndTime(uint32_t nSeconds, CFTPListing::FileInfo& info)
{
    SYSTEMTIME st;
    SecondsSince1970ToSystemTime(nSeconds, st);
    info.date.nYear = st.wYear;
    info.date.nMonth = (uint8_t)st.wMonth;
    info.date.nDay = (uint8_t)st.wDay;
    info.time.nHour = (uint8_t)st.wHour;
    info.time.nMinute = (uint8_t)st.wMinute;
    info.time.nSecond = (uint8_t)st.wSecond;
}

// Unix file types in the permissions the server sends.
const DWORD UNIX_TYPE_MASK = 0170000;
const DWORD UNIX_TYPE_FOLDER = 0040000;
const DWORD UNIX_TYPE_LINK = 0120000;

// Listing entries as the server gave them: the name is never taken from the long line, whose
// layout is the server's own and cannot tell a name's leading blanks from the separator.
class CListingBuilder : public ISftpListCallback
{
public:
    HRESULT OnEntry(const SftpListEntry& entry) override
    {
        CFTPListing::FileInfo info;
        info.strName.assign(entry.szName, entry.nNameLength);
        const DWORD nType = (entry.nFlags & SFTP_ENTRY_PERMISSIONS) != 0 ? entry.nPermissions & UNIX_TYPE_MASK : 0;
        info.nType = nType == UNIX_TYPE_FOLDER ? CFTPListing::TypeFolder
                     : nType == UNIX_TYPE_LINK ? CFTPListing::TypeLink
                                               : CFTPListing::TypeFile;
        info.nSize = (entry.nFlags & SFTP_ENTRY_SIZE) != 0 ? entry.nSize : 0;
        if ((entry.nFlags & SFTP_ENTRY_MODIFIED) != 0)
            SetDateAndTime(entry.nModified, info);
        (info.nType == CFTPListing::TypeFile ? m_listing.lstFiles : m_listing.lstFolders).push_back(info);
        return S_OK;
    }
    CFTPListing m_listing;
};

// "<size> <seconds since 1970>": false for anything else.
bool ParseFileInfoText(const std::string& strText, uint64_t& nSize, uint32_t& nTime)
{
    size_t nPos = 0;
    while (nPos < strText.size() && !isspace((unsigned char)strText[nPos]))
        ++nPos;
    const std::string strSize = strText.substr(0, nPos);
    while (nPos < strText.size() && isspace((unsigned char)strText[nPos]))
        ++nPos;
    const std::string strTime = strText.substr(nPos, strText.find_first_of(" \t\r\n", nPos) - nPos);
    auto isNumber = [](const std::string& str, size_t nMaxDigits) {
        if (str.empty() || str.size() > nMaxDigits)
            return false;
        for (char c : str)
            if (!isdigit((unsigned char)c))
                return false;
        return true;
    };
    if (!isNumber(strSize, 18) || !isNumber(strTime, 10))
        return false;
    unsigned long long nTimeValue = strtoull(strTime.c_str(), nullptr, 10);
    if (nTimeValue > 0xFFFFFFFFull)
        return false;
    nSize = strtoull(strSize.c_str(), nullptr, 10);
    nTime = (uint32_t)nTimeValue;
    return true;
}

// A listing of a path that is not there is an answer, not a failure: an upload lists a folder
// before it makes it, and a file is looked up by listing it.
const char MISSING_PATH[] = "The server has no such file or folder.";

// A session whose server stayed silent for the time-out stands in the middle of an exchange:
// it is as lost as one whose connection ended.
bool IsSessionLoss(ErrorID err)
{
    return err == ERR_CONNECTION_LOST || err == ERR_NO_CONNECTION || err == ERR_SOCKET_TIMEOUT;
}
}

ErrorID SftpStatusToError(DWORD nStatus)
{
    switch (nStatus)
    {
    case SFTP_STATUS_OK:                return 0;
    case SFTP_STATUS_EOF:               return ERR_END_OF_DATA;
    case SFTP_STATUS_NO_SUCH_FILE:      return ERR_FILE_NOT_FOUND;
    case SFTP_STATUS_PERMISSION_DENIED: return ERR_ACCESS_DENIED;
    case SFTP_STATUS_FAILURE:           return ERR_UNSPECIFIED;
    case SFTP_STATUS_BAD_MESSAGE:       return ERR_INVALID_DATA;
    case SFTP_STATUS_NO_CONNECTION:     return ERR_NO_CONNECTION;
    case SFTP_STATUS_CONNECTION_LOST:   return ERR_CONNECTION_LOST;
    case SFTP_STATUS_TIMED_OUT:         return ERR_SOCKET_TIMEOUT;
    case SFTP_STATUS_OP_UNSUPPORTED:    return ERR_NOT_SUPPORTED;
    default:                            return ERR_UNEXPECTED;
    }
}

CSftpSession::CSftpSession()
    : m_pProgress(nullptr), m_nBytes(0), m_pLog(nullptr), m_bOpened(false),
      m_nTimeoutSeconds((int)(SFTP_DEFAULT_TIMEOUT_MS / 1000)), m_bClosed(false), m_bRefused(false),
      m_bFirstAttempt(false), m_nSilentWaits(0), m_bSilentLoss(false)
{
}

CSftpSession::~CSftpSession()
{
    Close();
    HandOverAbandonedFiles();
}

std::string CSftpSession::ServerKey() const
{
    return m_info.strUser + "@" + m_info.strHost + ":" + std::to_string(m_info.nPort) + "/sftp";
}

void CSftpSession::HandOverAbandonedFiles() noexcept
{
    if (m_abandoned.empty())
        return;
    try
    {
        CAbandonedPartials::Keep(ServerKey(), m_abandoned);
    }
    catch (...)
    {
        // Left for the next upload into their folder, which removes what it finds there.
    }
    m_abandoned.clear();
}

void CSftpSession::KeepAbandonedFile(ISftpEngine* pEngine)
{
    const char* szAbandoned = nullptr;
    if (pEngine == nullptr || FAILED(pEngine->GetAbandonedFile(&szAbandoned)) || szAbandoned == nullptr ||
        *szAbandoned == 0)
        return;
    if (std::find(m_abandoned.begin(), m_abandoned.end(), szAbandoned) == m_abandoned.end())
        m_abandoned.push_back(szAbandoned);
}

void CSftpSession::RemovePartialsLeftBefore()
{
    for (const std::string& strPath : CAbandonedPartials::Take(ServerKey()))
        if (std::find(m_abandoned.begin(), m_abandoned.end(), strPath) == m_abandoned.end())
            m_abandoned.push_back(strPath);
    RemoveAbandonedFiles();
}

bool CSftpSession::IsSupported()
{
    TRACED_OPERATION("bool CSftpSession::IsSupported()");
    ISftpEngine* pEngine = nullptr;
    HRESULT hr = CreateSftpEngine(&pEngine);
    if (SUCCEEDED(hr))
        pEngine->Release();
    return SUCCEEDED(hr);
}

void CSftpSession::WriteLog(const std::string& szLine, ErrorID err)
{
    TRACED_OPERATION("void CSftpSession::WriteLog(const std::string& szLine, ErrorID err)");
    if (m_pLog == nullptr)
        return;
    size_t nStart = 0;
    while (nStart <= szLine.size())
    {
        size_t nEnd = szLine.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = szLine.size();
        const std::string strPiece = szLine.substr(nStart, nEnd - nStart);
        if (!strPiece.empty())
        {
            if (err != 0)
                m_pLog->LogError(LOG_CATEGORY_PROTOCOL, strPiece.c_str(), err);
            else
                m_pLog->Log(LOG_CATEGORY_PROTOCOL, strPiece.c_str());
        }
        nStart = nEnd + 1;
    }
}

bool CSftpSession::TakeRefs(CallRefs& refs)
{
    CCritSecLock lock(m_lock);
    refs.pEngine = m_pEngine;
    refs.pSocket = m_pSocket;
    return refs.pEngine != nullptr;
}

ErrorID CSftpSession::CallResult(HRESULT hr, ISftpEngine* pEngine)
{
    if (SUCCEEDED(hr))
        return 0;
    DWORD nStatus = SFTP_STATUS_FAILURE;
    if (FAILED(pEngine->GetLastError(&nStatus)))
        return ERR_MISSING;
    // A failed call is never a success, whatever status the engine kept.
    ErrorID err = SftpStatusToError(nStatus);
    return err != 0 ? err : ERR_UNSPECIFIED;
}

void CSftpSession::LogEngineText(ISftpEngine* pEngine, ErrorID err)
{
    const char* szText = nullptr;
    if (SUCCEEDED(pEngine->GetLastErrorText(&szText)) && szText != nullptr && *szText != 0)
        WriteLog(szText, err);
}

ErrorID CSftpSession::Open(ILog* pLog, const HostInfo& info)
{
    TRACED_OPERATION("ErrorID CSftpSession::Open(ILog* pLog, const HostInfo& info)");
    m_pLog = pLog;
    bool bOpen = false;
    {
        CCritSecLock lock(m_lock);
        m_strUploadFolder.clear();
        bOpen = m_pEngine != nullptr || m_pSocket;
    }
    if (bOpen)
        Close();
    // Partial files are removed only on the server whose session left them: those of the
    // server before wait for its next session.
    HandOverAbandonedFiles();
    {
        CCritSecLock lock(m_lock);
        m_info = info;
        m_bOpened = m_bClosed = m_bRefused = false;
    }
    m_nSilentWaits = 0;
    m_bSilentLoss = false;
    ErrorID err = Connect();
    if (err == 0)
        RemovePartialsLeftBefore();
    CCritSecLock lock(m_lock);
    m_bOpened = err == 0;
    return err;
}

ErrorID CSftpSession::Connect()
{
    const ErrorID err = ConnectOnce();
    // The connect, the handshake and the login each wait for the server (a handshake's time-out
    // is Winsock's own code, the same as the socket's).
    if (err == ERR_SOCKET_TIMEOUT)
        NoteSilentWait();
    return err;
}

void CSftpSession::NoteSilentWait()
{
    {
        CCritSecLock lock(m_lock);
        if (m_bClosed)
            return;
    }
    ++m_nSilentWaits;
    char szLine[300];
    snprintf(szLine, sizeof(szLine), "The server sent nothing for %d s (the time-out).", m_nTimeoutSeconds);
    WriteLog(szLine, ERR_SOCKET_TIMEOUT);
    if (m_nSilentWaits != MaxSilentWaits)
        return;
    snprintf(szLine, sizeof(szLine),
             "The server was silent for the whole time-out %d times in a row; nothing more is asked of it in this "
             "session, and what is left fails at once.",
             MaxSilentWaits);
    WriteLog(szLine, ERR_SOCKET_TIMEOUT);
}

ErrorID CSftpSession::ConnectOnce()
{
    WriteLog("Initializing SFTP Engine.", 0);
    // The socket is declared first so that it outlives the engine, which says farewell on it.
    CBaseSocketPtr pSocket(new CSyncSocket());
    EnginePtr pEngine;
    HRESULT hr = CreateSftpEngine(pEngine.GetAddressOf());
    if (FAILED(hr))
    {
        WriteLog("Failed to initialize SFTP Engine.", hr);
        return hr;
    }
    {
        CCritSecLock lock(m_lock);
        if (m_bClosed)
            return ERR_CANCELLED;
        m_pEngine = pEngine;
        m_pSocket = pSocket;
    }
    const HostInfo& info = m_info;
    // The connect waits no longer than any later wait of the session.
    pSocket->SetTimeout(m_nTimeoutSeconds);
    pEngine->SetTimeout((unsigned)m_nTimeoutSeconds * 1000);
    WriteLog("Connecting to " + info.strHost + "...", 0);
    ErrorID err = pSocket->create();
    if (err == 0)
        err = pSocket->connect(info.strHost.c_str(), info.nPort);
    if (err != 0)
    {
        WriteLog("Connection failed.", err);
        return err;
    }
    SftpAuthInfo auth;
    SftpCipherInfo ciphers;
    err = FillAuthInfo(info, auth, ciphers);
    if (err != 0)
        return err;

    WriteLog("Opening SFTP session...", 0);
    SOCKET s = static_cast<CSyncSocket*>(pSocket.get())->GetSocketHandle();
    hr = pEngine->Connect(s, &auth, &ciphers, 1, info.strHost.c_str(), info.nPort, this);
    if (FAILED(hr))
    {
        WriteLog("Failed to establish SFTP connection...", hr);
        LogEngineText(pEngine.Get(), hr);
        // A refused login or host key stays refused: asking again could lock the account.
        if (hr != HRESULT_FROM_WIN32(WSAETIMEDOUT) && hr != HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED))
        {
            CCritSecLock lock(m_lock);
            m_bRefused = true;
        }
        return hr;
    }
    // Which host key was accepted, and whether it was seen for the first time.
    LogEngineText(pEngine.Get(), 0);
    hr = pEngine->OpenSession();
    if (FAILED(hr))
    {
        err = CallResult(hr, pEngine.Get());
        WriteLog("Failed to establish SFTP connection...", err);
        LogEngineText(pEngine.Get(), err);
        return err;
    }
    WriteLog("Connected.", 0);
    return 0;
}

ErrorID CSftpSession::Close()
{
    TRACED_OPERATION("ErrorID CSftpSession::Close()");
    EnginePtr pEngine;
    CBaseSocketPtr pSocket;
    {
        CCritSecLock lock(m_lock);
        m_bClosed = true;
        m_strUploadFolder.clear();
        pEngine.Swap(m_pEngine);
        pSocket = m_pSocket;
        m_pSocket = CBaseSocketPtr();
    }
    if (pEngine != nullptr)
    {
        WriteLog("SFTP engine closed.", 0);
        // A call running on another thread ends its wait at once: Close may be the user's stop.
        pEngine->Abort();
        // The last reference ends the SSH session politely while the socket is still open;
        // an engine call running on another thread keeps its own reference until it returns.
        pEngine.Reset();
    }
    if (pSocket)
    {
        WriteLog("Connection closed.", 0);
        // Shut down only: a call blocked on the socket in another thread wakes up at once,
        // while the handle stays that call's until it lets go of it. A handle closed here
        // could be given to another connection before that call sends on it again.
        SOCKET s = static_cast<CSyncSocket*>(pSocket.get())->GetSocketHandle();
        if (s != INVALID_SOCKET)
            ::shutdown(s, SD_BOTH);
    }
    return 0;
}

bool CSftpSession::MayReconnect()
{
    CCritSecLock lock(m_lock);
    return m_bOpened && !m_bClosed && !m_bRefused && !HasGivenUp();
}

ErrorID CSftpSession::Reconnect()
{
    std::string strFolder;
    GetCurrentDir(strFolder);
    EnginePtr pEngine;
    CBaseSocketPtr pSocket;
    {
        CCritSecLock lock(m_lock);
        m_strUploadFolder.clear();
        pSocket = m_pSocket;
        pEngine.Swap(m_pEngine);
        m_pSocket = CBaseSocketPtr();
    }
    // An upload that the loss cut left its partial file, which only a new session can remove.
    KeepAbandonedFile(pEngine.Get());
    // The old session is lost: no farewell is waited for on it.
    if (pSocket)
    {
        SOCKET s = static_cast<CSyncSocket*>(pSocket.get())->GetSocketHandle();
        if (s != INVALID_SOCKET)
            ::shutdown(s, SD_BOTH);
    }
    pEngine.Reset();
    pSocket = CBaseSocketPtr();
    ErrorID err = Connect();
    if (err == 0)
        RemovePartialsLeftBefore();
    // Paths of the transfer engine are absolute: a folder gone since does not matter.
    if (err == 0 && !strFolder.empty())
        ChangeDir(strFolder);
    return err;
}

void CSftpSession::RemoveAbandonedFiles()
{
    std::vector<std::string> kept;
    for (const std::string& strPath : m_abandoned)
    {
        WriteLog("Removing the partial upload that a cut session left: " + strPath, 0);
        // The session may have been lost before the file was made: then there is nothing to
        // remove, which is no error.
        const ErrorID err = LoggedCall(
            "Deleting file: " + strPath, "File deleted successfully.", "Server returned error.",
            [&](ISftpEngine* p) { return p->DeleteFile(strPath.c_str()); }, "The partial upload was not there.");
        // Gone already is as good as removed; a session lost again keeps it for the next one.
        if (IsSessionLoss(err))
            kept.push_back(strPath);
    }
    m_abandoned.swap(kept);
}

ErrorID CSftpSession::Recovering(const std::function<ErrorID()>& operation)
{
    TRACED_OPERATION("ErrorID CSftpSession::Recovering(const std::function<ErrorID()>& operation)");
    if (HasGivenUp())
        return ERR_SOCKET_TIMEOUT;
    if (m_bSilentLoss)
    {
        m_bSilentLoss = false;
        if (MayReconnect())
        {
            WriteLog("The SFTP session was left in the middle of an exchange by the server's silence; logging in "
                     "again.",
                     0);
            const ErrorID errLogin = Reconnect();
            if (errLogin != 0)
                return errLogin;
        }
    }
    m_bFirstAttempt = true;
    ErrorID err = operation();
    m_bFirstAttempt = false;
    // A silent session stands in the middle of an exchange: the next operation logs in anew
    // before it calls the engine, whose calls would fail at once without asking the server.
    if (err == ERR_SOCKET_TIMEOUT)
    {
        NoteSilentWait();
        m_bSilentLoss = true;
    }
    if (!IsSessionLoss(err) || !MayReconnect())
        return err;
    m_bSilentLoss = false;
    char szCode[32];
    snprintf(szCode, sizeof(szCode), " (0x%08X)", (unsigned)err);
    WriteLog(std::string("The SFTP session was lost; logging in again to repeat the operation.") + szCode, 0);
    err = Reconnect();
    if (err != 0)
        return err;
    err = operation();
    if (err == ERR_SOCKET_TIMEOUT)
    {
        NoteSilentWait();
        m_bSilentLoss = true;
    }
    return err;
}

bool CSftpSession::WillBeRepeated(ErrorID err)
{
    // A silence that is the last one allowed in a row is not repeated.
    return m_bFirstAttempt && IsSessionLoss(err) && MayReconnect() &&
           (err != ERR_SOCKET_TIMEOUT || m_nSilentWaits + 1 < MaxSilentWaits);
}

ErrorID CSftpSession::GetLastError()
{
    TRACED_OPERATION("ErrorID CSftpSession::GetLastError()");
    CallRefs refs;
    if (!TakeRefs(refs))
        return ERR_MISSING;
    DWORD nStatus = 0;
    if (FAILED(refs.pEngine->GetLastError(&nStatus)))
        return ERR_MISSING;
    return SftpStatusToError(nStatus);
}

ErrorID CSftpSession::FillAuthInfo(const HostInfo& hi, SftpAuthInfo& sai, SftpCipherInfo& sci)
{
    TRACED_OPERATION("ErrorID CSftpSession::FillAuthInfo(const HostInfo& hi, SftpAuthInfo& sai, SftpCipherInfo& sci)");
    switch (hi.nAuthMethod)
    {
    case 0: sai.nMethod = SFTP_AUTH_PASSWORD; break;
    case 1: sai.nMethod = SFTP_AUTH_PUBLIC_KEY; break;
    case 2: sai.nMethod = SFTP_AUTH_KEY_AND_PASSWORD; break;
    default: return ERR_NOT_SUPPORTED_DATA;
    }
    sai.szUser = hi.strUser.c_str();
    sai.szPassword = hi.strPassword.c_str();
    const bool bKeys = hi.nAuthMethod != 0;
    sai.szPublicKeyFile = bKeys ? hi.strPublicKeyFile.c_str() : nullptr;
    sai.szPrivateKeyFile = bKeys ? hi.strPrivateKeyFile.c_str() : nullptr;
    sai.szPassphrase = bKeys ? hi.strPassphrase.c_str() : nullptr;
    sci.szCiphers = OLD_CIPHER_LIST;
    sci.nFlags = 0;
    return 0;
}

std::string CSftpSession::GetUploadFolder()
{
    CCritSecLock lock(m_lock);
    return m_strUploadFolder;
}

void CSftpSession::SetUploadFolder(const std::string& strFolder)
{
    CCritSecLock lock(m_lock);
    m_strUploadFolder = strFolder;
}

ErrorID CSftpSession::LoggedCall(const std::string& strBefore, const char* szSuccess, const char* szFailure,
                                 const std::function<HRESULT(ISftpEngine*)>& call, const char* szMissing)
{
    CallRefs refs;
    if (!TakeRefs(refs))
        return ERR_MISSING;
    if (!strBefore.empty())
        WriteLog(strBefore, 0);
    ErrorID err = CallResult(call(refs.pEngine.Get()), refs.pEngine.Get());
    if (szSuccess == nullptr)
        return err;
    if (err == 0)
        WriteLog(szSuccess, 0);
    else if (err == ERR_FILE_NOT_FOUND && szMissing != nullptr)
        WriteLog(szMissing, 0);
    else if (WillBeRepeated(err) && m_pLog != nullptr)
        m_pLog->Write(LOGGER_WARNING, LOG_CATEGORY_PROTOCOL,
                      (std::string(szFailure) + " Reason: " + GetErrorText(err)).c_str());
    else
        WriteLog(szFailure, err);
    return err;
}

ErrorID CSftpSession::ReadFile(const std::string& szRemoteFileName, ISerialStream64Out* pStreamOut)
{
    TRACED_OPERATION("ErrorID CSftpSession::ReadFile(const std::string& szRemoteFileName, ISerialStream64Out* pStreamOut)");
    const std::string strPath = RemovePathSeparator(szRemoteFileName, '/');
    return LoggedCall("Downloading file: " + strPath, "Download completed successfully.",
                      "Download completed with error.",
                      [&](ISftpEngine* p) { return p->ReadFile(strPath.c_str(), pStreamOut, 0, -1); });
}

ErrorID CSftpSession::WriteFile(const std::string& szRemoteFileName, ISerialStream64In* pStreamIn)
{
    TRACED_OPERATION("ErrorID CSftpSession::WriteFile(const std::string& szRemoteFileName, ISerialStream64In* pStreamIn)");
    const std::string strPath = RemovePathSeparator(szRemoteFileName, '/');
    return LoggedCall("Uploading file: " + strPath, "Upload completed successfully.", "Upload completed with error.",
                      [&](ISftpEngine* p) {
        const HRESULT hr = p->WriteFile(strPath.c_str(), pStreamIn, 0, -1);
        // A stop closes the session under the upload: its partial file is
        // known to this engine alone, which the session no longer holds.
        if (FAILED(hr))
            KeepAbandonedFile(p);
        return hr;
    });
}

ErrorID CSftpSession::GetList(const std::string& szRemoteFileName, ISerialStream64Out* pStreamOut)
{
    TRACED_OPERATION("ErrorID CSftpSession::GetList(const std::string& szRemoteFileName, ISerialStream64Out* pStreamOut)");
    return LoggedCall(
        "Retrieving folder listing: " + szRemoteFileName, "Listing received successfully.", "Server returned error.",
        [&](ISftpEngine* p) { return p->GetList(szRemoteFileName.c_str(), pStreamOut); }, MISSING_PATH);
}

ErrorID CSftpSession::GetList(const std::string& szRemoteFileName, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID CSftpSession::GetList(const std::string& szRemoteFileName, CFTPListing& listing)");
    CListingBuilder builder;
    ErrorID err = LoggedCall(
        "Retrieving folder listing: " + szRemoteFileName, "Listing received successfully.", "Server returned error.",
        [&](ISftpEngine* p) { return p->ListFolder(szRemoteFileName.c_str(), &builder); }, MISSING_PATH);
    if (err != 0)
        return err;
    // An empty folder changes nothing, as an empty FTP listing does not.
    if (!builder.m_listing.lstFiles.empty() || !builder.m_listing.lstFolders.empty())
    {
        listing.lstFiles.swap(builder.m_listing.lstFiles);
        listing.lstFolders.swap(builder.m_listing.lstFolders);
    }
    return 0;
}

ErrorID CSftpSession::MakeDir(const std::string& szRemotePath)
{
    TRACED_OPERATION("ErrorID CSftpSession::MakeDir(const std::string& szRemotePath)");
    return LoggedCall("Creating folder: " + szRemotePath, "Folder created successfully.", "Server returned error.",
                      [&](ISftpEngine* p) { return p->MakeDir(szRemotePath.c_str()); });
}

ErrorID CSftpSession::ChangeDir(const std::string& szRemotePath)
{
    TRACED_OPERATION("ErrorID CSftpSession::ChangeDir(const std::string& szRemotePath)");
    SetUploadFolder(std::string());
    return LoggedCall(std::string(), nullptr, nullptr,
                      [&](ISftpEngine* p) { return p->ChangeDir(szRemotePath.c_str()); });
}

ErrorID CSftpSession::GetFileInfo(const std::string& szRemoteFile, ISerialStream64Out* pStreamOut)
{
    TRACED_OPERATION("ErrorID CSftpSession::GetFileInfo(const std::string& szRemoteFile, ISerialStream64Out* pStreamOut)");
    return LoggedCall(std::string(), nullptr, nullptr,
                      [&](ISftpEngine* p) { return p->GetFileInfo(szRemoteFile.c_str(), pStreamOut); });
}

ErrorID CSftpSession::GetFileInfo(const std::string& szRemoteFile, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID CSftpSession::GetFileInfo(const std::string& szRemoteFile, CFTPListing::FileInfo& info)");
    CBufferStream stream;
    ErrorID err = GetFileInfo(szRemoteFile, &stream);
    if (err != 0)
        return err;
    uint64_t nSize = 0;
    uint32_t nTime = 0;
    if (!ParseFileInfoText(std::string(stream.GetData() != nullptr ? stream.GetData() : "", stream.GetLength()),
                           nSize, nTime))
        return ERR_FILE_NOT_FOUND;
    info.strName = GetFileNamePart(szRemoteFile);
    info.nSize = nSize;
    info.nType = CFTPListing::TypeFile;
    SetDateAndTime(nTime, info);
    return 0;
}

ErrorID CSftpSession::DeleteFile(const std::string& szRemoteFile)
{
    TRACED_OPERATION("ErrorID CSftpSession::DeleteFile(const std::string& szRemoteFile)");
    const std::string strPath = RemovePathSeparator(szRemoteFile, '/');
    return LoggedCall("Deleting file: " + strPath, "File deleted successfully.", "Server returned error.",
                      [&](ISftpEngine* p) { return p->DeleteFile(strPath.c_str()); });
}

ErrorID CSftpSession::DeleteDir(const std::string& szRemotePath)
{
    TRACED_OPERATION("ErrorID CSftpSession::DeleteDir(const std::string& szRemotePath)");
    SetUploadFolder(std::string());
    const std::string strPath = RemovePathSeparator(szRemotePath, '/');
    return LoggedCall("Deleting folder: " + strPath, "Folder deleted successfully.", "Server returned error.",
                      [&](ISftpEngine* p) { return p->DeleteDir(strPath.c_str()); });
}

ErrorID CSftpSession::CreatePath(const std::string& szFolder)
{
    TRACED_OPERATION("ErrorID CSftpSession::CreatePath(const std::string& szFolder)");
    if (ChangeDir(szFolder) == 0)
        return 0;
    const std::string strPath = AppendPathSeparator(szFolder, '/');
    size_t nStart = 0;
    for (size_t nPos = 0; nPos < strPath.size(); ++nPos)
    {
        if (strPath[nPos] != '/')
            continue;
        // A separator at the very start stands for the root.
        const std::string strComponent = nPos == 0 ? "/" : strPath.substr(nStart, nPos - nStart);
        nStart = nPos + 1;
        if (strComponent.empty() || ChangeDir(strComponent) == 0)
            continue;
        ErrorID err = MakeDir(strComponent);
        if (err == 0)
            err = ChangeDir(strComponent);
        if (err != 0)
            return err;
    }
    return 0;
}

ErrorID CSftpSession::Upload(IProgressHandler* pHandler, const std::string& szFileName, ISerialStream64In* pStream)
{
    TRACED_OPERATION("ErrorID CSftpSession::Upload(IProgressHandler* pHandler, const std::string& szFileName, "
                     "ISerialStream64In* pStream)");
    m_nBytes = 0;
    m_pProgress = pHandler;
    const std::string strFolder = GetFolderPart(szFileName);
    const bool bFolderKnown = !strFolder.empty() && strFolder == GetUploadFolder();
    ErrorID err = bFolderKnown ? 0 : CreatePath(strFolder);
    if (err == 0)
        err = WriteFile(szFileName, pStream);
    // Someone removed the folder since: the file could not be opened, so the stream is unread.
    if (err == ERR_FILE_NOT_FOUND && bFolderKnown && m_nBytes == 0)
    {
        WriteLog("The folder " + RemovePathSeparator(strFolder, '/') + " is gone; it is created again and the upload retried.", 0);
        err = CreatePath(strFolder);
        if (err == 0)
            err = WriteFile(szFileName, pStream);
    }
    SetUploadFolder(err == 0 ? strFolder : std::string());
    m_pProgress = nullptr;
    if (err == 0)
        m_nSilentWaits = 0;
    return err;
}

ErrorID CSftpSession::Download(IProgressHandler* pHandler, const std::string& szFileName, ISerialStream64Out* pStream)
{
    TRACED_OPERATION("ErrorID CSftpSession::Download(IProgressHandler* pHandler, const std::string& szFileName, "
                     "ISerialStream64Out* pStream)");
    m_nBytes = 0;
    m_pProgress = pHandler;
    ErrorID err = ReadFile(szFileName, pStream);
    m_pProgress = nullptr;
    if (err == 0)
        m_nSilentWaits = 0;
    return err;
}

HRESULT CSftpSession::OnProgress(int nEvent, int nBytes)
{
    if (nEvent != SFTP_PROGRESS_BYTES)
        return 0;
    m_nBytes += (int64_t)(int32_t)nBytes;
    if (m_pProgress != nullptr)
        m_pProgress->SetProgress(m_nBytes);
    return 0;
}

ErrorID CSftpSession::GetCurrentDir(std::string& szRemoteFile)
{
    TRACED_OPERATION("ErrorID CSftpSession::GetCurrentDir(std::string& szRemoteFile)");
    CallRefs refs;
    if (!TakeRefs(refs))
        return ERR_MISSING;
    const char* szDir = nullptr;
    refs.pEngine->GetCurrentDir(&szDir);
    szRemoteFile = szDir != nullptr ? szDir : "";
    return 0;
}
