#pragma once
// Transfer encodings of mail body parts and attachments, and the encodings of header texts.

#include <string>

namespace Mime
{
    enum Encoding
    {
        ENCODING_AUTO = 0,
        ENCODING_7BIT = 1,
        ENCODING_8BIT = 2,
        ENCODING_QUOTED_PRINTABLE = 3,
        ENCODING_BASE64 = 4,
    };

    // Encodes part data for the message body, dot-stuffed for SMTP, and names the encoding used
    // (the automatic choice, or base64 when binary data was given for a text encoding).
    std::string EncodeData(int nEncoding, const std::string& strData, std::string& strEncodingName);

    // 7bit, 8bit, quoted-printable or base64, judged by the share of printable bytes and line lengths.
    int ChooseEncoding(const unsigned char* pData, size_t nCount);

    std::string EncodeQuotedPrintable(const std::string& strText);
    // Cuts lines longer than nWidth, preferably after a blank or punctuation.
    std::string FoldLines(const std::string& strText, size_t nWidth);
    std::string MaskHighBytes(const std::string& strText);
    // Every line end becomes CR LF, so that no bare CR or LF reaches the SMTP data stream.
    std::string NormalizeLineEnds(const std::string& strText);
    // Doubles a dot at the start of every line, so that no line of the text ends the SMTP data.
    std::string StuffDots(const std::string& strText);
    std::string Base64Encode(const std::string& strData);

    // True when the text holds no byte that could end a header line or a command (CR, LF, NUL).
    bool IsSingleLine(const std::string& strText);
    // Header text as it may stand in a header: plain ASCII as it is, anything else as
    // RFC 2047 encoded words in the given charset, folded between the words.
    std::string EncodeHeaderText(const std::string& strText, const std::string& strCharset);
    // A display name as a quoted string (quotes and backslashes escaped), or as encoded words.
    std::string EncodeDisplayName(const std::string& strName, const std::string& strCharset);
    // A parameter (name=, filename=) as a quoted string, or in the RFC 2231 form for non-ASCII text.
    std::string EncodeParameter(const std::string& strParameter, const std::string& strValue,
                                const std::string& strCharset);
    // Folds an unstructured header value at blanks so that its lines stay short.
    std::string FoldHeaderValue(const std::string& strName, const std::string& strValue);
}
