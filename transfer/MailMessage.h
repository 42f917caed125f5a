#pragma once
// One e-mail message and its composition into the text that follows the SMTP DATA command.

#include "foundation/ErrorID.h"
#include "transfer/MailHeaderList.h"

#include <windows.h>
#include <string>
#include <vector>

struct CMailAddress
{
    CMailAddress(const char* szAddress = nullptr, const char* szName = nullptr)
        : strName(szName ? szName : ""), strAddress(szAddress ? szAddress : "") {}

    std::string strName;
    std::string strAddress;
};

struct CMimePart
{
    CMimePart(const char* szData = nullptr, const char* szContentType = nullptr,
              const char* szCharset = nullptr, int nEncoding = 0)
        : strContentType(szContentType ? szContentType : ""), strCharset(szCharset ? szCharset : ""),
          nEncoding(nEncoding), strData(szData ? szData : "") {}

    void SetData(const std::string& strNewData) { strData = strNewData; }

    std::string strContentType;
    std::string strCharset;
    std::string strContentID;
    int nEncoding;          // Mime::Encoding
    std::string strData;
};

// The data of an attachment is the path of the file to attach.
struct CMailAttachment : CMimePart
{
    CMailAttachment(const char* szPath = nullptr, const char* szContentType = nullptr,
                    const char* szCharset = nullptr, int nEncoding = 0,
                    const char* szDisplayName = nullptr, bool bInline = false)
        : CMimePart(szPath, szContentType, szCharset, nEncoding),
          strDisplayName(szDisplayName ? szDisplayName : ""), bInline(bInline) {}

    std::string strDisplayName;
    bool bInline;
};

class CMailMessage
{
public:
    enum Subtype { SUBTYPE_AUTO = 0, SUBTYPE_MIXED = 1, SUBTYPE_ALTERNATIVE = 2, SUBTYPE_RELATED = 3 };

    // Takes the local time and the time zone of this moment for the Date header.
    CMailMessage();

    void AddPart(const CMimePart& part) { m_parts.push_back(part); }
    void AddCc(const CMailAddress& address) { m_cc.push_back(address); }
    void AddBcc(const CMailAddress& address) { m_bcc.push_back(address); }
    void AddAttachment(const CMailAttachment& attachment) { m_attachments.push_back(attachment); }
    // The moment the Date header tells, and its offset from UTC as signed hhmm (+100, -500, +530).
    void SetTime(const SYSTEMTIME& time, int nTimeZoneOffset);

    // Builds the whole message text. Refuses (ERR_INVALID_ARG, empty text) a message whose subject,
    // names, addresses or part labels hold a line break, which could forge headers or commands.
    ErrorID Compose(std::string& strText);
    ErrorID CheckHeaderTexts() const;
    void PrepareHeaders();

    // The value of the X-Mailer header.
    static void SetMailerName(const std::string& strName);
    static std::string GetMailerName();
    // The offset of a time zone bias (minutes west of UTC) as hhmm.
    static int TimeZoneOffsetFromBias(long nBias);
    static int CurrentTimeZoneOffset();
    static std::string MakeBoundary(DWORD dwTick);

    CMailAddress m_from;
    CMailAddress m_to;
    std::string m_strSubject;
    std::vector<CMimePart> m_parts;
    std::vector<CMailAddress> m_cc;
    std::vector<CMailAddress> m_bcc;
    std::vector<CMailAttachment> m_attachments;
    CMailHeaderList m_headers;
    SYSTEMTIME m_time;
    int m_nSubtype;
    std::string m_strMessageID;
    int m_nTimeZoneOffset;

private:
    std::string HeaderCharset() const;
    std::string FormatAddress(const CMailAddress& address, bool bAlwaysBrackets) const;
    std::string FormatDate() const;
    void AddHeaderIfMissing(const char* szName, const std::string& strValue);
    void ReplaceHeader(const char* szName, const std::string& strValue);
    void WriteBodyPart(const CMimePart& part, std::string& strText) const;
    void WriteAttachment(const CMailAttachment& attachment, const std::string& strOuterBoundary,
                         std::string& strText) const;
};
