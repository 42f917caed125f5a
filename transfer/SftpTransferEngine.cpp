/*
 * Carries out transfers and file operations on an SFTP server by handing the remote work to
 * CSftpSession. The operations on remote files and folders pass their work as a lambda to
 * Recovering, so a step can be run again as a whole after a new login. Downloads go into a
 * temporary file in the target's folder, which is then moved over the target. Create must succeed
 * first; it also stores the home folder that GetHomeFolder later returns without asking the
 * server.
 */
#include "transfer/SftpTransferEngine.h"

#include "foundation/FileStream.h"
#include "foundation/FileUtils.h"
#include "foundation/LongPath.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"

namespace
{
// A new empty file beside strTarget, named so that no other download picks the same.
ErrorID CreateTempFileBeside(const std::string& strFolder, std::string& strTemp)
{
    if (!GetTempFileNameAnyLength(strFolder, "vkd", strTemp))
        return LastErrorID();
    return 0;
}

// Puts the finished download in place of the old local file, also a read-only one.
ErrorID ReplaceWithDownload(const std::string& strTemp, const std::string& strTarget)
{
    DWORD nAttributes = GetAttributesAnyLength(strTarget);
    // For a target that does not exist the query gives INVALID_FILE_ATTRIBUTES, which has every
    // bit set and would pass for read-only; it is therefore ruled out first. The flag has to go
    // because Windows does not replace a read-only file.
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetAttributesAnyLength(strTarget, nAttributes & ~FILE_ATTRIBUTE_READONLY);
    // Without MOVEFILE_COPY_ALLOWED this works only within one volume, which a temporary file in
    // the target's own folder ensures.
    if (!MoveFileAnyLength(strTemp, strTarget, MOVEFILE_REPLACE_EXISTING))
        return LastErrorID();
    return 0;
}
}

ErrorID CSftpTransferEngine::Create(ILog* pLog, const HostInfo& info)
{
    TRACED_OPERATION("ErrorID Create(ILog* pLog, const HostInfo& info)");
    // Cleared before the login, so that a failed Create does not leave the home folder of an
    // earlier server behind.
    m_strHomeFolder.clear();
    ErrorID err = CSftpSession::Open(pLog, info);
    if (err == 0)
        CSftpSession::GetCurrentDir(m_strHomeFolder);
    return err;
}

ErrorID CSftpTransferEngine::Close()
{
    TRACED_OPERATION("ErrorID Close()");
    return CSftpSession::Close();
}

ErrorID CSftpTransferEngine::UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                        const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const "
                     "std::string& strRemotePath)");
    // A repeated upload reads the file from its start again.
    return Recovering([&] {
        CFileStream file;
        // Others may read the file during the upload, but not write to it.
        ErrorID err = file.Create(strLocalPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (err != 0)
            return err;
        return CSftpSession::Upload(pHandler, strRemotePath, &file);
    });
}

ErrorID CSftpTransferEngine::DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                          const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const "
                     "std::string& strRemotePath)");
    const std::string strTarget = RemovePathSeparator(strLocalPath, '\\');
    const std::string strFolder = GetFolderPart(strTarget);
    if (strFolder.empty())
        return ERR_INVALID_ARG;
    // The local folder does not depend on the server, so it is made once, outside the part that
    // may be repeated.
    ErrorID err = CreateFolderPath(strFolder);
    if (err != 0)
        return err;
    return Recovering([&] { return DownloadBeside(pHandler, strFolder, strTarget, strRemotePath); });
}

// One attempt at a download, with a temporary file of its own. Each step runs only while err is 0,
// and a failure once the temporary file exists ends in its deletion; after success it has already
// become the target.
ErrorID CSftpTransferEngine::DownloadBeside(IProgressHandler* pHandler, const std::string& strFolder,
                                            const std::string& strTarget, const std::string& strRemotePath)
{
    std::string strTemp;
    ErrorID err = CreateTempFileBeside(strFolder, strTemp);
    if (err != 0)
        return err;
    {
        // The block ends the life of the file object before the move and the deletion, as a handle
        // still open without delete sharing would make both fail.
        CFileStream file;
        // The temporary file exists already, so CREATE_NEW would fail here.
        err = file.Create(strTemp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (err == 0)
            err = CSftpSession::Download(pHandler, strRemotePath, &file);
    }
    if (err == 0)
        err = ReplaceWithDownload(strTemp, strTarget);
    if (err != 0)
        DeleteFileForce(strTemp);
    return err;
}

ErrorID CSftpTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)");
    return Recovering([&] { return DescribeFile(strRemotePath, info); });
}

ErrorID CSftpTransferEngine::DescribeFile(const std::string& strRemotePath, CFTPListing::FileInfo& info)
{
    ErrorID err = CSftpSession::GetFileInfo(strRemotePath, info);
    if (err == 0)
        return 0;
    // A server that describes no single file may still list it.
    CFTPListing listing;
    ErrorID errList = CSftpSession::GetList(strRemotePath, listing);
    // A lost connection is returned as such, not hidden behind the first error, so that Recovering
    // gets to see it. Other listing errors are dropped, and the caller gets the reason the direct
    // query gave.
    if (errList == ERR_CONNECTION_LOST || errList == ERR_NO_CONNECTION || errList == ERR_SOCKET_TIMEOUT)
        return errList;
    if (listing.lstFiles.empty())
        return err;
    info = listing.lstFiles.front();
    return 0;
}

ErrorID CSftpTransferEngine::DeleteFile(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DeleteFile(const std::string& strRemotePath)");
    return Recovering([&] { return CSftpSession::DeleteFile(strRemotePath); });
}

ErrorID CSftpTransferEngine::DeleteFolder(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID DeleteFolder(const std::string& strRemotePath)");
    return Recovering([&] { return CSftpSession::DeleteDir(strRemotePath); });
}

ErrorID CSftpTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing)");
    return Recovering([&] { return CSftpSession::GetList(strRemotePath, listing); });
}

ErrorID CSftpTransferEngine::GetHomeFolder(std::string& strFolder)
{
    strFolder = m_strHomeFolder;
    return 0;
}
