#include "foundation/PathUtils.h"

#include "foundation/LongPath.h"

#include <windows.h>
#include <shlwapi.h>

#include <cctype>
#include <cstring>
#include <functional>

namespace
{
bool IsSeparator(char ch)
{
    return ch == '\\' || ch == '/';
}

std::string UnifySeparators(const std::string& strPath, char chSeparator)
{
    std::string strResult = strPath;
    for (char& ch : strResult)
        if (IsSeparator(ch))
            ch = chSeparator;
    return strResult;
}

// True when the test holds for a component between separators (empty ones included).
bool HasComponent(const std::string& strPath, const std::function<bool(const std::string&)>& test)
{
    size_t nStart = 0;
    while (nStart <= strPath.size())
    {
        size_t nEnd = strPath.find_first_of("\\/", nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        if (test(strPath.substr(nStart, nEnd - nStart)))
            return true;
        nStart = nEnd + 1;
    }
    return false;
}
}

bool HasClimbingStep(const std::string& strPath)
{
    return HasComponent(strPath, [](const std::string& strPart) {
        // Windows trims dots and blanks at the end of a name: "..", ". ." and "... " all climb.
        return !strPart.empty() && strPart.find_first_not_of(". ") == std::string::npos &&
               strPart.find('.') != std::string::npos;
    });
}

bool IsDeviceName(const std::string& strName)
{
    // The device is named by what comes before the first dot (or a colon: "NUL:"), with the
    // blanks at its end trimmed as Windows trims them.
    std::string strBase = strName.substr(0, strName.find_first_of(".:"));
    while (!strBase.empty() && strBase.back() == ' ')
        strBase.pop_back();
    for (char& ch : strBase)
        ch = (char)std::toupper((unsigned char)ch);
    if (strBase == "CON" || strBase == "PRN" || strBase == "AUX" || strBase == "NUL" || strBase == "CONIN$" ||
        strBase == "CONOUT$")
        return true;
    if (strBase.size() != 4 || (strBase.compare(0, 3, "COM") != 0 && strBase.compare(0, 3, "LPT") != 0))
        return false;
    // Windows reserves the superscript digits one to three as well (in the ANSI code page).
    const unsigned char chDigit = (unsigned char)strBase[3];
    return (chDigit >= '1' && chDigit <= '9') || chDigit == 0xB9 || chDigit == 0xB2 || chDigit == 0xB3;
}

bool HasDeviceStep(const std::string& strPath)
{
    return HasComponent(strPath, IsDeviceName);
}

bool IsPathConfined(const std::string& strFolder, const std::string& strPath)
{
    // An empty folder is where a server's login leaves the session: a path from its root or with a
    // drive starts somewhere else.
    if (strFolder.empty() && !strPath.empty() && (IsSeparator(strPath[0]) || strPath.find(':') != std::string::npos))
        return false;
    // The engine writes a destination's paths with either separator before the transfer engine
    // brings them into the destination's own: "C:/Backup/a.txt" lies in "C:\Backup\".
    const std::string strUnifiedFolder = UnifySeparators(strFolder, '\\');
    const std::string strUnifiedPath = UnifySeparators(strPath, '\\');
    if (!IsPathWithin(strUnifiedFolder, strUnifiedPath))
        return false;
    const std::string strBelow = strUnifiedPath.substr(strUnifiedFolder.size());
    return !HasClimbingStep(strBelow) && !HasDeviceStep(strBelow);
}

bool IsPathWithin(const std::string& strPrefix, const std::string& strPath)
{
    if (strPath.compare(0, strPrefix.size(), strPrefix) != 0)
        return false;
    if (strPrefix.empty() || strPath.size() == strPrefix.size() || IsSeparator(strPrefix.back()))
        return true;
    return IsSeparator(strPath[strPrefix.size()]);
}

std::string AppendPathSeparator(const std::string& strPath, char chSeparator)
{
    std::string strResult = UnifySeparators(strPath, chSeparator);
    if (strResult.empty() || strResult.back() != chSeparator)
        strResult += chSeparator;
    return strResult;
}

std::string RemovePathSeparator(const std::string& strPath, char chSeparator)
{
    std::string strResult = UnifySeparators(strPath, chSeparator);
    while (!strResult.empty() && strResult.back() == chSeparator)
        strResult.pop_back();
    return strResult;
}

std::string GetRootName(const std::string& strPath)
{
    std::string strText = AppendPathSeparator(strPath, '\\');
    strText.pop_back();
    size_t nLast = strText.rfind('\\');
    if (nLast != std::string::npos)
        return strText.substr(nLast + 1);
    size_t nColon = strText.find(':');
    if (nColon != std::string::npos)
        return "disk_" + strText.substr(0, nColon);
    return strText;
}

std::string GetFileNamePart(const std::string& strPath)
{
    // What follows the last separator (or drive colon) that is not itself at the end, for
    // paths of any length: remote paths are not bound by the local length limit, and a name
    // taken from a cut copy would make the whole path its folder.
    size_t nStart = 0;
    for (size_t i = 0; i + 1 < strPath.size(); ++i)
    {
        if ((IsSeparator(strPath[i]) || strPath[i] == ':') && !IsSeparator(strPath[i + 1]))
            nStart = i + 1;
    }
    return strPath.substr(nStart);
}

std::string GetFolderPart(const std::string& strPath)
{
    std::string strName = GetFileNamePart(strPath);
    if (strName.size() <= strPath.size() && strPath.compare(strPath.size() - strName.size(), strName.size(), strName) == 0)
        return strPath.substr(0, strPath.size() - strName.size());
    return strPath;
}

bool IsFullLocalPath(const std::string& strPath)
{
    if (strPath.size() >= 3 && std::isalpha((unsigned char)strPath[0]) && strPath[1] == ':' && IsSeparator(strPath[2]))
        return true;
    return strPath.size() >= 3 && IsSeparator(strPath[0]) && IsSeparator(strPath[1]) && !IsSeparator(strPath[2]);
}

bool IsFolder(const std::string& strPath)
{
    if (strPath.empty())
        return false;
    DWORD dwAttributes = GetAttributesAnyLength(strPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
