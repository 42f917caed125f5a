/*
 * Turns log lines into one RTF text for the rich edit control. The header leaves its group open,
 * so the lines have to follow it and kLogRtfEnd has to come last. The caller holds the colour in
 * force in nCurrent and passes it from line to line, so a run of lines in one colour names it
 * once.
 */
#include "gui/app/LogRtf.h"

#include "gui/app/LogLineParser.h"

#include <cstdio>

namespace
{
// A font name as RTF text: the characters that RTF gives a meaning of its own are dropped (no
// font's name holds them).
std::string RtfFontName(const std::string& strFace)
{
    std::string strName;
    for (const char c : strFace)
        if (c != '\\' && c != '{' && c != '}' && c != ';')
            strName += c;
    return strName;
}

std::string RtfParagraph(const LogRtfLayout& layout)
{
    std::string strParagraph = "\\pard\\li" + std::to_string(layout.nIndent);
    for (const int nTab : layout.nTabs)
        if (nTab > 0)
            strParagraph += "\\tx" + std::to_string(nTab);
    // Font 0 is in the header's font table only under this same condition.
    if (!layout.strFace.empty())
        strParagraph += "\\f0";
    if (layout.nHalfPoints > 0)
        strParagraph += "\\fs" + std::to_string(layout.nHalfPoints);
    // The blank ends the last control word; without it a line starting with a digit would lengthen
    // that word's number.
    return strParagraph + " ";
}
}   // namespace

std::string LogRtfHeader(const COLORREF* pColours, int nColours, const LogRtfLayout& layout)
{
    char szPart[64];
    std::snprintf(szPart, sizeof(szPart), "{\\rtf1\\ansi\\ansicpg%u", ::GetACP());
    std::string strHeader = szPart;
    if (!layout.strFace.empty())
        strHeader += "\\deff0{\\fonttbl{\\f0\\fnil\\fcharset" + std::to_string(layout.nCharSet) + " " +
                     RtfFontName(layout.strFace) + ";}}";
    strHeader += "{\\colortbl;";
    for (int n = 0; n < nColours; ++n)
    {
        std::snprintf(szPart, sizeof(szPart), "\\red%d\\green%d\\blue%d;", GetRValue(pColours[n]),
                      GetGValue(pColours[n]), GetBValue(pColours[n]));
        strHeader += szPart;
    }
    return strHeader + "}\n" + RtfParagraph(layout);
}

void AppendLogRtfLine(std::string& strRtf, const std::string& strLine, int nColour, int& nCurrent)
{
    if (nColour != nCurrent)
    {
        // Entry 0 of the table is the automatic colour, so index n is entry n + 1.
        strRtf += "\\cf" + std::to_string(nColour < kLogAutoColour ? nColour + 1 : 0) + " ";
        nCurrent = nColour;
    }
    static const char kHex[] = "0123456789abcdef";
    for (const char c : strLine)
    {
        // Unsigned, as a negative char would index kHex out of its range: byte 0xE9 gives \'e9,
        // read in the header's code page.
        const unsigned char u = (unsigned char)c;
        // The LF alone makes the paragraph break, so CR LF gives one.
        if (c == '\r')
            continue;
        if (c == '\n')
            strRtf += "\\par\n";
        else if (c == '\t')
            strRtf += "\\tab ";
        else if (c == '\\' || c == '{' || c == '}')
            strRtf.append(1, '\\').append(1, c);
        else if (u < 0x20 || u >= 0x80)
            strRtf.append("\\'").append(1, kHex[u >> 4]).append(1, kHex[u & 15]);
        else
            strRtf += c;
    }
}
