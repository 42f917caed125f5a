#include "foundation/ProcessTempFolder.h"

#include "foundation/AppPaths.h"
#include "foundation/CritSec.h"
#include "foundation/FileUtils.h"

#include <windows.h>

namespace
{
CCritSec& HoldersLock()
{
    static CCritSec s_lock;
    return s_lock;
}
int s_nHolders = 0;
} // namespace

const std::string& CProcessTempFolder::Path()
{
    static const std::string s_strPath = GetTempFolder() + std::to_string(::GetCurrentProcessId()) + "\\";
    return s_strPath;
}

CProcessTempFolder::CProcessTempFolder()
{
    CCritSecLock lock(HoldersLock());
    // Created by every holder: a folder removed from outside comes back for the next file.
    CreateFolderPath(Path());   // a failure shows when the first file is written there
    ++s_nHolders;
}

CProcessTempFolder::~CProcessTempFolder()
{
    CCritSecLock lock(HoldersLock());
    if (--s_nHolders == 0)
        ::RemoveDirectoryA(Path().c_str());   // fails, as meant, while files are left in it
}
