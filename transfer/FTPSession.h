#pragma once
// CFTPSession: one FTP client session on one server over plain FTP, implicit FTPS or explicit
// FTPS: the control connection, login and TLS upgrade, the command exchange, the data
// transfers and the file operations built on them. One worker thread uses a session; another
// thread may Close it to cancel what runs.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/Buffer.h"
#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"
#include "foundation/Log.h"
#include "foundation/ProgressHandler.h"
#include "foundation/Streams.h"
#include "transfer/BufferSocket.h"
#include "transfer/FTPListing.h"
#include "transfer/FTPRequest.h"
#include "transfer/FTPResponse.h"

class CSSLSocket;

// The protocol numbers of a destination that reach this class.
enum FTPProtocol
{
    FTP_PROTOCOL_PLAIN = 0,
    FTP_PROTOCOL_IMPLICIT_TLS = 2,
    FTP_PROTOCOL_EXPLICIT_TLS = 3,
};

// Whether transfers start in passive mode: "Settings\PassiveMode" (default 1), read once.
bool GetPassiveMode();
// The password of anonymous logins: "Settings\AnonymousPassword", an e-mail-style default.
std::string GetAnonymousPassword();

class CFTPSession
{
public:
    CFTPSession();
    ~CFTPSession();
    CFTPSession(const CFTPSession&) = delete;
    CFTPSession& operator=(const CFTPSession&) = delete;

    // Connection and login.
    void Create(ILog* pLog, int nProtocol, const std::string& strUser, const std::string& strPassword,
                const std::string& strHost, UINT nPort);
    ErrorID Connect();
    ErrorID RestoreConnection();
    ErrorID Close();
    // Close was called and no Connect came after it.
    bool IsClosed() const { return m_bClosed; }
    bool IsConnected() const;
    ErrorID GetCurrentDirectory(std::string& strFolder, bool bRefresh);
    ErrorID ChangeDirectory(LPCTSTR szFolder);
    ErrorID ParsePWDResponse(const CFTPResponse& response, std::string& strFolder) const;
    // The quoted name of a 257 reply; false when the reply quotes none.
    static bool ReadQuotedName(const CFTPResponse& response, std::string& strName);

    // Command exchange.
    ErrorID SendRequest(const CFTPRequest& request);
    ErrorID GetResponse(CFTPResponse& response);
    ErrorID SendRequestGetResponseImpl(const CFTPRequest& request, CFTPResponse& response);
    ErrorID SendRequestGetResponse(const CFTPRequest& request, CFTPResponse& response);
    void WriteLog(LoggerEventID event, LPCTSTR szLine, ErrorID err);
    void WriteLog(LoggerEventID event, const CBuffer& buf, ErrorID err);

    // Transfers and file operations.
    ErrorID ProcessTransferRequest(IProgressHandler* pHandler, const CFTPRequest& request,
                                   ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut);
    ErrorID ProcessTransferRequestImpl(IProgressHandler* pHandler, const CFTPRequest& request,
                                       ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut);
    ErrorID ProcessTransferRequestImplPasv(IProgressHandler* pHandler, const CFTPRequest& request,
                                           ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut);
    ErrorID ProcessTransferRequestImplPort(IProgressHandler* pHandler, const CFTPRequest& request,
                                           ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut);
    ErrorID ProcessTransfer(IProgressHandler* pHandler, CBufferSocket* socket, ISerialStream64Out* pStream);
    ErrorID ProcessTransfer(IProgressHandler* pHandler, CBufferSocket* socket, ISerialStream64In* pStream);
    ErrorID ParsePASVReply(const CFTPResponse& response, int t[6]) const;
    ErrorID ParsePASVReply(const CFTPResponse& response, UINT& nIP, int& nPort) const;
    ErrorID Upload(IProgressHandler* pHandler, LPCTSTR szFileName, ISerialStream64In* pStream);
    ErrorID Download(IProgressHandler* pHandler, LPCTSTR szFileName, ISerialStream64Out* pStream);
    ErrorID GetList(LPCTSTR szFolder, ISerialStream64Out* pStream);
    ErrorID GetList(LPCTSTR szFolder, CFTPListing& listing);
    // The listing with the names that begin with a dot, which many servers leave out unasked.
    ErrorID GetListWithHidden(LPCTSTR szFolder, CFTPListing& listing);
    ErrorID CreatePath(LPCTSTR szFolder);
    ErrorID CreateDirectory(LPCTSTR szFolder);
    ErrorID DeleteFile(LPCTSTR szPath);
    ErrorID DeleteFolder(LPCTSTR szPath);
    ErrorID GetSize(LPCTSTR szPath, Stream64::Size& size);
    // The size by SIZE, and the date by MDTM where the server knows that command.
    ErrorID GetFileInfo(const std::string& szRemoteFile, CFTPListing::FileInfo& info);
    ErrorID GetModifiedTime(LPCTSTR szPath, FILETIME& ftUtc);
    // The time of an MDTM reply's text; ERR_FTP_REPLY for anything else.
    static ErrorID ParseModifiedTime(const std::string& strText, FILETIME& ftUtc);

    // The name one attempt of an upload stores under until it is complete, beside its target:
    // "<name>.<tag>-<tick>-<count>.vkpart" (LeftoverPartials.h), new for every call.
    static std::string PartialUploadName(const std::string& strTarget);

    // Asked with the whole path before each attempt of an upload stores under its partial name; a
    // failure ends the upload with it.
    typedef std::function<ErrorID(const std::string& strPath)> WriteCheck;
    void SetWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }

    // How long any wait of the session's connections may last; the default unless set.
    void SetTimeout(int nSeconds) { m_nTimeout = nSeconds; }

    bool IsPassive() const { return m_bPassive; }
    void SetPassive(bool bPassive) { m_bPassive = bPassive; }

    // How often one transfer is tried: a mode switch and a new login may each take one more.
    static const int MaxTransferAttempts = 3;

    // How long the rest of a failed transfer's replies is waited for before the control
    // connection is given up as out of step.
    static const int SettleSeconds = 5;
    // How long the server has to connect to us in active mode.
    static const int AcceptSeconds = 5;
    // Waits in a row that the server let run into the time-out (a login, a command, a transfer)
    // before the session gives up on it: each would cost the whole time-out again, for every
    // later file. Only a completed upload or download breaks the row.
    static const int MaxSilentWaits = 2;

private:
    // What made a transfer attempt fail, which decides whether and how it is tried again.
    enum TransferFailure
    {
        FailNone,
        FailModeRefused,      // the server refused PASV or PORT
        FailDataConnection,   // the data connection could not be opened or secured
        FailRefused,          // a permanent (5xx) reply to the transfer command
        FailOther,            // a cut transfer, a transient reply, a lost control connection
    };
    // The first failure of an attempt is the one that counts.
    void NoteFailure(TransferFailure nFailure);
    // The transfer command's reply that ended it (not a preliminary one).
    void NoteFinalReply(const CFTPResponse& reply);
    // The reply that ended the attempt says the path is missing, whatever its class.
    bool IsMissingPathReply(const CFTPRequest& request) const;
    // Gives the request of the next attempt of one transfer (a failure ends the transfer with it),
    // and what is done when an attempt failed (before any new login).
    typedef std::function<ErrorID(const CFTPRequest*& pRequest)> AttemptRequest;
    typedef std::function<void()> AttemptFailed;
    // The retry policy of ProcessTransferRequest, with a request that may differ per attempt.
    ErrorID TransferWithRetries(IProgressHandler* pHandler, const AttemptRequest& attemptRequest,
                                const AttemptFailed& attemptFailed, ISerialStream64Out* pStreamIn,
                                ISerialStream64In* pStreamOut);
    // Repeats a failed attempt where that can help: a new login for a lost connection, the
    // other mode for a data connection that failed. False when the failure is final.
    bool PrepareRetry(ErrorID nResult, bool& bModeSwitched);
    // Secures a passive data connection while watching the control connection, where the
    // command's reply may arrive instead of the handshake.
    ErrorID StartDataTls(CBufferSocket* pData, const CFTPRequest& request, CFTPResponse& preliminary,
                         bool& bHavePreliminary);
    // The control socket as a counted reference taken under the lock, so that a Close on
    // another thread can never free it while this thread still uses it.
    CBaseSocketPtr GetControl() const;
    // Connect without forgetting a Close from the user: reconnecting after it would undo the
    // cancel that it means. A server that was silent MaxSilentWaits times in a row is not
    // asked again until the caller connects anew: each try would cost a whole time-out, for
    // every command of every file.
    ErrorID Reconnect();
    // A wait ran into the time-out: counted, and said in the log in words. A second one in a
    // row, a new login's or a repeated transfer's, ends the session's use of the server.
    void NoteSilentWait(const char* szWhat = "sent nothing");
    bool HasGivenUp() const { return m_nSilentWaits >= MaxSilentWaits; }
    ErrorID LogInAnew();
    // Reconnect and return to the current folder, which a repeated command may depend on.
    ErrorID ReconnectInFolder();
    ErrorID Rename(const std::string& strFrom, const std::string& strTo);
    // LIST with options (or none) before the folder.
    ErrorID ListWithOptions(LPCTSTR szOptions, LPCTSTR szFolder, ISerialStream64Out* pStream);
    // MKD of a whole path; a folder that the server says it made under another name is refused.
    ErrorID MakeFolder(const std::string& strPath);
    // The commands in one write, each logged; their replies are read by the caller in turn.
    ErrorID SendRequests(std::initializer_list<const CFTPRequest*> requests);
    // Deletes the partial files of failed uploads that could not be deleted when they failed.
    void RemoveAbandonedPartials();
    // The partial files still to delete go to the program's list for this server, for the next
    // login to it; the session forgets them.
    void HandOverAbandonedPartials() noexcept;
    // The server as the program's list of partial files knows it: user, host, port, protocol.
    std::string ServerKey() const;
    // Rename over an existing file; where the server refuses that, the old copy is deleted first.
    ErrorID RenameOver(const std::string& strFrom, const std::string& strTo);
    // QUIT and the end of the control connection, without marking the session as closed; only
    // on the thread that runs the session's operations.
    ErrorID Disconnect();
    // The end of every connection of the session, from another thread than the worker's: no
    // byte is sent or read on them, so nothing mixes with the worker's exchange.
    ErrorID AbortConnections();
    // Ends the data connection and its listener, whichever are open, without a word on them.
    void AbortDataConnections();
    // The control connection, no longer the session's: its end is the caller's.
    CBaseSocketPtr TakeControlConnection();
    // A failure that is retried, and why, for the log: the retry itself must not be silent.
    void LogRetry(const char* szWhy, ErrorID nFailure);
    ErrorID LogIn();
    ErrorID StartControlTls(CBufferSocket* pControl);
    void LogCertificate(const CSSLSocket* pSocket, ErrorID nResult);
    // The certificate remembered for this server, in words for the log.
    std::string DescribeTrusted() const;
    CBaseSocketPtr MakeDataSocket(bool bStartOnConnect) const;
    ErrorID AcceptDataConnection(const CBaseSocketPtr& pListenSocket, const CBaseSocketPtr& pDataSocket, bool bSending);
    // With bPreliminaryUnread the data went out before the command's preliminary reply was read.
    ErrorID FinishTransfer(CBufferSocket* pData, ISerialStream64Out* pStreamIn, ISerialStream64In* pStreamOut,
                           IProgressHandler* pHandler, bool bPreliminaryUnread = false);
    void SettleAfterFailure();
    void DrainUnasked(CBufferSocket* pSocket);
    void DropControl();
    // Makes the listener and the data connection of the attempt under way known to Close,
    // which ends them from another thread: a wait on them would not see the control
    // connection go. A Close that came first ends them at once.
    void HoldDataSockets(const CBaseSocketPtr& pListen, const CBaseSocketPtr& pData);
    void ReleaseDataSockets();
    // Close came from another thread than the one that logged in: an operation may be
    // waiting on the server, which must not hold the cancel.
    bool IsCancelFromAnotherThread() const;

    std::string m_strHost;
    UINT m_nPort;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strCurrentFolder;
    std::string m_strHomeFolder;
    // Partial files of failed uploads that are still to be deleted, by their server paths.
    std::vector<std::string> m_abandonedPartials;
    WriteCheck m_writeCheck;
    int m_nProtocol;
    int m_nTimeout;
    CBaseSocketPtr m_pControl;       // a CBufferSocket
    CBaseSocketPtr m_pControlTls;    // its CSSLSocket handler for FTPS, whose session data connections resume
    CBuffer m_replies;
    // The block each upload reads from its file and sends, kept for the next upload: a block
    // this large taken and freed for every file would be a fresh mapping of memory each time.
    CBuffer m_sendBlock;
    bool m_bPassive;
    ILog* m_pLog;
    mutable CCritSec m_lock;

    // Set while a transfer command is out whose final reply has not been read.
    bool m_bReplyPending;
    // Set once a transfer loop moved bytes, so a repeated attempt must rewind its streams.
    bool m_bDataMoved;
    bool m_bRecovering;
    bool m_bModifiedTimeUsable;
    TransferFailure m_nFailure;
    // The server stayed silent after a failed attempt, and its connection was given up for that.
    bool m_bServerSilent;
    int m_nFinalReply;          // the code of the reply that ended the attempt, 0 before it
    std::string m_strRefusal;   // the server's reply that refused the transfer
    ErrorID m_nRefusal;         // and its code
    // Close was called; cleared by the next Connect.
    std::atomic<bool> m_bClosed;
    // The data sockets of the transfer attempt under way, under m_lock.
    CBaseSocketPtr m_pDataListen;
    CBaseSocketPtr m_pData;
    // The thread that last logged in: the one that runs the session's operations.
    std::atomic<DWORD> m_dwWorker;
    // Waits in a row that ran into the time-out, and all that ever did (which tells whether a
    // failure's time-out was counted where it happened).
    int m_nSilentWaits;
    int m_nSilentEvents;
};
