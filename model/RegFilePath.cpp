/*
 * Builds the export file's path from the key's last component.
 */
#include "model/RegFilePath.h"

#include "foundation/AppPaths.h"
#include "foundation/PathUtils.h"

std::string GetRegFilePath(const std::string& strKeyPath)
{
    return GetRegFilesFolder() + GetFileNamePart(strKeyPath) + ".reg";
}
