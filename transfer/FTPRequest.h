#pragma once
// CFTPRequest: one FTP command line, built once, sent and dropped.

#include <winsock2.h>
#include <windows.h>

#include "foundation/Buffer.h"
#include "foundation/ErrorID.h"

#include <string>

class CFTPRequest : public CBuffer
{
public:
    enum RequestType
    {
        REQ_USER = 0, REQ_PASS, REQ_PASV, REQ_PORT, REQ_LIST, REQ_STOR, REQ_RETR, REQ_QUIT,
        REQ_PWD, REQ_CWD, REQ_MDTM, REQ_MKD, REQ_RMD, REQ_DELE, REQ_PROT, REQ_AUTH, REQ_SIZE,
        REQ_TYPE, REQ_PBSZ, REQ_RNFR, REQ_RNTO,
    };

    // Longest command line, line end included.
    static const size_t MaxLine = 1023;

    CFTPRequest() : type(REQ_QUIT), m_bValid(false) {}
    CFTPRequest(RequestType nType, LPCTSTR szParam) : type(nType), m_bValid(false) { Create(nType, szParam); }

    // A parameter holding a line end would smuggle in a second command, and a cut line would
    // send a different one: both are refused (ERR_INVALID_ARG) and the request stays empty.
    ErrorID Create(RequestType nType, LPCTSTR szParam);

    // Built and safe to send.
    bool IsValid() const { return m_bValid; }

    // The command line without its line end, for messages (never for PASS).
    std::string GetText() const;

    RequestType type;

private:
    bool m_bValid;
};
