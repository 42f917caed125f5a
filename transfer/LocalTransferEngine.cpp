#include "transfer/LocalTransferEngine.h"
#include "foundation/FileCopy.h"
#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/FindHandle.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "transfer/LeftoverPartials.h"
#include "transfer/LinkGuard.h"

NetworkConnector NetworkConnector::System()
{
    return NetworkConnector{::WNetAddConnection2A, ::WNetCancelConnection2A};
}

CLocalTransferEngine::CLocalTransferEngine(const NetworkConnector& connector)
    : m_connector(connector), m_pLog(nullptr), m_bCancel(FALSE)
{
}

CLocalTransferEngine::~CLocalTransferEngine()
{
    CancelConnection();
}

void CLocalTransferEngine::CancelConnection()
{
    if (m_strConnected.empty())
        return;
    // Without forcing: files still open on the share keep it; nothing more can be done here.
    m_connector.pfnCancelConnection(m_strConnected.c_str(), 0, FALSE);
    m_strConnected.clear();
}

ErrorID CLocalTransferEngine::Create(ILog* pLog, const HostInfo& info)
{
    TRACED_OPERATION("ErrorID Create(ILog* pLog, const HostInfo& info)");
    m_pLog = pLog;
    m_bCancel = FALSE;
    CancelConnection();
    const std::string& strFolder = info.strFolder;
    if (info.strUser.empty() || strFolder.size() <= 2 || strFolder.compare(0, 2, "\\\\") != 0)
        return ERR_OK;

    std::string strRemote = strFolder;
    while (!strRemote.empty() && (strRemote.back() == '\\' || strRemote.back() == '/'))
        strRemote.pop_back();
    NETRESOURCEA resource = {};
    resource.lpRemoteName = &strRemote[0];
    DWORD dwResult = m_connector.pfnAddConnection(&resource, info.strPassword.c_str(), info.strUser.c_str(), 0);
    if (dwResult != NO_ERROR)
        return ErrorFromWin32((long)dwResult);
    m_strConnected = strRemote;
    return ERR_OK;
}

ErrorID CLocalTransferEngine::Close()
{
    TRACED_OPERATION("ErrorID Close()");
    m_bCancel = TRUE;
    CancelConnection();
    return ERR_OK;
}

namespace {

// Most uploads of a backup, and most restores, create new files. Those are copied straight to
// their name: a temporary name and a rename cost more file-system round trips per file (each one
// a trip to the wine server), and protect nothing when there is no old file to keep. The folder is
// made only when the copy finds none. A copy that fails or is stopped removes what it left.
// Returns false when the destination exists (or appeared meanwhile), or a cancel is already
// asked for: the careful copy then takes over.
bool CopyToNewFile(const std::string& strSource, const std::string& strTarget, const volatile BOOL* pbCancel,
                   CCopyBuffer& buffer, ErrorID& nResult, const CopySourceCheck& checkSource = CopySourceCheck())
{
    if ((pbCancel != nullptr && *pbCancel) || GetAttributesAnyLength(strTarget) != INVALID_FILE_ATTRIBUTES)
        return false;
    const std::string strFolder = GetFolderPart(strTarget);
    if (strFolder.empty())
        return false;
    for (bool bFolderMade = false;; bFolderMade = true)
    {
        nResult = CopyFileInChunks(strSource, strTarget, pbCancel, true, buffer, checkSource);
        if (nResult == ErrorFromWin32(ERROR_FILE_EXISTS) || nResult == ErrorFromWin32(ERROR_ALREADY_EXISTS))
            return false;
        if (nResult == ErrorFromWin32(ERROR_PATH_NOT_FOUND) && !bFolderMade && !IsFolder(strFolder))
        {
            nResult = CreateFolderPath(strFolder);
            if (nResult != ERR_OK)
                return true;
            continue;
        }
        return true;
    }
}

} // namespace

ErrorID CLocalTransferEngine::UploadFile(IProgressHandler* /*pHandler*/, const std::string& strLocalPath,
                                         const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    std::string strTarget = RemovePathSeparator(strRemotePath, '\\');
    ErrorID nResult = ERR_OK;
    // A stop (Close from another thread) ends an upload as it ends a download: the copy under
    // way is given up, and the careful copy keeps the good copy already there.
    if (CopyToNewFile(strLocalPath, strTarget, (BOOL*)&m_bCancel, m_copyBuffer, nResult))
        return nResult;
    // The file to replace is there: a link in its place would have the copy written wherever it
    // leads.
    if (IsLocalFileLinkedElsewhere(strTarget))
        return ERR_LINK_IN_DESTINATION;
    // The copy's own name says that this program made it, should the copy be cut before its end.
    return CopyFileCreatingPathVia(strLocalPath, strTarget, PartialNameFor(strTarget), (BOOL*)&m_bCancel, m_copyBuffer);
}

ErrorID CLocalTransferEngine::DownloadFile(IProgressHandler* /*pHandler*/, const std::string& strLocalPath,
                                           const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    const std::string strSource = RemovePathSeparator(strRemotePath, '\\');
    CopySourceCheck checkSource;
    if (m_readCheck)
        checkSource = [&](HANDLE hSource) { return m_readCheck(strSource, hSource); };
    ErrorID nResult = ERR_OK;
    if (CopyToNewFile(strSource, RemovePathSeparator(strLocalPath, '\\'), (BOOL*)&m_bCancel, m_copyBuffer, nResult,
                      checkSource))
        return nResult;
    return CopyFileCreatingPath(strSource, strLocalPath, (BOOL*)&m_bCancel, m_copyBuffer, checkSource);
}

ErrorID CLocalTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)");
    std::string strPath = RemovePathSeparator(strRemotePath, '\\');
    CFileStream file;
    ErrorID nResult = file.Create(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult != ERR_OK)
        return nResult;
    Stream64::Size nSize = 0;
    nResult = file.GetSize(nSize);
    if (nResult != ERR_OK)
        return nResult;
    FILETIME ftCreated, ftAccessed, ftWritten;
    if (!::GetFileTime(file.GetHandle(), &ftCreated, &ftAccessed, &ftWritten))
        return LastErrorID();

    info.strName = GetFileNamePart(strPath);
    info.nType = CFTPListing::TypeFile;
    info.nSize = nSize;
    SYSTEMTIME st;
    if (::FileTimeToSystemTime(&ftWritten, &st))
    {
        info.date.nYear = st.wYear;
        info.date.nMonth = (uint8_t)st.wMonth;
        info.date.nDay = (uint8_t)st.wDay;
        info.time.nHour = (uint8_t)st.wHour;
        info.time.nMinute = (uint8_t)st.wMinute;
        info.time.nSecond = (uint8_t)st.wSecond;
    }
    return ERR_OK;
}

ErrorID CLocalTransferEngine::DeleteFile(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DeleteFile(const std::string& strRemotePath)");
    if (!DeleteFileAnyLength(RemovePathSeparator(strRemotePath, '\\')))
        return LastErrorID();
    return ERR_OK;
}

ErrorID CLocalTransferEngine::DeleteFolder(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DeleteFolder(const std::string& strRemotePath)");
    if (!RemoveFolderAnyLength(AppendPathSeparator(strRemotePath, '\\')))
        return LastErrorID();
    return ERR_OK;
}

ErrorID CLocalTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing)");
    std::string strPattern = AppendPathSeparator(strRemotePath, '\\') + "*.*";
    WIN32_FIND_DATAA data;
    CFindHandle find;
    if (!find.FindFirst(strPattern.c_str(), data))
    {
        // A folder without even "." and ".." (the root of an empty drive) has nothing to list;
        // a missing folder fails with ERROR_PATH_NOT_FOUND instead.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(strRemotePath))
            return ERR_OK;
        return LastErrorID();
    }
    do
    {
        if (strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0)
            continue;
        CFTPListing::FileInfo info(data);
        // Links go with the folders, as in a server's listing.
        (info.nType == CFTPListing::TypeFile ? listing.lstFiles : listing.lstFolders).push_back(info);
    } while (find.FindNext(data));
    return ERR_OK;
}

ErrorID CLocalTransferEngine::GetHomeFolder(std::string& strFolder)
{
    strFolder.clear();
    return ERR_OK;
}
