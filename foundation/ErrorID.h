#pragma once
// ErrorID: the 32-bit HRESULT-form result of nearly every operation. 0 is success.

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
const ErrorID ERR_BLOWFISH_KEY        = (ErrorID)0xA004A500;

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
// System text followed by the formatted code.
std::string GetErrorText(ErrorID nError);

// Carries an ErrorID where an operation has no way to return one.
struct ErrorIDException
{
    explicit ErrorIDException(ErrorID nError) : errorID(nError) {}
    ErrorID errorID;
};
