#pragma once
// The log view's lines as one RTF text with a colour table, so that a poll's lines go into the
// control in their colours at once: colouring them afterwards makes the control lay them out anew.

#include <windows.h>

#include <string>

// "{\rtf1" with the code page and the colour table; the colour indices of the lines (below
// kLogAutoColour) name its entries.
std::string LogRtfHeader(const COLORREF* pColours, int nColours);
// Appends a line of the view's text (ending in CR LF) in the colour nColour (kLogAutoColour: the
// window text colour); nCurrent is the colour in force, -1 at the start.
void AppendLogRtfLine(std::string& strRtf, const std::string& strLine, int nColour, int& nCurrent);
const char kLogRtfEnd[] = "}";
