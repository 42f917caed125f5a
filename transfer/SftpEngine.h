#pragma once
// The SFTP engine: runs SSH and SFTP over a socket that the program connected itself.
// Shaped like a COM object (counted, HRESULT results) but created directly by CreateSftpEngine.
// A negative result is a failure; GetLastError then gives the SFTP status of that failure.

#include "foundation/Streams.h"

#include <winsock2.h>
#include <windows.h>
#include <unknwn.h>

// SFTP status codes (SSH File Transfer Protocol, version 3).
enum SftpStatus
{
    SFTP_STATUS_OK = 0,
    SFTP_STATUS_EOF = 1,
    SFTP_STATUS_NO_SUCH_FILE = 2,
    SFTP_STATUS_PERMISSION_DENIED = 3,
    SFTP_STATUS_FAILURE = 4,
    SFTP_STATUS_BAD_MESSAGE = 5,
    SFTP_STATUS_NO_CONNECTION = 6,
    SFTP_STATUS_CONNECTION_LOST = 7,
    SFTP_STATUS_OP_UNSUPPORTED = 8,
    // The server sent nothing and took nothing for the whole time-out.
    SFTP_STATUS_TIMED_OUT = 9,
};

// Authentication methods of SftpAuthInfo: bit 0 the key, bit 1 the password; 0 is the password.
enum SftpAuthMethod
{
    SFTP_AUTH_PASSWORD = 0,
    SFTP_AUTH_PUBLIC_KEY = 1,
    SFTP_AUTH_KEY_AND_PASSWORD = 3,
};

// Texts live only for the Connect call; the key texts are null for the password method.
struct SftpAuthInfo
{
    int nMethod;
    const char* szUser;
    const char* szPassword;
    const char* szPublicKeyFile;
    const char* szPrivateKeyFile;
    const char* szPassphrase;
};

// Kept for the calling convention only: the engine negotiates the SSH library's current
// algorithms, since fixed lists of old ciphers match nothing a current server offers.
struct SftpCipherInfo
{
    const char* szCiphers;
    int nFlags;
};

// Progress event with the bytes moved since the previous one.
const int SFTP_PROGRESS_BYTES = 2;

// Connect's result when the server's host key differs from the one recorded for it.
const HRESULT SFTP_E_HOST_KEY_CHANGED = ERR_SSH_HOST_KEY_CHANGED;

class ISftpEngineCallback
{
public:
    virtual HRESULT OnProgress(int nEvent, int nBytes) = 0;
    virtual ~ISftpEngineCallback() {}
};

// One entry of a folder listing: the name exactly as the server gave it (blanks at either end
// included) and the attributes it sent; nFlags holds the SFTP_ENTRY_* of the attributes present.
struct SftpListEntry
{
    const char* szName;
    size_t nNameLength;
    // The server's own long listing line, for people to read; may be empty.
    const char* szLongLine;
    DWORD nFlags;
    ULONGLONG nSize;
    DWORD nPermissions;   // Unix type and mode bits
    DWORD nModified;      // seconds since 1970, UTC
};

enum SftpEntryFlags
{
    SFTP_ENTRY_SIZE = 1,
    SFTP_ENTRY_PERMISSIONS = 2,
    SFTP_ENTRY_MODIFIED = 4,
};

class ISftpListCallback
{
public:
    // A failure ends the listing with that result.
    virtual HRESULT OnEntry(const SftpListEntry& entry) = 0;
    virtual ~ISftpListCallback() {}
};

class ISftpEngine : public IUnknown
{
public:
    // Runs the SSH connection and authentication over s; the caller keeps owning s and
    // closes it only after the engine's last reference is gone (the engine says farewell on s
    // when it ends). The callback must outlive the engine's use of it.
    virtual HRESULT Connect(SOCKET s, const SftpAuthInfo* pAuth, const SftpCipherInfo* pCiphers, int nFlags,
                            const char* szHost, UINT nPort, ISftpEngineCallback* pCallback) = 0;
    virtual HRESULT OpenSession() = 0;
    virtual HRESULT GetLastError(DWORD* pStatus) = 0;
    // Whole files only: nOffset 0 and nLength -1.
    virtual HRESULT ReadFile(const char* szPath, ISerialStream64Out* pOut, LONGLONG nOffset,
                             LONGLONG nLength) = 0;
    virtual HRESULT WriteFile(const char* szPath, ISerialStream64In* pIn, LONGLONG nOffset,
                              LONGLONG nLength) = 0;
    // One long Unix listing line per entry, each ended by a line feed.
    virtual HRESULT GetList(const char* szPath, ISerialStream64Out* pOut) = 0;
    // Every entry of the folder but "." and "..", in the server's order.
    virtual HRESULT ListFolder(const char* szPath, ISftpListCallback* pCallback) = 0;
    virtual HRESULT MakeDir(const char* szPath) = 0;
    virtual HRESULT ChangeDir(const char* szPath) = 0;
    // "<size> <modified, seconds since 1970>"
    virtual HRESULT GetFileInfo(const char* szPath, ISerialStream64Out* pOut) = 0;
    virtual HRESULT DeleteFile(const char* szPath) = 0;
    virtual HRESULT DeleteDir(const char* szPath) = 0;
    // The engine keeps owning the text.
    virtual HRESULT GetCurrentDir(const char** pszPath) = 0;
    // Why the last call failed, for the log; the engine keeps owning the text. Never holds
    // a password or a passphrase.
    virtual HRESULT GetLastErrorText(const char** pszText) = 0;
    // The temporary file of an upload that the lost session cut before it could be removed, to
    // be removed over a new session; an empty text when there is none. The engine keeps owning it.
    virtual HRESULT GetAbandonedFile(const char** pszPath) = 0;
    // The longest the server may stay silent (nothing sent, nothing taken) in any wait, from
    // the next Connect on.
    virtual HRESULT SetTimeout(unsigned nMs) = 0;
    // From another thread: ends the wait of a call running on the engine at once, and fails it.
    // The connection is then over; the engine says farewell without waiting for the server.
    virtual HRESULT Abort() = 0;
};

// How long an SFTP session waits for its server unless told otherwise.
const unsigned SFTP_DEFAULT_TIMEOUT_MS = 120 * 1000;

// A new engine with one reference, or the failure.
HRESULT CreateSftpEngine(ISftpEngine** ppEngine);
