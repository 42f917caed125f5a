/*
 * Takes one complete server reply off the front of the received bytes and splits it into a code
 * and texts. Parse walks the lines, ParseLine takes each apart, and GetErrorCode later maps the
 * stored code to an error. While the final line is still missing the buffer stays untouched, so
 * Parse can run again from the start once more bytes have been appended.
 */
#include "transfer/FTPResponse.h"
#include "foundation/Tracer.h"

#include <cstring>

bool CFTPResponse::Parse(CBuffer& buf)
{
    TRACED_OPERATION("bool CFTPResponse::Parse(CBuffer& buf)");
    if (buf.IsEmpty())
        return false;
    code = 0;
    text.clear();
    wholeText.clear();
    const char* pData = buf.GetData();
    const uint32_t nLength = buf.GetLength();
    uint32_t nPos = 0;
    // A reply that opens with "NNN-" ends only at a line that starts with "NNN " (RFC 959):
    // lines between may begin with other digits ("100 MB free") and are text.
    std::string strOpening;
    for (bool bFirst = true;; bFirst = false)
    {
        const void* pEnd = memchr(pData + nPos, '\n', nLength - nPos);
        if (!pEnd)
            return false;
        uint32_t nNext = (uint32_t)((const char*)pEnd - pData) + 1;
        std::string line(pData + nPos, nNext - nPos);
        line.resize(strlen(line.c_str()));   // a line ends at a zero byte it holds
        wholeText += line;
        bool bFinal = false;
        std::string lineText;
        int nCode = ParseLine(line, lineText, bFinal);
        nPos = nNext;
        // After "230-Welcome" the opening is "230 ": a line "226 files" is then text, and "230
        // Done" ends the reply.
        if (bFirst && nCode != 0 && !bFinal)
        {
            size_t nDigits = line.find_first_not_of("0123456789");
            if (nDigits != std::string::npos && line[nDigits] == '-')
                strOpening = line.substr(0, nDigits) + " ";
        }
        if (bFinal && !strOpening.empty() && line.compare(0, strOpening.size(), strOpening) != 0)
            bFinal = false;
        if (bFinal)
        {
            // Only the bytes through the final line go; a reply that follows stays for the next
            // call.
            buf.RemoveHead(nPos);
            code = nCode;
            text = lineText;
            return code != 0;
        }
    }
}

int CFTPResponse::ParseLine(const std::string& strLine, std::string& strText, bool& bFinal)
{
    TRACED_OPERATION("int CFTPResponse::ParseLine(const std::string& strLine, std::string& strText, bool& bFinal)");
    bFinal = false;
    if (strLine.size() <= 2)
        return 0;
    size_t nDigits = 0;
    while (nDigits < strLine.size() && strLine[nDigits] >= '0' && strLine[nDigits] <= '9')
        ++nDigits;
    if (nDigits < 2)
        return 0;
    // Digits beyond what an int holds are not a reply code.
    if (nDigits > 9)
        return 0;
    int nCode = std::stoi(strLine.substr(0, nDigits));
    if (nDigits < strLine.size())
    {
        // "220-Hi" returns 220 with bFinal false, which is how Parse recognises an opening line.
        // The text keeps the line end that Parse left on the line.
        bFinal = strLine[nDigits] == ' ';
        strText = strLine.substr(nDigits + 1);
    }
    return nCode;
}

ErrorID CFTPResponse::GetErrorCode(CFTPRequest::RequestType) const
{
    TRACED_OPERATION("ErrorID CFTPResponse::GetErrorCode(CFTPRequest::RequestType type) const");
    // Integer division leaves the first digit of a three-digit code: 226 gives 2 and passes, 550
    // gives 5 and fails, as does code 0.
    int nClass = code / 100;
    if (nClass >= 1 && nClass <= 3)
        return ERR_OK;
    return code == 500 ? ERR_FTP_NOT_UNDERSTOOD : ERR_FTP_REPLY;
}
