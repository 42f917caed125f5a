#pragma once
// CSftpSession: the program's SFTP client. It connects the TCP socket itself, hands it to the
// SFTP engine with the login data, calls the engine's file operations by path, turns the SFTP
// status of a failure into an ErrorID, and writes each step to the protocol log.

#include <winsock2.h>

#include "foundation/CritSec.h"
#include "foundation/ErrorID.h"
#include "foundation/HostInfo.h"
#include "foundation/Log.h"
#include "foundation/ProgressHandler.h"
#include "foundation/Streams.h"
#include "transfer/BaseSocket.h"
#include "transfer/FTPListing.h"
#include "transfer/SftpEngine.h"

#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSftpSession : public ISftpEngineCallback
{
public:
    CSftpSession();
    ~CSftpSession() override;

    HRESULT OnProgress(int nEvent, int nBytes) override;

    // Whether the SFTP engine is there to offer SFTP destinations at all.
    static bool IsSupported();

    ErrorID Open(ILog* pLog, const HostInfo& info);
    // How long any wait for the server may last (connect, send, receive), from the next
    // login on; the engine's default unless set.
    void SetTimeout(int nSeconds) { m_nTimeoutSeconds = nSeconds; }
    // May come from another thread while a transfer runs: the transfer then fails, and no
    // new login follows until the next Open.
    ErrorID Close();
    // Runs the operation once more after a new login when the server dropped the session
    // under it, also after the server stayed silent for the time-out; never after a Close, and
    // never again once the server refused the login. After MaxSilentWaits silent waits in a
    // row (a login's count too) no login follows, and every later operation fails at once.
    ErrorID Recovering(const std::function<ErrorID()>& operation);
    // Waits in a row that the server let run into the time-out before the session gives up on
    // it; only a completed upload or download breaks the row.
    static const int MaxSilentWaits = 2;
    ErrorID GetLastError();

    ErrorID ReadFile(const std::string& szRemoteFileName, ISerialStream64Out* pStreamOut);
    ErrorID WriteFile(const std::string& szRemoteFileName, ISerialStream64In* pStreamIn);
    ErrorID GetList(const std::string& szRemoteFileName, ISerialStream64Out* pStreamOut);
    ErrorID GetList(const std::string& szRemoteFileName, CFTPListing& listing);
    ErrorID MakeDir(const std::string& szRemotePath);
    ErrorID ChangeDir(const std::string& szRemotePath);
    ErrorID GetFileInfo(const std::string& szRemoteFile, ISerialStream64Out* pStreamOut);
    ErrorID GetFileInfo(const std::string& szRemoteFile, CFTPListing::FileInfo& info);
    ErrorID DeleteFile(const std::string& szRemoteFile);
    ErrorID DeleteDir(const std::string& szRemotePath);

    // The texts of sai point into hi: they live as long as hi does.
    ErrorID FillAuthInfo(const HostInfo& hi, SftpAuthInfo& sai, SftpCipherInfo& sci);
    // Enters the folder, creating every missing folder of the path on the way.
    ErrorID CreatePath(const std::string& szFolder);
    ErrorID Upload(IProgressHandler* pHandler, const std::string& szFileName, ISerialStream64In* pStream);
    ErrorID Download(IProgressHandler* pHandler, const std::string& szFileName, ISerialStream64Out* pStream);
    ErrorID GetCurrentDir(std::string& szRemoteFile);

    void WriteLog(const std::string& szLine, ErrorID err);

    CSftpSession(const CSftpSession&) = delete;
    CSftpSession& operator=(const CSftpSession&) = delete;

private:
    typedef Microsoft::WRL::ComPtr<ISftpEngine> EnginePtr;

    // What one engine call uses, held for the whole call so that a Close from another thread
    // cannot free it underneath. The engine goes first: it may still say farewell on the
    // socket, whose handle closes with its last reference.
    struct CallRefs
    {
        CBaseSocketPtr pSocket;
        EnginePtr pEngine;
    };
    // The connection and the login, with the engine and socket installed only while no Close
    // came in between; a login that ran into the time-out is counted as a silent wait.
    ErrorID Connect();
    ErrorID ConnectOnce();
    // A wait ran into the time-out: counted, and said in the log in words.
    void NoteSilentWait();
    bool HasGivenUp() const { return m_nSilentWaits >= MaxSilentWaits; }
    // A new login after a lost session, back in the folder the engine was in.
    ErrorID Reconnect();
    bool MayReconnect();
    // Removes the partial files that uploads cut by a lost session or a stop left, over the new
    // session.
    void RemoveAbandonedFiles();
    // After a login: the partial files that earlier sessions to the same server left (an upload
    // cut by a stop, a session that ended before it could remove them) go now, wherever they lie.
    void RemovePartialsLeftBefore();
    // An upload that failed may have left its partial file, which the engine names.
    void KeepAbandonedFile(ISftpEngine* pEngine);
    // What is left in m_abandoned goes to the program's list for the server, for its next login.
    void HandOverAbandonedFiles() noexcept;
    std::string ServerKey() const;
    // A lost session under a first attempt that Recovering will repeat: a warning, not yet an error.
    bool WillBeRepeated(ErrorID err);
    bool TakeRefs(CallRefs& refs);
    // The result of an engine call: 0, or the mapped status, which is never 0 for a failure.
    ErrorID CallResult(HRESULT hr, ISftpEngine* pEngine);
    // The shared pattern of the file operations: a line before, the call, a line after.
    // Without an engine: 0x80000006 and nothing logged. With szMissing, a path that is not
    // there is an expected answer, logged as that information line.
    ErrorID LoggedCall(const std::string& strBefore, const char* szSuccess, const char* szFailure,
                       const std::function<HRESULT(ISftpEngine*)>& call, const char* szMissing = nullptr);
    void LogEngineText(ISftpEngine* pEngine, ErrorID err);
    // The upload folder is cleared by Close, which may come from another thread.
    std::string GetUploadFolder();
    void SetUploadFolder(const std::string& strFolder);

    EnginePtr m_pEngine;
    CBaseSocketPtr m_pSocket;
    IProgressHandler* m_pProgress;
    uint64_t m_nBytes;
    ILog* m_pLog;
    // What Open was given, for a new login after a lost session.
    HostInfo m_info;
    bool m_bOpened;
    int m_nTimeoutSeconds;
    // Set by Close and by a refused login; cleared by Open.
    bool m_bClosed;
    bool m_bRefused;
    // Set while Recovering runs an operation's first attempt.
    bool m_bFirstAttempt;
    // Silent waits in a row; and whether the last operation ended in one, which left its
    // session in the middle of an exchange, so that the next one logs in anew first.
    int m_nSilentWaits;
    bool m_bSilentLoss;
    // The remote folder the last upload made sure of, while the current folder stays in it:
    // a run of files into one folder asks the server once, not once per file.
    std::string m_strUploadFolder;
    // Partial files of uploads cut by a lost session or a stop, kept until a new session
    // removes them; the session's end hands them over to the next session to the server.
    std::vector<std::string> m_abandoned;
    // Guards the engine and socket members, the upload folder and the flags, never an engine call.
    CCritSec m_lock;
};

// The ErrorID of an SFTP status.
ErrorID SftpStatusToError(DWORD nStatus);
