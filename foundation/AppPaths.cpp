/*
 * Supplies the shared names and builds the per-user paths from them. Each path hangs on
 * GetAppDataFolder, so the first request for any of them also looks up and creates the data
 * folder. The results stay in function statics, and the returned references hold until the program
 * ends.
 */
#include "foundation/AppPaths.h"

#include "foundation/FileUtils.h"

#include <windows.h>
#include <shlobj.h>

const char* GetCompanyName() { return "Halvorix"; }
const char* GetProductName() { return "Vaultkeep"; }
const char* GetDataFileName() { return "backup.vkd"; }
const char* GetEngineFileName() { return "vke.exe"; }
const char* GetGuiFileName() { return "vk.exe"; }
// The version is set once, in the project's CMakeLists.txt; the build passes it in.
#if !defined(VK_VERSION_MAJOR) || !defined(VK_VERSION_MINOR)
#error "VK_VERSION_MAJOR and VK_VERSION_MINOR come from the build (foundation/CMakeLists.txt)"
#endif
#define VK_STRINGIFY(x) #x
// Two macros are needed because # does not expand its operand. Passing through this one first
// replaces the version macros by their values, so 2 and 5 give "2.5" and not the macros' names.
#define VK_VERSION_TEXT(major, minor) VK_STRINGIFY(major) "." VK_STRINGIFY(minor)
const char* GetProductTitle() { return "Vaultkeep v" VK_VERSION_TEXT(VK_VERSION_MAJOR, VK_VERSION_MINOR); }
// The date is that of compiling this source file; a build that does not recompile it keeps the old
// one.
const char* GetBuildDate() { return __DATE__; }

namespace
{
std::string CreatedFolder(const std::string& strPath)
{
    CreateFolderPath(strPath);   // best effort: the path is kept either way
    return strPath;
}

std::string ComputeAppDataFolder()
{
    char szFolder[MAX_PATH] = "";
    if (!::SHGetSpecialFolderPathA(nullptr, szFolder, CSIDL_APPDATA, TRUE))
        szFolder[0] = '\0';
    // The closing backslash is part of the contract: the other paths append their names directly.
    return CreatedFolder(std::string(szFolder) + "\\" + GetProductName() + "\\");
}
}

// Function statics: computed by the first caller, safe even when two threads ask at once.
const std::string& GetAppDataFolder()
{
    static const std::string s_strPath = ComputeAppDataFolder();
    return s_strPath;
}

const std::string& GetTempFolder()
{
    static const std::string s_strPath = CreatedFolder(GetAppDataFolder() + "Temp\\");
    return s_strPath;
}

const std::string& GetRegFilesFolder()
{
    static const std::string s_strPath = CreatedFolder(GetAppDataFolder() + "RegFiles\\");
    return s_strPath;
}

const std::string& GetDataFilePath()
{
    static const std::string s_strPath = GetAppDataFolder() + GetDataFileName();
    return s_strPath;
}

const std::string& GetLogFilePath()
{
    static const std::string s_strPath = GetAppDataFolder() + "backup.log";
    return s_strPath;
}
