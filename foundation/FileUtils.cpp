#include "foundation/FileUtils.h"

#include "foundation/FileCopy.h"
#include "foundation/FindHandle.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"

uint64_t QueryFileSize(const std::string& strPath)
{
    // A search reads the whole folder on some file systems (and under wine every time), which
    // a backup pays several times per file; the attributes of the one path cost a single look-up
    // and report the same size. Only a pattern needs the search.
    if (strPath.find_first_of("*?") == std::string::npos)
    {
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        if (!GetAttributesExAnyLength(strPath, attributes))
            return UINT64_MAX;
        if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return 0;
        return ((uint64_t)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow;
    }
    WIN32_FIND_DATAA data;
    CFindHandle find;
    if (!find.FindFirst(strPath.c_str(), data))
        return UINT64_MAX;
    return ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

namespace
{
bool IsDrivePart(const std::string& strText)
{
    return strText.size() == 2 && strText[1] == ':';
}

ErrorID CreateOneFolder(const std::string& strFolder)
{
    if (strFolder.empty() || IsDrivePart(strFolder) || IsFolder(strFolder))
        return ERR_OK;
    if (CreateFolderAnyLength(strFolder))
        return ERR_OK;
    ErrorID nError = LastErrorID();
    // Another thread or process may have made it meanwhile.
    return IsFolder(strFolder) ? ERR_OK : nError;
}
}

ErrorID CreateFolderPath(const std::string& strPath)
{
    if (strPath.empty())
        return ERR_INVALID_ARG;
    if (IsFolder(strPath))
        return ERR_OK;
    std::string strFull = AppendPathSeparator(strPath, '\\');
    size_t nStart = 0;
    if (strFull.compare(0, 2, "\\\\") == 0)
    {
        // A network path: its server and share cannot be created, only the folders behind them.
        size_t nServerEnd = strFull.find('\\', 2);
        size_t nShareEnd = nServerEnd == std::string::npos ? nServerEnd : strFull.find('\\', nServerEnd + 1);
        if (nShareEnd == std::string::npos)
            return ERR_INVALID_ARG;
        nStart = nShareEnd + 1;
    }
    for (size_t nSeparator = strFull.find('\\', nStart); nSeparator != std::string::npos;
         nSeparator = strFull.find('\\', nSeparator + 1))
    {
        ErrorID nError = CreateOneFolder(strFull.substr(0, nSeparator));
        if (nError != ERR_OK)
            return nError;
    }
    return ERR_OK;
}

ErrorID DeleteFileForce(const std::string& strPath)
{
    if (strPath.empty())
        return ERR_INVALID_ARG;
    DWORD dwAttributes = GetAttributesAnyLength(strPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return ERR_OK;
    if (dwAttributes & FILE_ATTRIBUTE_READONLY)
        SetAttributesAnyLength(strPath, dwAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (!DeleteFileAnyLength(strPath))
        return LastErrorID();
    return ERR_OK;
}

ErrorID MoveFileReplacing(const std::string& strCopy, const std::string& strDestination)
{
    DWORD dwAttributes = GetAttributesAnyLength(strDestination);
    bool bReadOnly = dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY);
    if (bReadOnly)
        SetAttributesAnyLength(strDestination, dwAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileAnyLength(strCopy, strDestination, MOVEFILE_REPLACE_EXISTING))
        return ERR_OK;
    ErrorID nError = LastErrorID();
    if (bReadOnly)
        SetAttributesAnyLength(strDestination, dwAttributes);
    return nError;
}

namespace
{
// Copies into strCopy, then puts it in place of strTarget; the copy goes when either fails.
ErrorID CopyThenReplace(const std::string& strSource, const std::string& strCopy, const std::string& strTarget,
                        BOOL* pbCancel, bool bNewCopy, CCopyBuffer& buffer, const CopySourceCheck& checkSource)
{
    ErrorID nError = CopyFileInChunks(strSource, strCopy, pbCancel, bNewCopy, buffer, checkSource);
    if (nError != ERR_OK)
    {
        // A name that was there already is not the copy's to remove.
        if (!bNewCopy ||
            (nError != ErrorFromWin32(ERROR_FILE_EXISTS) && nError != ErrorFromWin32(ERROR_ALREADY_EXISTS)))
            DeleteFileForce(strCopy);
        return nError;
    }
    nError = MoveFileReplacing(strCopy, strTarget);
    if (nError != ERR_OK)
        DeleteFileForce(strCopy);
    return nError;
}
}   // namespace

ErrorID CopyFileCreatingPath(const std::string& strSource, const std::string& strDestination, BOOL* pbCancel)
{
    CCopyBuffer buffer;
    return CopyFileCreatingPath(strSource, strDestination, pbCancel, buffer);
}

ErrorID CopyFileCreatingPath(const std::string& strSource, const std::string& strDestination, BOOL* pbCancel,
                             CCopyBuffer& buffer, const CopySourceCheck& checkSource)
{
    std::string strTarget = RemovePathSeparator(strDestination, '\\');
    std::string strFolder = GetFolderPart(strTarget);
    if (strFolder.empty())
        return ERR_INVALID_ARG;
    ErrorID nError = CreateFolderPath(strFolder);
    if (nError != ERR_OK)
        return nError;

    // The copy goes to a fresh name beside the destination and replaces it only when complete.
    std::string strCopy;
    if (!GetTempFileNameAnyLength(strFolder, "vkc", strCopy))
    {
        // No temporary name could be made there (the folder takes no more of them): let the copy
        // replace the old file itself rather than deleting it first.
        DWORD dwAttributes = GetAttributesAnyLength(strTarget);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY))
            SetAttributesAnyLength(strTarget, dwAttributes & ~FILE_ATTRIBUTE_READONLY);
        return CopyFileInChunks(strSource, strTarget, pbCancel, false, buffer, checkSource);
    }
    return CopyThenReplace(strSource, strCopy, strTarget, pbCancel, false, buffer, checkSource);
}

ErrorID CopyFileCreatingPathVia(const std::string& strSource, const std::string& strDestination,
                                const std::string& strCopyName, BOOL* pbCancel, CCopyBuffer& buffer)
{
    const std::string strTarget = RemovePathSeparator(strDestination, '\\');
    const std::string strFolder = GetFolderPart(strTarget);
    if (strFolder.empty() || GetFolderPart(strCopyName) != strFolder)
        return ERR_INVALID_ARG;
    const ErrorID nError = CreateFolderPath(strFolder);
    if (nError != ERR_OK)
        return nError;
    return CopyThenReplace(strSource, strCopyName, strTarget, pbCancel, true, buffer, CopySourceCheck());
}
