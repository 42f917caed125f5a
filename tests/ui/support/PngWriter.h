#pragma once
// Writes 24-bit RGB PNG files (one IDAT chunk, zlib-compressed rows with filter 0): enough for a
// person to look at what a window test saw.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Keyword and text of a PNG text chunk (tEXt), e.g. which test made the picture.
typedef std::vector<std::pair<std::string, std::string>> PngTexts;

// pPixels: nWidth x nHeight pixels 0x00RRGGBB, top row first (a 32-bit top-down DIB).
bool WritePng(const std::string& strPath, int nWidth, int nHeight, const DWORD* pPixels, const PngTexts& texts = {});
// The text chunks of a PNG file in file order; empty when it cannot be read.
PngTexts ReadPngTexts(const std::string& strPath);
