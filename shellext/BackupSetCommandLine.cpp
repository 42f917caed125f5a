/*
 * Joins a program path and a list of paths into one quoted command line; the builder checks
 * nothing, so callers filter with IsQuotablePath first.
 */
#include "shellext/BackupSetCommandLine.h"

bool IsQuotablePath(const std::string& strPath)
{
    return !strPath.empty() && strPath.find('"') == std::string::npos;
}

std::string BuildAddToBackupSetCommandLine(const std::string& strProgramPath, const std::list<std::string>& lstPaths)
{
    std::string strLine = "\"" + strProgramPath + "\" \\include ";
    for (const std::string& strPath : lstPaths)
        strLine += "\"" + strPath + "\" ";
    strLine += " \\open";
    return strLine;
}
