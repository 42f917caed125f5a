/*
 * Turns body data and header texts into forms that mail transport accepts. EncodeData settles the
 * encoding, brings text to CR LF line ends, encodes and folds it, and stuffs dots last, because a
 * fold can put a dot at the start of a line. Header texts take another path: plain ASCII is passed
 * on or quoted, other text becomes encoded words or an extended parameter. The functions share
 * only constants. Those that work by line look for CR, so text with bare LFs must go through
 * NormalizeLineEnds first.
 */
#include "transfer/MimeEncoding.h"

#include "foundation/Base64.h"

#include <cstdio>
#include <cstring>

namespace
{
    const char BREAK_CHARACTERS[] = " -;,?!";
    const size_t BODY_LINE_WIDTH = 76;
    const size_t HTML_LINE_WIDTH = 998;
    // Counts the = of a soft line break too, so at most 75 characters of text stand before it.
    const size_t QP_LINE_WIDTH = 76;
    const size_t ENCODED_WORD_WIDTH = 75;
    const size_t HEADER_LINE_WIDTH = 78;

    bool IsPrintable(unsigned char c)
    {
        return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E);
    }

    // Unlike IsPrintable this refuses CR and LF, so the callers write them as escapes and not as
    // line ends. Empty text is plain.
    bool IsPlainHeaderText(const std::string& strText)
    {
        for (unsigned char c : strText)
            if (c != '\t' && (c < 0x20 || c > 0x7E))
                return false;
        return true;
    }

    bool StartsWithNoCase(const std::string& strText, const char* szPrefix)
    {
        size_t nLength = std::strlen(szPrefix);
        return strText.size() >= nLength && _strnicmp(strText.c_str(), szPrefix, nLength) == 0;
    }

    std::string HexEscape(char cEscape, unsigned char c)
    {
        char szEscape[4];
        std::snprintf(szEscape, sizeof(szEscape), "%c%2.2X", cEscape, c);
        return szEscape;
    }

    // Calls onLine(line, endedWithCR) for every line; a CR, with an LF right after it, ends a line.
    template <typename Fn> void ForEachLine(const std::string& strText, Fn onLine)
    {
        size_t nPos = 0;
        while (nPos < strText.size())
        {
            size_t nEnd = strText.find('\r', nPos);
            bool bEndedWithCR = nEnd != std::string::npos;
            if (!bEndedWithCR)
                nEnd = strText.size();
            // Text after the last CR comes with false, so callers add no line end that was not
            // there. A final CR LF brings no extra empty line.
            onLine(strText.substr(nPos, nEnd - nPos), bEndedWithCR);
            nPos = nEnd + 1;
            if (bEndedWithCR && nPos < strText.size() && strText[nPos] == '\n')
                ++nPos;
        }
    }

    void FoldLine(const std::string& strLine, size_t nWidth, std::string& strOut)
    {
        // Without a break, as in standard Base64 text, cuts fall exactly at nWidth: 200 characters
        // at width 76 become 76, 76 and 48. Testing once saves a search back to the line's start
        // for each piece.
        bool bHasBreak = strLine.find_first_of(BREAK_CHARACTERS) != std::string::npos;
        size_t nPos = 0;
        while (strLine.size() - nPos > nWidth)
        {
            // nWidth must be above zero, or a line without breaks would be cut by nothing and the
            // loop would not end.
            size_t nCut = nWidth;
            if (bHasBreak)
            {
                // The character at nWidth may be the break itself.
                size_t nBreak = strLine.find_last_of(BREAK_CHARACTERS, nPos + nWidth);
                // No break within reach: cutting at the width keeps the line whole instead of
                // shredding it into one-character lines until the next break comes near.
                if (nBreak != std::string::npos && nBreak >= nPos)
                    nCut = nBreak + 1 - nPos;
            }
            strOut.append(strLine, nPos, nCut);
            strOut += "\r\n";
            nPos += nCut;
        }
        strOut.append(strLine, nPos, std::string::npos);
    }

    void WrapQuotedPrintableLine(std::string strRest, std::string& strOut)
    {
        for (;;)
        {
            while (strRest.size() > QP_LINE_WIDTH)
            {
                // Never split an escape over the soft line break.
                size_t nCut = 75;
                // An escape takes three characters. One that starts at index 74 or 73 would run
                // past a cut at 75, so the cut moves before it; one at 72 ends at 74 and fits. A
                // literal = cannot mislead the test, as it is already =3D.
                if (strRest[74] == '=')
                    nCut = 74;
                else if (strRest[73] == '=')
                    nCut = 73;
                strOut.append(strRest, 0, nCut);
                strOut += "=\r\n";
                strRest.erase(0, nCut);
            }
            // Trailing white space would be stripped in transport.
            if (!strRest.empty() && (strRest.back() == ' ' || strRest.back() == '\t'))
            {
                unsigned char c = (unsigned char)strRest.back();
                strRest.pop_back();
                strRest += HexEscape('=', c);
                // The escape adds two characters, so the length is tested again: 76 characters
                // ending in a blank become 78 and are cut once more. The next pass finds a hex
                // digit at the end and stops.
                continue;
            }
            break;
        }
        strOut += strRest;
    }

    // One or more RFC 2047 "Q" words; only characters that are safe in every header context stay.
    std::string EncodeWords(const std::string& strText, const std::string& strCharset)
    {
        // The bytes are only labelled, not converted: strText must already be in strCharset.
        const std::string strStart = "=?" + strCharset + "?Q?";
        // Room for one word's text without its frame: with utf-8 the start takes 10 characters and
        // the end 2, which leaves 63. The floor of 3 lets one escape fit even after a long charset
        // name.
        const size_t nRoom = ENCODED_WORD_WIDTH > strStart.size() + 2 + 3
                           ? ENCODED_WORD_WIDTH - strStart.size() - 2 : 3;
        std::string strOut, strWord;
        for (unsigned char c : strText)
        {
            std::string strPiece;
            // A blank becomes _, so a real _ must be written as =5F. The = and ? of the frame are
            // escaped as well.
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                std::strchr("!*+-/", c) != nullptr)
                strPiece = (char)c;
            else if (c == ' ')
                strPiece = "_";
            else
                strPiece = HexEscape('=', c);
            if (strWord.size() + strPiece.size() > nRoom)
            {
                // The blank after CR LF continues the header line; readers drop white space
                // between encoded words, so the text does not change.
                strOut += strStart + strWord + "?=\r\n ";
                strWord.clear();
            }
            strWord += strPiece;
        }
        strOut += strStart + strWord + "?=";
        return strOut;
    }

    std::string QuoteString(const std::string& strText)
    {
        std::string strOut = "\"";
        for (char c : strText)
        {
            if (c == '"' || c == '\\')
                strOut += '\\';
            strOut += c;
        }
        return strOut + "\"";
    }
}

namespace Mime
{
    std::string EncodeData(int nEncoding, const std::string& strData, std::string& strEncodingName)
    {
        if (nEncoding < ENCODING_AUTO || nEncoding > ENCODING_BASE64)
            nEncoding = ENCODING_AUTO;
        // This comes before the zero byte test, because 99 letters and one zero byte are judged
        // 8bit here and must still end up as Base64.
        if (nEncoding == ENCODING_AUTO)
            nEncoding = ChooseEncoding((const unsigned char*)strData.data(), strData.size());
        // The text encodings end at a zero byte; binary data must not lose its rest there.
        if (nEncoding != ENCODING_BASE64 && strData.find('\0') != std::string::npos)
            nEncoding = ENCODING_BASE64;

        std::string strEncoded;
        switch (nEncoding)
        {
        case ENCODING_7BIT:
            strEncodingName = "7bit";
            strEncoded = FoldLines(MaskHighBytes(NormalizeLineEnds(strData)),
                                   StartsWithNoCase(strData, "<html") ? HTML_LINE_WIDTH : BODY_LINE_WIDTH);
            break;
        case ENCODING_8BIT:
            strEncodingName = "8bit";
            strEncoded = FoldLines(NormalizeLineEnds(strData), BODY_LINE_WIDTH);
            break;
        case ENCODING_QUOTED_PRINTABLE:
            strEncodingName = "quoted-printable";
            strEncoded = EncodeQuotedPrintable(NormalizeLineEnds(strData));
            break;
        default:
            strEncodingName = "base64";
            strEncoded = FoldLines(Base64Encode(strData), BODY_LINE_WIDTH);
            break;
        }
        return StuffDots(strEncoded);
    }

    int ChooseEncoding(const unsigned char* pData, size_t nCount)
    {
        // Also keeps the percentage below from dividing by zero.
        if (nCount == 0)
            return ENCODING_7BIT;
        unsigned long long nPrintable = 0;
        bool bUnprintable = false, bLongLine = false;
        size_t nLineStart = 0;
        for (size_t i = 0; i < nCount; ++i)
        {
            if (IsPrintable(pData[i]))
                ++nPrintable;
            else
                bUnprintable = true;
            if (pData[i] == '\r')
            {
                // The stretch starts after the previous CR, so it holds the LF of a CR LF pair.
                if (i - nLineStart > 77)
                    bLongLine = true;
                nLineStart = i + 1;
            }
        }
        // Whole-number division: 899 printable bytes of 1000 give 89 and Base64, 900 give 90 and
        // go on. Tested before the line length, since quoted-printable triples each byte it
        // escapes.
        if (nPrintable * 100 / nCount < 90)
            return ENCODING_BASE64;
        if (bLongLine)
            return ENCODING_QUOTED_PRINTABLE;
        return bUnprintable ? ENCODING_8BIT : ENCODING_7BIT;
    }

    std::string EncodeQuotedPrintable(const std::string& strText)
    {
        std::string strEscaped;
        strEscaped.reserve(strText.size());
        for (unsigned char c : strText)
        {
            // Of the printable characters only = (0x3D) is left out, since it starts every escape.
            // CR and LF stay so that ForEachLine finds the line ends.
            if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x3C) || (c >= 0x3E && c <= 0x7E))
                strEscaped += (char)c;
            else
                strEscaped += HexEscape('=', c);
        }
        std::string strOut;
        // Wrapping follows escaping, because the width counts the escaped characters.
        ForEachLine(strEscaped, [&](const std::string& strLine, bool bEndedWithCR) {
            WrapQuotedPrintableLine(strLine, strOut);
            if (bEndedWithCR)
                strOut += "\r\n";
        });
        return strOut;
    }

    std::string FoldLines(const std::string& strText, size_t nWidth)
    {
        std::string strOut;
        ForEachLine(strText, [&](const std::string& strLine, bool bEndedWithCR) {
            if (strLine.size() <= nWidth)
                strOut += strLine;
            else
                FoldLine(strLine, nWidth, strOut);
            if (bEndedWithCR)
                strOut += "\r\n";
        });
        return strOut;
    }

    std::string MaskHighBytes(const std::string& strText)
    {
        std::string strOut = strText;
        // One mark for each byte keeps the length: a two-byte UTF-8 letter becomes two question
        // marks.
        for (char& c : strOut)
            if ((unsigned char)c >= 0x7F)
                c = '?';
        return strOut;
    }

    std::string NormalizeLineEnds(const std::string& strText)
    {
        std::string strOut;
        strOut.reserve(strText.size());
        for (size_t i = 0; i < strText.size(); ++i)
        {
            char c = strText[i];
            if (c == '\r')
            {
                strOut += "\r\n";
                // Skips the LF of a pair, which would otherwise give a second line end; CR LF LF
                // still gives two.
                if (i + 1 < strText.size() && strText[i + 1] == '\n')
                    ++i;
            }
            else if (c == '\n')
                strOut += "\r\n";
            else
                strOut += c;
        }
        return strOut;
    }

    std::string StuffDots(const std::string& strText)
    {
        std::string strOut;
        strOut.reserve(strText.size() + 16);
        // The start of the text counts as the start of a line, so a body cannot be passed in
        // pieces that begin in mid-line.
        if (!strText.empty() && strText[0] == '.')
            strOut += '.';
        for (size_t i = 0; i < strText.size(); ++i)
        {
            strOut += strText[i];
            if (strText[i] == '\n' && i > 0 && strText[i - 1] == '\r' && i + 1 < strText.size() &&
                strText[i + 1] == '.')
                strOut += '.';
        }
        return strOut;
    }

    std::string Base64Encode(const std::string& strData)
    {
        CBase64 base64;
        base64.Encode(strData.data(), strData.size());
        return std::string(base64.GetText(), base64.GetTextLength());
    }

    bool IsSingleLine(const std::string& strText)
    {
        // The length is given because the zero byte would otherwise end the set and not be
        // searched for.
        return strText.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    }

    std::string EncodeHeaderText(const std::string& strText, const std::string& strCharset)
    {
        return IsPlainHeaderText(strText) ? strText : EncodeWords(strText, strCharset);
    }

    std::string EncodeDisplayName(const std::string& strName, const std::string& strCharset)
    {
        // An empty name gives a pair of quotes. Encoded words stay unquoted, since readers do not
        // decode them inside a quoted string.
        return IsPlainHeaderText(strName) ? QuoteString(strName) : EncodeWords(strName, strCharset);
    }

    std::string EncodeParameter(const std::string& strParameter, const std::string& strValue,
                                const std::string& strCharset)
    {
        if (IsPlainHeaderText(strValue))
            return strParameter + "=" + QuoteString(strValue);
        // Here too the charset is only a label. The UTF-8 name é.txt for filename gives
        // filename*=utf-8''%C3%A9.txt.
        std::string strOut = strParameter + "*=" + strCharset + "''";
        for (unsigned char c : strValue)
        {
            // The characters *, ' and % are escaped because the extended form uses them itself.
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                std::strchr("!#$&+-.^_`|~", c) != nullptr)
                strOut += (char)c;
            else
                strOut += HexEscape('%', c);
        }
        return strOut;
    }

    std::string FoldHeaderValue(const std::string& strName, const std::string& strValue)
    {
        const size_t nFirstColumn = strName.size() + 2;   // "Name: "
        if (nFirstColumn + strValue.size() <= HEADER_LINE_WIDTH)
            return strValue;
        std::string strOut;
        size_t nColumn = nFirstColumn, nPos = 0;
        while (nPos < strValue.size())
        {
            // Searching from nPos + 1 makes a piece of a blank and the word after it. Words are
            // not cut, so one longer than the width stays whole.
            size_t nNext = strValue.find(' ', nPos + 1);
            if (nNext == std::string::npos)
                nNext = strValue.size();
            // A fold goes before a blank, which then starts the next line; unfolding restores the text.
            if (strValue[nPos] == ' ' && nNext - nPos > 1 && nColumn > nFirstColumn &&
                nColumn + (nNext - nPos) > HEADER_LINE_WIDTH)
            {
                // At column 75 a blank with a four-letter word would reach 80, so it moves down
                // and the new line stands at column 5. A blank followed by another blank is not
                // folded, which avoids a line of blanks alone.
                strOut += "\r\n";
                nColumn = 0;
            }
            strOut.append(strValue, nPos, nNext - nPos);
            nColumn += nNext - nPos;
            nPos = nNext;
        }
        return strOut;
    }
}
