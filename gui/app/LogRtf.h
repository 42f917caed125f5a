#pragma once
// The log view's lines as one RTF text with a colour table, so that a poll's lines go into the
// control in their colours at once: colouring them afterwards makes the control lay them out anew.

#include <windows.h>

#include <string>

// The view's font and columns, which the lines carry into the control: text streamed in takes the
// font and the paragraph layout of its RTF, not the control's.
struct LogRtfLayout
{
    std::string strFace;   // empty: the control's own
    int nCharSet = DEFAULT_CHARSET;
    int nHalfPoints = 0;     // 0: the control's own size
    int nIndent = 0;         // twips before the time
    int nTabs[2] = {0, 0};   // twips; 0: no tab stops of the view's
};

// "{\rtf1" with the code page, the font, the colour table and the paragraph layout; the colour
// indices of the lines (below kLogAutoColour) name the table's entries.
std::string LogRtfHeader(const COLORREF* pColours, int nColours, const LogRtfLayout& layout);
// Appends a line of the view's text (ending in CR LF) in the colour nColour (kLogAutoColour: the
// window text colour); nCurrent is the colour in force, -1 at the start.
void AppendLogRtfLine(std::string& strRtf, const std::string& strLine, int nColour, int& nCurrent);
const char kLogRtfEnd[] = "}";
