#include "gui/app/LogRtf.h"

#include "gui/app/LogLineParser.h"

#include <cstdio>

std::string LogRtfHeader(const COLORREF* pColours, int nColours)
{
    char szPart[64];
    std::snprintf(szPart, sizeof(szPart), "{\\rtf1\\ansi\\ansicpg%u{\\colortbl;", ::GetACP());
    std::string strHeader = szPart;
    for (int n = 0; n < nColours; ++n)
    {
        std::snprintf(szPart, sizeof(szPart), "\\red%d\\green%d\\blue%d;", GetRValue(pColours[n]),
                      GetGValue(pColours[n]), GetBValue(pColours[n]));
        strHeader += szPart;
    }
    return strHeader + "}\n";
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
        const unsigned char u = (unsigned char)c;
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
