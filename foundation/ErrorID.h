#pragma once
// ErrorID: the 32-bit HRESULT-form result of nearly every operation. 0 is success.
//
// How each layer reports failure (the one page on error results):
// - Our own functions return ErrorID and callers test it for non-zero, check it and pass it up;
//   only the layer that can act on a code (a cancel, "no changes") turns it into success.
// - Windows errors become ErrorIDs at the call that failed: LastErrorID() after a Win32 call,
//   LastSocketErrorID() after a Winsock call, ErrorFromWin32() for a registry result (LONG).
//   The thin owner classes (CRegistryKey) return the system's own result; their callers convert.
// - Outside COM-style components (the SFTP and TLS engines) return HRESULT and are tested by
//   its sign; their wrappers (CSftpSession, CSSLSocket) turn that into our ErrorID.
// - Sockets: the socket classes return ErrorID; a raw Winsock result (SOCKET_ERROR, a byte count)
//   never leaves the class that made the call.
// - Exceptions: std::bad_alloc from our buffers and the standard library, and ErrorIDException
//   where an operation has no way to return a code (the socket forwarders without an inner
//   socket). They never cross a module edge or a thread start, and no destructor lets one out.
//   They are caught and turned into an ErrorID at these boundaries: every thread entry
//   (StartSecureThread and the engine's workers), every window and dialog procedure, every COM
//   and DLL export, the engine's request dispatcher, and the settings container
//   (bad_alloc: 0x8007000E; anything else while a record is written: 0x80004021).
// - Codes: the table below. Our own codes begin with A004A, then the area: 0 zip writer, 1 zip
//   reader, 2 action arguments, 4 FTP, 5 Blowfish, 6 destination, 7 SSH.
// - Texts: every code has one. The program's own where it gives the code a meaning, else the
//   system's.

#include <string>

typedef long ErrorID;

// Codes the system gives a meaning; the raising code says the exact condition.
const ErrorID ERR_OK                  = 0;
const ErrorID ERR_SHORT_TRANSFER      = (ErrorID)0x80000002; // fewer bytes moved than asked, string too long
const ErrorID ERR_MISSING             = (ErrorID)0x80000006; // object or item needed is not there
const ErrorID ERR_NOT_IMPLEMENTED     = (ErrorID)0x80004001;
const ErrorID ERR_UNSPECIFIED         = (ErrorID)0x80004005;
const ErrorID ERR_NOT_SUPPORTED_DATA  = (ErrorID)0x80004021; // e.g. a file format version above 3
const ErrorID ERR_UNEXPECTED          = (ErrorID)0x8000FFFF;
const ErrorID ERR_NOT_OPEN            = (ErrorID)0x80040007; // not open, not connected or busy
const ErrorID ERR_FILE_NOT_FOUND      = (ErrorID)0x80070002;
const ErrorID ERR_ACCESS_DENIED       = (ErrorID)0x80070005;
const ErrorID ERR_INVALID_DATA        = (ErrorID)0x8007000D;
const ErrorID ERR_END_OF_DATA         = (ErrorID)0x80070026;
const ErrorID ERR_PEER_CLOSED         = (ErrorID)0x80070027;
const ErrorID ERR_NO_CHANGES          = (ErrorID)0x80070028;
const ErrorID ERR_NOT_SUPPORTED       = (ErrorID)0x80070032;
const ErrorID ERR_INVALID_ARG         = (ErrorID)0x80070057;
const ErrorID ERR_CANCELLED           = (ErrorID)0x800704C7;
const ErrorID ERR_CONNECTION_LOST     = (ErrorID)0x800704CA;
const ErrorID ERR_NO_CONNECTION       = (ErrorID)0x800704CD;
const ErrorID ERR_ALREADY_IN_FORCE    = (ErrorID)0x800704DF;
const ErrorID ERR_SOCKET_WAIT_FAILED  = (ErrorID)0x80072726;
const ErrorID ERR_SOCKET_TIMEOUT      = (ErrorID)0x8007274C;
const ErrorID ERR_ZIP_BAD_NAME        = (ErrorID)0xA004A000;
const ErrorID ERR_ZIP_WRITE           = (ErrorID)0xA004A001;
const ErrorID ERR_UNZIP_BAD_PATH      = (ErrorID)0xA004A100;
const ErrorID ERR_UNZIP_READ          = (ErrorID)0xA004A101;
const ErrorID ERR_ACTION_ARGUMENTS    = (ErrorID)0xA004A200;
const ErrorID ERR_FTP_GREETING        = (ErrorID)0xA004A400;
const ErrorID ERR_FTP_REPLY           = (ErrorID)0xA004A402;
const ErrorID ERR_FTP_NOT_UNDERSTOOD  = (ErrorID)0xA004A403;
const ErrorID ERR_FTP_OTHER_FOLDER    = (ErrorID)0xA004A404; // the server made a folder under another name
const ErrorID ERR_BLOWFISH_KEY        = (ErrorID)0xA004A500;
const ErrorID ERR_PASSWORD_MISMATCH   = (ErrorID)0xA004A501; // a copy that its password does not open
const ErrorID ERR_DESTINATION_NOT_SET = (ErrorID)0xA004A600; // no usable destination for an operation
const ErrorID ERR_OUTSIDE_DESTINATION = (ErrorID)0xA004A601;    // a name that leads out of the destination folder
const ErrorID ERR_LINK_IN_DESTINATION = (ErrorID)0xA004A610;    // a path through a link below the destination folder
const ErrorID ERR_SSH_HOST_KEY_CHANGED = (ErrorID)0xA004A700;   // not the host key recorded for the server

// A Windows error number e > 0 becomes 0x8007xxxx with its low 16 bits; any other value is kept,
// so a code that is already an ErrorID passes through unchanged.
ErrorID ErrorFromWin32(long nError);

// The ErrorID of a Windows call that just failed. A failure whose last-error value is 0 must
// still be a failure, so it gives ERR_UNSPECIFIED rather than success.
ErrorID LastErrorID();

// The same for a failed Winsock call (WSAGetLastError).
ErrorID LastSocketErrorID();

// The system's message text, line ends at the end cut; empty when the system has none.
std::string GetSystemErrorText(ErrorID nError);
// " (%08Xh)"
std::string FormatErrorCode(ErrorID nError);
// The program's own text for a code it gives a meaning, else the system's, followed by the
// formatted code: a log line never shows an empty reason, nor a code after a text that names
// another fault.
std::string GetErrorText(ErrorID nError);

// Carries an ErrorID where an operation has no way to return one.
struct ErrorIDException
{
    explicit ErrorIDException(ErrorID nError) : errorID(nError) {}
    ErrorID errorID;
};
