/*
 * Builds one string out of a message's addresses, subject, body parts and attached files. Compose
 * first has CheckHeaderTexts look for unfit texts, then sets the headers through PrepareHeaders,
 * writes them out and appends the parts and attachments, with boundaries between them when there
 * is more than one. The header list is a member and outlives a Compose, so the entries that follow
 * from the message's fields are removed or replaced on each run. Attached files are read from disk
 * only while composing. The mailer name is shared by all messages of the process.
 */
#include "transfer/MailMessage.h"

#include "foundation/FileHandle.h"
#include "foundation/RegistryKey.h"
#include "transfer/MimeEncoding.h"

#include <cstdio>
#include <cstring>

namespace
{
    const LCID LOCALE_ENGLISH = 9;   // mail dates are always written with English names
    const char DEFAULT_HEADER_CHARSET[] = "iso-8859-1";
    const char OCTET_STREAM[] = "application/octet-stream";

    std::string& MailerName()
    {
        // Made on first use and handed out by reference, so SetMailerName changes the same string
        // that GetMailerName copies.
        static std::string s_strMailer = "Vaultkeep";
        return s_strMailer;
    }

    // Decides whether a charset parameter is written; the case of the type does not matter, so
    // "TEXT/html" counts as well.
    bool IsText(const std::string& strContentType)
    {
        return strContentType.size() >= 5 && _strnicmp(strContentType.c_str(), "text/", 5) == 0;
    }

    const char* SubtypeName(int nSubtype)
    {
        switch (nSubtype)
        {
        case CMailMessage::SUBTYPE_ALTERNATIVE: return "alternative";
        case CMailMessage::SUBTYPE_RELATED: return "related";
        // Takes SUBTYPE_MIXED and any value without a case of its own.
        default: return "mixed";
        }
    }

    bool IsSafeAddress(const std::string& strAddress)
    {
        // Angle brackets would close the address early in MAIL FROM, RCPT TO and the headers.
        return Mime::IsSingleLine(strAddress) && strAddress.find_first_of("<>") == std::string::npos;
    }

    bool ReadWholeFile(const std::string& strPath, std::string& strData)
    {
        CFileHandle file;
        // Share mode 0 makes the open fail while another handle has the file open; the attachment
        // is then left out.
        if (file.Create(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr) != ERR_OK)
            return false;
        LARGE_INTEGER size;
        // The limit keeps the size within what the DWORD count of ReadFile and a 32-bit size_t can
        // hold.
        if (!::GetFileSizeEx(file, &size) || size.QuadPart >= 0x7FFFFFFF)
            return false;
        strData.assign((size_t)size.QuadPart, '\0');
        size_t nPos = 0;
        // ReadFile may deliver less than asked for, so reading goes on from nPos. Zero bytes
        // before the end means the file became shorter, which counts as a failure. An empty file
        // skips the loop and succeeds.
        while (nPos < strData.size())
        {
            DWORD dwDone = 0;
            if (!::ReadFile(file, &strData[nPos], (DWORD)(strData.size() - nPos), &dwDone, nullptr) || dwDone == 0)
                return false;
            nPos += dwDone;
        }
        return true;
    }

    // Asks HKEY_CLASSES_ROOT for the key named by the text from the first dot on, so "log.txt"
    // looks up ".txt". Each way to fail gives the general binary type, so the caller gets a usable
    // value in any case.
    std::string ContentTypeOfName(const std::string& strName)
    {
        size_t nDot = strName.find('.');
        if (nDot == std::string::npos)
            return OCTET_STREAM;
        CRegistryKey key;
        if (key.Open(HKEY_CLASSES_ROOT, strName.c_str() + nDot, KEY_QUERY_VALUE) != ERROR_SUCCESS)
            return OCTET_STREAM;
        std::string strType;
        DWORD dwType = 0;
        LONG nResult = key.QueryString("Content Type", strType, &dwType);
        // The registry is outside input: a value that could break the header line is not used.
        if (nResult != ERROR_SUCCESS || dwType != REG_SZ || strType.empty() || strType.size() > 260 ||
            !Mime::IsSingleLine(strType))
            return OCTET_STREAM;
        return strType;
    }
}

CMailMessage::CMailMessage()
    : m_time(), m_nSubtype(SUBTYPE_AUTO), m_nTimeZoneOffset(CurrentTimeZoneOffset())
{
    ::GetLocalTime(&m_time);
}

// The time is printed as given, without conversion, so both values must describe the same zone.
void CMailMessage::SetTime(const SYSTEMTIME& time, int nTimeZoneOffset)
{
    m_time = time;
    m_nTimeZoneOffset = nTimeZoneOffset;
}

// Reaches messages composed from now on, except those whose header list already holds an X-Mailer
// entry.
void CMailMessage::SetMailerName(const std::string& strName)
{
    MailerName() = strName;
}

std::string CMailMessage::GetMailerName()
{
    return MailerName();
}

int CMailMessage::TimeZoneOffsetFromBias(long nBias)
{
    // The sign turns round because a bias counts minutes west. A bias of -330 gives 30 + 500 =
    // 530, and 300 gives -500.
    return (int)(-(nBias % 60) - (nBias / 60) * 100);
}

int CMailMessage::CurrentTimeZoneOffset()
{
    // Zeroed, so that a failed call leaves a bias of 0. When the zone has no daylight saving, Bias
    // is used alone. With Bias -60 and DaylightBias -60 in summer, the sum -120 becomes 200.
    TIME_ZONE_INFORMATION info = {};
    DWORD dwZone = ::GetTimeZoneInformation(&info);
    long nBias = info.Bias;
    if (dwZone == TIME_ZONE_ID_STANDARD)
        nBias += info.StandardBias;
    else if (dwZone == TIME_ZONE_ID_DAYLIGHT)
        nBias += info.DaylightBias;
    return TimeZoneOffsetFromBias(nBias);
}

std::string CMailMessage::MakeBoundary(DWORD dwTick)
{
    char szBoundary[64];
    // Only the tick varies: 255 ends the boundary in 000000FF. Two calls with the same tick give
    // the same text, which Compose has to allow for.
    std::snprintf(szBoundary, sizeof(szBoundary), "QV_NextPart_000_0002_01C3AA49.%8.8lX", (unsigned long)dwTick);
    return szBoundary;
}

ErrorID CMailMessage::CheckHeaderTexts() const
{
    const CMailAddress* singles[] = {&m_from, &m_to};
    for (const CMailAddress* pAddress : singles)
        if (!Mime::IsSingleLine(pAddress->strName) || !IsSafeAddress(pAddress->strAddress))
            return ERR_INVALID_ARG;
    // The blind copies are checked too, although PrepareHeaders writes no header for them.
    for (const std::vector<CMailAddress>* pList : {&m_cc, &m_bcc})
        for (const CMailAddress& address : *pList)
            if (!Mime::IsSingleLine(address.strName) || !IsSafeAddress(address.strAddress))
                return ERR_INVALID_ARG;
    if (!Mime::IsSingleLine(m_strSubject) || !Mime::IsSingleLine(m_strMessageID) ||
        m_strMessageID.find_first_of("<>") != std::string::npos)
        return ERR_INVALID_ARG;
    // A quote would end the quoted charset parameter early, and angle brackets would break the
    // Content-ID, which is written between them. Attachments pass through here as their base type.
    auto partIsSafe = [](const CMimePart& part) {
        return Mime::IsSingleLine(part.strContentType) && Mime::IsSingleLine(part.strCharset) &&
               Mime::IsSingleLine(part.strContentID) && part.strCharset.find('"') == std::string::npos &&
               part.strContentID.find_first_of("<>") == std::string::npos;
    };
    for (const CMimePart& part : m_parts)
        if (!partIsSafe(part))
            return ERR_INVALID_ARG;
    // The path is checked because its last component becomes the file name in the headers when
    // there is no display name.
    for (const CMailAttachment& attachment : m_attachments)
        if (!partIsSafe(attachment) || !Mime::IsSingleLine(attachment.strDisplayName) ||
            !Mime::IsSingleLine(attachment.strData))
            return ERR_INVALID_ARG;
    return ERR_OK;
}

ErrorID CMailMessage::Compose(std::string& strText)
{
    strText.clear();
    ErrorID nError = CheckHeaderTexts();
    if (nError != ERR_OK)
        return nError;

    std::string strOuter, strInner;
    // An earlier Compose may have left a multipart type here. A message with a single part gets
    // its Content-Type from that part, and the old entry would stand beside it.
    m_headers.Remove("Content-Type");
    // One text and one attachment make 2 and need a boundary; a lone part does not. From here on,
    // an empty strOuter means that the message is not multipart.
    if (m_parts.size() + m_attachments.size() > 1)
    {
        strOuter = MakeBoundary(::GetTickCount());
        // Without attachments, several parts are taken as versions of the same content; with
        // attachments, as separate items.
        if (m_nSubtype == SUBTYPE_AUTO)
            m_nSubtype = m_attachments.empty() ? SUBTYPE_ALTERNATIVE : SUBTYPE_MIXED;
        m_headers.Add("Content-Type", std::string("multipart/") + SubtypeName(m_nSubtype) +
                                      ";\r\n\tboundary=\"" + strOuter + "\"");
    }
    ReplaceHeader("MIME-Version", "1.0");
    m_headers.Remove("Message-ID");
    if (!m_strMessageID.empty())
        m_headers.Add("Message-ID", "<" + m_strMessageID + ">");
    // Must come before the loop below, which writes out whatever the list holds by then.
    PrepareHeaders();

    // Runs from the last entry to the first, so From, which PrepareHeaders adds last, comes out on
    // top. No blank line follows yet: the Content-Type of a lone part still belongs to this header
    // block.
    for (size_t i = m_headers.GetCount(); i-- > 0;)
        strText += m_headers.GetName(i) + ": " + m_headers.GetValue(i) + "\r\n";

    // The leading line break makes the blank line that ends the headers. The sentence stands
    // before the first boundary, where MIME readers ignore it.
    if (!strOuter.empty())
        strText += "\r\nThis is a multipart message in MIME format\r\n";
    // Two text versions and a file need two levels: the versions sit in an inner
    // multipart/alternative, which is itself the first item of the outer one.
    if (!m_attachments.empty() && m_parts.size() > 1 && !strOuter.empty())
    {
        DWORD dwTick = ::GetTickCount();
        strInner = MakeBoundary(dwTick);
        while (strInner == strOuter)   // both made within one tick
            strInner = MakeBoundary(++dwTick);
        strText += "\r\n--" + strOuter + "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" +
                   strInner + "\"\r\n";
    }
    for (const CMimePart& part : m_parts)
    {
        if (!strOuter.empty())
            strText += "\r\n--" + (strInner.empty() ? strOuter : strInner) + "\r\n";
        WriteBodyPart(part, strText);
    }
    // The inner level must be closed before the attachments, or they would count as further
    // versions of the text.
    if (!strInner.empty())
        strText += "\r\n--" + strInner + "--\r\n";
    for (const CMailAttachment& attachment : m_attachments)
        WriteAttachment(attachment, strOuter, strText);
    if (!strOuter.empty())
        strText += "\r\n--" + strOuter + "--\r\n";
    return ERR_OK;
}

// The first four headers leave an entry set by the caller alone; the others are rewritten from the
// message's fields every time. Compose prints the list backwards, so the order of the calls here
// is the reverse of the order in the text.
void CMailMessage::PrepareHeaders()
{
    AddHeaderIfMissing("X-Priority", "3 (Normal)");
    AddHeaderIfMissing("X-MSMail-Priority", "Normal");
    AddHeaderIfMissing("X-Mailer", GetMailerName());
    AddHeaderIfMissing("Importance", "Normal");
    ReplaceHeader("Date", FormatDate());

    const std::string strCharset = HeaderCharset();
    std::string strSubject = Mime::EncodeHeaderText(m_strSubject, strCharset);
    // Equal texts mean that the subject needed no encoding; only then is it folded here.
    if (strSubject == m_strSubject)
        strSubject = Mime::FoldHeaderValue("Subject", strSubject);
    ReplaceHeader("Subject", strSubject);

    // Without forced brackets, a recipient that has a name but no address is written as the name
    // alone.
    ReplaceHeader("To", FormatAddress(m_to, false));
    std::string strCc;
    for (const CMailAddress& address : m_cc)
    {
        // The tab at the start of the next line marks it as a continuation of the same header.
        if (!strCc.empty())
            strCc += ",\r\n\t";
        strCc += FormatAddress(address, true);
    }
    ReplaceHeader("Cc", strCc);
    ReplaceHeader("From", FormatAddress(m_from, true));
}

// The first part's charset speaks for all header texts, the names of attachments included.
std::string CMailMessage::HeaderCharset() const
{
    // Header texts are in the program's code page, like the text parts.
    if (!m_parts.empty() && !m_parts[0].strCharset.empty())
        return m_parts[0].strCharset;
    return DEFAULT_HEADER_CHARSET;
}

std::string CMailMessage::FormatAddress(const CMailAddress& address, bool bAlwaysBrackets) const
{
    std::string strValue;
    if (!address.strName.empty())
        strValue = Mime::EncodeDisplayName(address.strName, HeaderCharset()) + " ";
    if (bAlwaysBrackets || !address.strAddress.empty())
        strValue += "<" + address.strAddress + ">";
    return strValue;
}

std::string CMailMessage::FormatDate() const
{
    char szDate[128] = {}, szTime[64] = {};
    ::GetDateFormatA(LOCALE_ENGLISH, 0, &m_time, "ddd, d MMM yyyy", szDate, sizeof(szDate));
    ::GetTimeFormatA(LOCALE_ENGLISH, 0, &m_time, "H:mm:ss", szTime, sizeof(szTime));
    int nMagnitude = m_nTimeZoneOffset < 0 ? -m_nTimeZoneOffset : m_nTimeZoneOffset;
    char szZone[16];
    // The offset is already hhmm, so it only needs padding: 530 gives +0530 and -500 gives -0500.
    // The remainder keeps it to four digits.
    std::snprintf(szZone, sizeof(szZone), "%c%4.4d", m_nTimeZoneOffset > 0 ? '+' : '-', nMagnitude % 10000);
    return std::string(szDate) + " " + szTime + " " + szZone;
}

void CMailMessage::AddHeaderIfMissing(const char* szName, const std::string& strValue)
{
    if (m_headers.Find(szName) < 0)
        m_headers.Add(szName, strValue);
}

// The new entry goes to the end of the list, wherever the old one stood, and so moves towards the
// top of the printed headers. A name not yet in the list is simply added.
void CMailMessage::ReplaceHeader(const char* szName, const std::string& strValue)
{
    m_headers.Remove(szName);
    m_headers.Add(szName, strValue);
}

void CMailMessage::WriteBodyPart(const CMimePart& part, std::string& strText) const
{
    strText += "Content-Type: " + part.strContentType;
    if (IsText(part.strContentType))
        strText += ";\r\n\tcharset=\"" + part.strCharset + "\"";
    strText += "\r\n";
    std::string strEncodingName;
    // Encoding comes before the header line because it also supplies the name written there.
    std::string strEncoded = Mime::EncodeData(part.nEncoding, part.strData, strEncodingName);
    strText += "Content-Transfer-Encoding: " + strEncodingName;
    if (!part.strContentID.empty())
        strText += "\r\nContent-ID: <" + part.strContentID + ">";
    // The blank line separates the part's headers from its data. The boundary that follows brings
    // its own leading line break.
    strText += "\r\n\r\n" + strEncoded;
}

void CMailMessage::WriteAttachment(const CMailAttachment& attachment, const std::string& strOuterBoundary,
                                   std::string& strText) const
{
    std::string strData;
    // The file is read before anything is written, so a failure leaves no boundary or half a part
    // in the text.
    if (!ReadWholeFile(attachment.strData, strData))
        return;   // a file that went away is left out of the report rather than failing it
    if (!strOuterBoundary.empty())
        strText += "\r\n--" + strOuterBoundary + "\r\n";

    // This name serves the type lookup as well as both parameters below. Without a display name,
    // "C:\logs\run.txt" gives "run.txt", so the folder does not appear in the mail.
    std::string strName = attachment.strDisplayName;
    if (strName.empty())
    {
        size_t nSlash = attachment.strData.find_last_of("\\/");
        strName = nSlash == std::string::npos ? attachment.strData : attachment.strData.substr(nSlash + 1);
    }
    std::string strContentType =
        attachment.strContentType.empty() ? ContentTypeOfName(strName) : attachment.strContentType;
    const std::string strCharset = HeaderCharset();

    strText += "Content-Type: " + strContentType;
    if (IsText(strContentType))
        strText += ";\r\n\tcharset=\"" + attachment.strCharset + "\"";
    strText += ";\r\n\t" + Mime::EncodeParameter("name", strName, strCharset) + "\r\n";
    std::string strEncodingName;
    std::string strEncoded = Mime::EncodeData(attachment.nEncoding, strData, strEncodingName);
    strText += "Content-Transfer-Encoding: " + strEncodingName + "\r\n";
    strText += std::string("Content-Disposition: ") + (attachment.bInline ? "inline" : "attachment") +
               ";\r\n\t" + Mime::EncodeParameter("filename", strName, strCharset);
    if (!attachment.strContentID.empty())
        strText += "\r\nContent-ID: <" + attachment.strContentID + ">";
    strText += "\r\n\r\n" + strEncoded;
}
