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
    for (;;)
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
        if (bFinal)
        {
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
        bFinal = strLine[nDigits] == ' ';
        strText = strLine.substr(nDigits + 1);
    }
    return nCode;
}

ErrorID CFTPResponse::GetErrorCode(CFTPRequest::RequestType) const
{
    TRACED_OPERATION("ErrorID CFTPResponse::GetErrorCode(CFTPRequest::RequestType type) const");
    int nClass = code / 100;
    if (nClass >= 1 && nClass <= 3)
        return ERR_OK;
    return code == 500 ? ERR_FTP_NOT_UNDERSTOOD : ERR_FTP_REPLY;
}
