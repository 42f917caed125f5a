#include "transfer/LeftoverPartials.h"

#include <cctype>

namespace
{
bool EndsWith(const std::string& strText, const std::string& strEnd)
{
    return strText.size() > strEnd.size() &&
           strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// "<hex>-<hex>-<hex>", the SFTP engine's id of one upload.
bool IsUploadId(const std::string& strId)
{
    int nGroups = 1;
    bool bDigitBefore = false;
    for (char c : strId)
    {
        if (c == '-' && bDigitBefore)
        {
            ++nGroups;
            bDigitBefore = false;
        }
        else if (isxdigit((unsigned char)c) && !isupper((unsigned char)c))
            bDigitBefore = true;
        else
            return false;
    }
    return nGroups == 3 && bDigitBefore;
}

// "vkc<hex>.tmp": the name that a copy into a local or network folder takes until it is
// complete (GetTempFileName with our prefix: up to four hex digits).
bool IsLocalCopyName(const std::string& strName)
{
    const std::string strPrefix = "vkc";
    const std::string strEnd = ".tmp";
    if (strName.size() <= strPrefix.size() + strEnd.size() || strName.size() > strPrefix.size() + 4 + strEnd.size())
        return false;
    for (size_t i = 0; i < strPrefix.size(); ++i)
        if (tolower((unsigned char)strName[i]) != strPrefix[i])
            return false;
    for (size_t i = 0; i < strEnd.size(); ++i)
        if (tolower((unsigned char)strName[strName.size() - strEnd.size() + i]) != strEnd[i])
            return false;
    for (size_t i = strPrefix.size(); i < strName.size() - strEnd.size(); ++i)
        if (!isxdigit((unsigned char)strName[i]))
            return false;
    return true;
}
}   // namespace

bool IsLeftoverPartialName(HostInfo::ProtocolType nProtocol, const std::string& strName)
{
    switch (nProtocol)
    {
    case HostInfo::PROTOCOL_FTP:
    case HostInfo::PROTOCOL_FTP_IMPLICIT_SSL:
    case HostInfo::PROTOCOL_FTP_EXPLICIT_SSL: return EndsWith(strName, ".vkpart");
    case HostInfo::PROTOCOL_SFTP:
    {
        if (strName.size() < 2 || strName[0] != '.' || !EndsWith(strName, ".part"))
            return false;
        const std::string strStem = strName.substr(1, strName.size() - 1 - 5);
        const size_t nDot = strStem.rfind('.');
        return nDot != std::string::npos && nDot > 0 && IsUploadId(strStem.substr(nDot + 1));
    }
    case HostInfo::PROTOCOL_LOCAL: return IsLocalCopyName(strName);
    default: return false;
    }
}
