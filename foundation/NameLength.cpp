#include "foundation/NameLength.h"

#include "foundation/PathUtils.h"

#include <windows.h>

namespace
{
const unsigned DEFAULT_MAX_NAME_LENGTH = 255;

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
