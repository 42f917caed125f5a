/*
 * At most one file is held at a time, and an empty m_strPath means none; CreateIn and Adopt delete
 * the held file before they take the next.
 */
#include "foundation/TempFile.h"

#include "foundation/FileUtils.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"

#include <windows.h>

ErrorID CTempFile::CreateIn(const std::string& strFolder, const char* pszPrefix)
{
    Discard();
    std::string strPath;
    if (!GetTempFileNameAnyLength(strFolder, pszPrefix, strPath))
        return LastErrorID();
    m_strPath = strPath;
    return ERR_OK;
}

void CTempFile::Adopt(const std::string& strPath)
{
    Discard();
    m_strPath = strPath;
}

ErrorID CTempFile::PutInPlace(const std::string& strDestination)
{
    if (m_strPath.empty())
        return ERR_NOT_OPEN;
    const ErrorID nError = MoveFileReplacing(m_strPath, strDestination);
    // Nothing is left under the old path after the move; if it were kept, Discard would delete any
    // file that took that name later.
    if (nError == ERR_OK)
        m_strPath.clear();
    return nError;
}

void CTempFile::Discard()
{
    if (m_strPath.empty())
        return;
    DeleteFileForce(m_strPath);
    m_strPath.clear();
}
