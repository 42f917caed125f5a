#pragma once
// The command line that asks vk to include paths in the backup set and then open its window:
//     "<folder>\vk.exe" \include "<path 1>" "<path 2>"  \open
// Every path stands in double quotes, where vk never takes text for an option, so a folder named
// like an option ("x \backup y") stays a path. A text that holds a double quote itself cannot be
// quoted so (nor is it a Windows path) and is never taken as a path.

#include <list>
#include <string>

bool IsQuotablePath(const std::string& strPath);

// The line for the paths, in their order, of any total length.
std::string BuildAddToBackupSetCommandLine(const std::string& strProgramPath, const std::list<std::string>& lstPaths);
