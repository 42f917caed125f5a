/*
 * Runs each remote operation over one session and pairs it with the local file work a transfer
 * needs. Create comes first: it connects and stores the home folder. The operations note whether
 * the session is open, call it, and pass the outcome through Ended, which tells a failure from a
 * cancel. A download goes to a partial file that is renamed over the target at the end, and a
 * query for one file falls back to a listing when SIZE is not understood.
 */
#include "transfer/FTPTransferEngine.h"

#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/LongPath.h"
#include "foundation/NameLength.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "transfer/LeftoverPartials.h"

namespace
{
// Shared by all engines in the process. Once GetFileInfo has cleared it, only SetSizeUsable(true)
// turns it on again; a new connection does not.
bool g_bSizeUsable = true;
}

bool CFTPTransferEngine::IsSizeUsable() { return g_bSizeUsable; }
void CFTPTransferEngine::SetSizeUsable(bool bUsable) { g_bSizeUsable = bUsable; }

// Two calls for one path give two names, so a caller keeps the result for the create, the rename
// and the delete.
std::string CFTPTransferEngine::PartialName(const std::string& strLocalPath)
{
    return PartialNameFor(strLocalPath);
}

ErrorID CFTPTransferEngine::ReplaceWithPartial(const std::string& strPartial, const std::string& strTarget)
{
    // One rename replaces the original, which stays whole when that fails. Only a refused
    // rename looks at the original's attributes: a read-only one is made writable for the
    // second try and keeps its attribute when it still cannot be replaced.
    if (MoveFileAnyLength(strPartial, strTarget, MOVEFILE_REPLACE_EXISTING))
        return ERR_OK;
    // Read before the attribute call, which may overwrite the thread's last error.
    ErrorID nResult = LastErrorID();
    const DWORD dwAttributes = GetAttributesAnyLength(strTarget);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_READONLY))
        return nResult;
    // Only the read-only bit goes: 0x21 (archive and read-only) becomes 0x20, and the saved value
    // can be put back whole.
    SetAttributesAnyLength(strTarget, dwAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileAnyLength(strPartial, strTarget, MOVEFILE_REPLACE_EXISTING))
        return ERR_OK;
    nResult = LastErrorID();
    SetAttributesAnyLength(strTarget, dwAttributes);
    return nResult;
}

ErrorID CFTPTransferEngine::CreatePartial(CFileStream& file, const std::string& strPartial)
{
    // The common case costs one call: the folder exists. Only a missing folder looks further.
    ErrorID nResult =
        file.Create(strPartial.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    // Success and every other error end here, so a name already taken is not tried again.
    if (nResult != ErrorFromWin32(ERROR_PATH_NOT_FOUND))
        return nResult;
    nResult = CreateFolderPath(GetFolderPart(strPartial));
    if (nResult != ERR_OK)
        return nResult;
    // Still CREATE_NEW: a file that appeared under this name while the folder was being made is
    // not overwritten.
    return file.Create(strPartial.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       NULL);
}

ErrorID CFTPTransferEngine::Create(ILog* pLog, const HostInfo& info)
{
    TRACED_OPERATION("ErrorID Create(ILog* pLog, const HostInfo& info)");
    m_session.Create(pLog, info.nProtocol, info.strUser, info.strPassword, info.strHost, (UINT)info.nPort);
    ErrorID nResult = m_session.Connect();
    // Asked right after connecting, because CanEnterFolder later changes the session's current
    // directory. The answer does not affect the result: the connection counts as made without it.
    if (nResult == ERR_OK)
        m_session.GetCurrentDirectory(m_strHomeFolder, false);
    return nResult;
}

ErrorID CFTPTransferEngine::Close()
{
    TRACED_OPERATION("ErrorID Close()");
    return m_session.Close();
}

// Success stays success even if a Close follows at once. Callers must sample bOpenAtStart before
// their first step, or a Close during that step would look like a session that was never open.
ErrorID CFTPTransferEngine::Ended(bool bOpenAtStart, ErrorID nResult) const
{
    return nResult != ERR_OK && bOpenAtStart && m_session.IsClosed() ? ERR_CANCELLED : nResult;
}

ErrorID CFTPTransferEngine::UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                       const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    const bool bOpen = !m_session.IsClosed();
    CFileStream file;
    ErrorID nResult = file.Create(strLocalPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
    // A local file that cannot be opened is reported as it is, before the server is asked for
    // anything.
    if (nResult != ERR_OK)
        return nResult;
    return Ended(bOpen, m_session.Upload(pHandler, strRemotePath.c_str(), &file));
}

ErrorID CFTPTransferEngine::DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                         const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    const bool bOpen = !m_session.IsClosed();
    std::string strTarget = RemovePathSeparator(strLocalPath, '\\');
    // A target without a folder part is refused before a file is made or the server is asked.
    if (GetFolderPart(strTarget).empty())
        return ERR_INVALID_ARG;
    const std::string strPartial = PartialName(strTarget);
    ErrorID nResult;
    {
        // This block ends the stream's life before the rename and the delete below. The file is
        // opened without FILE_SHARE_DELETE, so Windows would refuse both while it is open.
        CFileStream file;
        nResult = CreatePartial(file, strPartial);
        // No delete here: the create failed, and a file under this name may belong to someone
        // else.
        if (nResult != ERR_OK)
            return nResult;
        nResult = m_session.Download(pHandler, strRemotePath.c_str(), &file);
    }
    if (nResult == ERR_OK)
        nResult = ReplaceWithPartial(strPartial, strTarget);
    // Covers a broken transfer and a refused rename alike. The result is already held in nResult,
    // so the delete cannot change what is reported.
    if (nResult != ERR_OK)
        DeleteFileForce(strPartial);
    return Ended(bOpen, nResult);
}

ErrorID CFTPTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)");
    const bool bOpen = !m_session.IsClosed();
    if (g_bSizeUsable)
    {
        ErrorID nResult = m_session.GetFileInfo(strRemotePath, info);
        // Only "not understood" leads to the listing. Any other failure is the server's answer
        // about this file and is returned.
        if (nResult != ERR_FTP_NOT_UNDERSTOOD)
            return Ended(bOpen, nResult);
        g_bSizeUsable = false;
    }
    CFTPListing listing;
    ErrorID nResult = m_session.GetList(strRemotePath.c_str(), listing);
    if (nResult != ERR_OK)
        return Ended(bOpen, nResult);
    // A listing that succeeds but is empty means that the file is not there.
    if (listing.lstFiles.empty())
        return ERR_MISSING;
    info = listing.lstFiles.front();
    return ERR_OK;
}

ErrorID CFTPTransferEngine::DeleteFile(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DeleteFile(const std::string& strRemotePath)");
    const bool bOpen = !m_session.IsClosed();
    return Ended(bOpen, m_session.DeleteFile(strRemotePath.c_str()));
}

ErrorID CFTPTransferEngine::DeleteFolder(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DeleteFolder(const std::string& strRemotePath)");
    const bool bOpen = !m_session.IsClosed();
    return Ended(bOpen, m_session.DeleteFolder(strRemotePath.c_str()));
}

ErrorID CFTPTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing)");
    const bool bOpen = !m_session.IsClosed();
    return Ended(bOpen, m_session.GetList(strRemotePath.c_str(), listing));
}

ErrorID CFTPTransferEngine::GetListWithHidden(const std::string& strFolder, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID GetListWithHidden(const std::string& strFolder, CFTPListing& listing)");
    const bool bOpen = !m_session.IsClosed();
    return Ended(bOpen, m_session.GetListWithHidden(strFolder.c_str(), listing));
}

// Asks by changing into the folder, so after a success the session's current directory is
// strFolder. bEntered is also false when the call fails, so the caller must check the returned
// error first: a refusal gives ERR_OK with false, a lost connection gives an error with false.
ErrorID CFTPTransferEngine::CanEnterFolder(const std::string& strFolder, bool& bEntered)
{
    TRACED_OPERATION("ErrorID CanEnterFolder(const std::string& strFolder, bool& bEntered)");
    const bool bOpen = !m_session.IsClosed();
    const ErrorID nResult = m_session.ChangeDirectory(strFolder.c_str());
    bEntered = nResult == ERR_OK;
    // A refusal from a server still there is the answer; a lost connection answers nothing.
    return nResult == ERR_OK || m_session.IsConnected() ? ERR_OK : Ended(bOpen, nResult);
}

// Answers from the value stored by Create without asking the server, so it also works after Close.
ErrorID CFTPTransferEngine::GetHomeFolder(std::string& strFolder)
{
    strFolder = m_strHomeFolder;
    return ERR_OK;
}
