#include "engine/BackupRunMark.h"

#include "foundation/AutoHandle.h"

#include <windows.h>

CBackupRunMark::CBackupRunMark(const std::string& strSettingsFile) : m_strPath(GetPath(strSettingsFile))
{
    // A mark that cannot be made only costs the notice after a cut: the backup runs all the same.
    CAutoHandle hFile(::CreateFileA(m_strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

CBackupRunMark::~CBackupRunMark()
{
    ::DeleteFileA(m_strPath.c_str());
}

bool CBackupRunMark::TakeLeftOver(const std::string& strSettingsFile)
{
    const std::string strPath = GetPath(strSettingsFile);
    if (::GetFileAttributesA(strPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    ::DeleteFileA(strPath.c_str());
    return true;
}
