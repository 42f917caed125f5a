#include "foundation/NameLength.h"

#include "foundation/PathUtils.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace
{
const unsigned DEFAULT_MAX_NAME_LENGTH = 255;
// What a cut name keeps of its end: the extensions and what a temporary name adds (a partial
// name's attempt id with its tag and ".vkpart" take up to 42 characters).
const size_t KEPT_END_LENGTH = 48;

// "C:\" of a drive path, "\\server\share\" of a network path; empty for anything else.
std::string GetVolumeRoot(const std::string& strPath)
{
    const std::string strFull = AppendPathSeparator(strPath, '\\');
    if (strFull.size() >= 3 && strFull[1] == ':' && strFull[2] == '\\')
        return strFull.substr(0, 3);
    if (strFull.compare(0, 2, "\\\\") != 0)
        return std::string();
    const size_t nServerEnd = strFull.find('\\', 2);
    const size_t nShareEnd = nServerEnd == std::string::npos ? nServerEnd : strFull.find('\\', nServerEnd + 1);
    return nShareEnd == std::string::npos ? std::string() : strFull.substr(0, nShareEnd + 1);
}

// Names are limited in characters of the system's wide form, not in bytes of the code page.
size_t CountCharacters(const std::string& strText)
{
    if (strText.empty())
        return 0;
    const int nWide = ::MultiByteToWideChar(CP_ACP, 0, strText.data(), (int)strText.size(), nullptr, 0);
    return nWide > 0 ? (size_t)nWide : strText.size();
}
// The offset of the character that holds byte nOffset (or begins there) of a code-page text.
size_t CharacterStart(const std::string& strText, size_t nOffset)
{
    size_t nStart = 0;
    for (const char* p = strText.c_str(); *p != '\0';)
    {
        const size_t nNext = (size_t)(::CharNextA(p) - strText.c_str());
        if (nNext > nOffset)
            break;
        nStart = nNext;
        p = strText.c_str() + nNext;
    }
    return nStart;
}

std::string ChecksumText(const std::string& strText)
{
    uint32_t nHash = 2166136261u;
    for (unsigned char c : strText)
        nHash = (nHash ^ c) * 16777619u;
    char szHash[16];
    snprintf(szHash, sizeof(szHash), "%08x", (unsigned)nHash);
    return szHash;
}
} // namespace

unsigned GetMaxNameLength(const std::string& strPath)
{
    const std::string strRoot = GetVolumeRoot(strPath);
    DWORD dwMaxLength = 0;
    if (strRoot.empty() ||
        !::GetVolumeInformationA(strRoot.c_str(), nullptr, 0, nullptr, &dwMaxLength, nullptr, nullptr, 0) ||
        dwMaxLength == 0)
        return DEFAULT_MAX_NAME_LENGTH;
    return (unsigned)dwMaxLength;
}

bool IsNameTooLong(const std::string& strPath)
{
    return CountCharacters(GetFileNamePart(RemovePathSeparator(strPath, '\\'))) > GetMaxNameLength(strPath);
}

std::string FitLastName(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of("\\/");
    const size_t nNameStart = nSlash == std::string::npos ? 0 : nSlash + 1;
    const std::string strName = strPath.substr(nNameStart);
    if (strName.size() <= DEFAULT_MAX_NAME_LENGTH)
        return strPath;
    const std::string strChecksum = "~" + ChecksumText(strName);
    const size_t nEnd = CharacterStart(strName, strName.size() - KEPT_END_LENGTH);
    const size_t nHead = CharacterStart(strName, DEFAULT_MAX_NAME_LENGTH - strChecksum.size() - (strName.size() - nEnd));
    return strPath.substr(0, nNameStart) + strName.substr(0, nHead) + strChecksum + strName.substr(nEnd);
}
