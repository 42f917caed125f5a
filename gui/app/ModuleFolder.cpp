/*
 * Cuts the path of the running executable after its last backslash.
 */
#include "gui/app/ModuleFolder.h"

#include <windows.h>

#include <algorithm>

std::string GetModuleFolder()
{
    char szPath[MAX_PATH] = {0};
    const DWORD nLength = ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    std::string strPath(szPath, std::min<DWORD>(nLength, MAX_PATH));
    std::replace(strPath.begin(), strPath.end(), '/', '\\');
    // When the lookup fails, npos + 1 wraps to 0 and the result is empty.
    return strPath.substr(0, strPath.find_last_of('\\') + 1);
}
