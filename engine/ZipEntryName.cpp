/*
 * Converts entry names between the ANSI code page and UTF-8, going through UTF-16 in Recode. The
 * entry's flag word carries the choice: encoding sets the UTF-8 bit, and decoding converts only
 * where that bit is set.
 */
#include "engine/ZipEntryName.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace
{
bool IsAscii(const std::string& strText)
{
    return std::all_of(strText.begin(), strText.end(), [](char ch) { return (unsigned char)ch < 0x80; });
}

// From one code page to another through UTF-16; empty when the text cannot be read in the first.
std::string Recode(const std::string& strText, UINT nFrom, DWORD dwFromFlags, UINT nTo)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (strText.empty())
        return std::string();
    const int nWide = ::MultiByteToWideChar(nFrom, dwFromFlags, strText.data(), (int)strText.size(), nullptr, 0);
    if (nWide <= 0)
        return std::string();
    std::vector<wchar_t> wide((size_t)nWide);
    ::MultiByteToWideChar(nFrom, dwFromFlags, strText.data(), (int)strText.size(), wide.data(), nWide);
    const int nBytes = ::WideCharToMultiByte(nTo, 0, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::string strResult((size_t)nBytes, '\0');
    ::WideCharToMultiByte(nTo, 0, wide.data(), nWide, &strResult[0], nBytes, nullptr, nullptr);
    return strResult;
}
} // namespace

// The bit is added to nFlags and never cleared, so the caller starts from its own value, normally
// 0.
std::string EncodeZipEntryName(const std::string& strName, uint32_t& nFlags)
{
    if (IsAscii(strName))
        return strName;
    nFlags |= ZIP_FLAG_UTF8_NAME;
    return Recode(strName, CP_ACP, 0, CP_UTF8);
}

std::string DecodeZipEntryName(const std::string& strStored, uint32_t nFlags)
{
    if ((nFlags & ZIP_FLAG_UTF8_NAME) == 0 || IsAscii(strStored))
        return strStored;
    // A character the ANSI code page lacks does not fail here; Windows puts a substitute in its
    // place.
    return Recode(strStored, CP_UTF8, MB_ERR_INVALID_CHARS, CP_ACP);
}
