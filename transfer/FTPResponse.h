#pragma once
// CFTPResponse: one FTP reply, parsed from the control connection's received bytes.

#include <string>

#include "foundation/Buffer.h"
#include "foundation/ErrorID.h"
#include "transfer/FTPRequest.h"

class CFTPResponse
{
public:
    CFTPResponse() : code(0) {}

    // True when buf held a complete reply, which is then taken out of buf; bytes behind the
    // final line stay for the next reply.
    bool Parse(CBuffer& buf);
    // The code of one line; bFinal when the code is followed by a blank.
    static int ParseLine(const std::string& strLine, std::string& strText, bool& bFinal);
    // 0 for the classes 1 to 3, ERR_FTP_NOT_UNDERSTOOD for 500, ERR_FTP_REPLY otherwise.
    ErrorID GetErrorCode(CFTPRequest::RequestType type) const;

    int code;
    std::string text;        // the final line after the code and its separator, line end included
    std::string wholeText;   // every line as received
};
