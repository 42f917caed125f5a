/*
 * Puts a link check in front of the destination's file operations and hands them on to the
 * implementation for its protocol. Create comes first: it builds the implementation and clears
 * what the link guard and the set of cleaned folders learned in an earlier run. Uploads,
 * downloads, file queries and deletions drop the path's closing separator, have the guard's answer
 * turned into a result and a log line, and go on only when nothing was found. Their outcome goes
 * back to the guard where it changes the destination. Listings and the home folder pass straight
 * through.
 */
#include <winsock2.h>   // before any windows.h, for the socket-based engines

#include "transfer/TransferEngine.h"
#include "transfer/FTPTransferEngine.h"
#include "transfer/LeftoverPartials.h"
#include "transfer/LocalTransferEngine.h"
#include "transfer/SftpTransferEngine.h"
#include "foundation/Tracer.h"

CTransferEngine::CTransferEngine() {}

CTransferEngine::~CTransferEngine() {}

// The caller owns the returned object. The three FTP protocols share one class, which learns the
// actual one from the HostInfo that Create passes on.
ITransferEngine* CTransferEngine::MakeImplementation(HostInfo::ProtocolType nProtocol)
{
    switch (nProtocol)
    {
    case HostInfo::PROTOCOL_LOCAL:
        return new CLocalTransferEngine;
    case HostInfo::PROTOCOL_FTP:
    case HostInfo::PROTOCOL_FTP_IMPLICIT_SSL:
    case HostInfo::PROTOCOL_FTP_EXPLICIT_SSL:
        return new CFTPTransferEngine;
    case HostInfo::PROTOCOL_SFTP:
        return new CSftpTransferEngine;
    default:
        return nullptr;
    }
}

ErrorID CTransferEngine::Create(ILog* pLog, const HostInfo& info)
{
    TRACED_OPERATION("ErrorID CTransferEngine::Create(ILog* pLog, const HostInfo& info)");
    m_info = info;
    m_pLog = pLog;
    // Each folder is looked through for leftovers once more after a new Create.
    m_checkedFolders.clear();
    m_links.Reset(info);
    std::unique_ptr<ITransferEngine> pOld;
    {
        // A stop from another thread may come while the implementation is replaced.
        CCritSecLock lock(m_implLock);
        pOld = std::move(m_pImpl);
    }
    // The old implementation is closed outside the lock. m_pImpl is already null, so a Close from
    // another thread returns ERR_NOT_OPEN at once instead of waiting for the old connection to
    // end.
    if (pOld)
    {
        pOld->Close();
        pOld.reset();
    }
    std::unique_ptr<ITransferEngine> pNew(MakeImplementation(info.nProtocol));
    {
        CCritSecLock lock(m_implLock);
        m_pImpl = std::move(pNew);
    }
    // With no implementation for the protocol the old one is gone all the same, and each later
    // operation answers ERR_NOT_OPEN.
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    // An FTP upload's partial files are named by its session, attempt by attempt.
    if (CFTPTransferEngine* pFtp = dynamic_cast<CFTPTransferEngine*>(m_pImpl.get()))
        pFtp->SetWriteCheck(
            [this](const std::string& strPath) { return RefuseLinkOnTheWay(strPath, "written", CLinkGuard::Write); });
    // A folder's file is looked at once the download has it open: the very file that is read, and
    // one call to the system where opening it once more for the guard cost three.
    CLocalTransferEngine* pLocal = dynamic_cast<CLocalTransferEngine*>(m_pImpl.get());
    // Set on every Create, since the same object may go from a local folder to a server, where
    // DownloadFile has to ask the guard beforehand.
    m_bReadsCheckedOpen = pLocal != nullptr;
    if (pLocal)
        pLocal->SetReadCheck([this](const std::string& strPath, HANDLE hFile) {
            return RefuseFoundLink(m_links.CheckOpenLocalFile(hFile, strPath), strPath, "read");
        });
    // A failed Create keeps the implementation: later calls fail as it decides.
    return m_pImpl->Create(pLog, info);
}

// The guard looks at the destination through the implementation, so m_pImpl must be set: the
// operations test it before they come here.
ErrorID CTransferEngine::RefuseLinkOnTheWay(const std::string& strRemotePath, const char* pszWhat,
                                            CLinkGuard::PathUse use)
{
    return RefuseFoundLink(m_links.Check(*m_pImpl, strRemotePath, use), strRemotePath, pszWhat);
}

// Turns the guard's verdict into the operation's result and logs it if there is a log.
// strRemotePath is the path asked for, check.strPath the place on it that the guard stopped at.
ErrorID CTransferEngine::RefuseFoundLink(const LinkCheck& check, const std::string& strRemotePath, const char* pszWhat)
{
    if (check.verdict == LinkCheck::Clear)
        return ERR_OK;
    if (check.verdict == LinkCheck::Unlisted)
    {
        // As a missing file: the caller counts it as it counts one.
        if (m_pLog)
            m_pLog->Log(LOG_CATEGORY_PROTOCOL, DescribeUnlisted(strRemotePath, pszWhat, check.strPath).c_str());
        return ERR_MISSING;
    }
    // Ambiguous and Link are logged as ERR_LINK_IN_DESTINATION. The verdicts that remain are
    // logged with the guard's own error, even where the result below is ERR_LINK_IN_DESTINATION.
    if (m_pLog && check.verdict == LinkCheck::Ambiguous)
        m_pLog->LogError(LOG_CATEGORY_PROTOCOL, DescribeAmbiguousRefusal(strRemotePath, pszWhat, check.strPath).c_str(),
                         ERR_LINK_IN_DESTINATION);
    else if (m_pLog && check.verdict == LinkCheck::Link)
        m_pLog->LogError(LOG_CATEGORY_PROTOCOL,
                         DescribeLinkRefusal(strRemotePath, pszWhat, check.strPath, m_info.GetFolderPath()).c_str(),
                         ERR_LINK_IN_DESTINATION);
    else if (m_pLog)
        m_pLog->LogError(LOG_CATEGORY_PROTOCOL, DescribeUncheckedRefusal(strRemotePath, pszWhat, check.strPath).c_str(),
                         check.nError);
    // A destination that cannot be reached at all (a lost connection, a folder the user may not
    // read) says so with its own error, as the operation itself would have failed.
    if (check.verdict == LinkCheck::Unreachable && check.nError != ERR_OK)
        return check.nError;
    // Also the answer for an Unreachable verdict that carries ERR_OK: handing that value back
    // would tell the caller that the path is clear.
    return ERR_LINK_IN_DESTINATION;
}

// Returns nResult unchanged and only adds the log line. The target is given twice, as the path
// asked for and as the link, because here it is the link itself.
ErrorID CTransferEngine::NameRefusedLink(ErrorID nResult, const std::string& strRemotePath, const char* pszWhat)
{
    if (nResult == ERR_LINK_IN_DESTINATION && m_pLog)
        m_pLog->LogError(LOG_CATEGORY_PROTOCOL,
                         DescribeLinkRefusal(strRemotePath, pszWhat, strRemotePath, m_info.GetFolderPath()).c_str(),
                         ERR_LINK_IN_DESTINATION);
    return nResult;
}

// The lock is held throughout, so a Create on another thread cannot take the implementation away
// and delete it midway. The operations do not take this lock, which lets Close reach one that is
// still running. The closed implementation stays in place, so later calls go to it and do not get
// ERR_NOT_OPEN from here.
ErrorID CTransferEngine::Close()
{
    TRACED_OPERATION("ErrorID CTransferEngine::Close()");
    CCritSecLock lock(m_implLock);
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    return m_pImpl->Close();
}

// The order counts: the guard passes the path before anything is touched, and old partial files
// are removed before this upload makes its own. A failed removal is logged but does not stop the
// upload.
ErrorID CTransferEngine::UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                    const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strTarget = m_info.RemovePathSeparator(strRemotePath);
    const ErrorID nRefused = RefuseLinkOnTheWay(strTarget, "written", CLinkGuard::Write);
    if (nRefused != ERR_OK)
        return nRefused;
    RemoveLeftoverPartials(strTarget);
    const ErrorID nResult = m_pImpl->UploadFile(pHandler, strLocalPath, strTarget);
    // A failed upload may already have made some of the missing folders, so what the guard knew of
    // the way there can no longer be relied on.
    if (nResult == ERR_OK)
        m_links.NoteStored(strTarget);
    else
        m_links.ForgetWayTo(strTarget);
    // The implementation refuses to replace a file that is itself a link.
    return NameRefusedLink(nResult, strTarget, "written");
}

void CTransferEngine::RemoveLeftoverPartials(const std::string& strRemoteTarget)
{
    // For "/a/b.txt" the folder is "/a/", with its separator, so that names can be appended
    // directly. A target without any separator has no folder to look through.
    const size_t nSlash = strRemoteTarget.find_last_of("/\\");
    if (nSlash == std::string::npos)
        return;
    const std::string strFolder = strRemoteTarget.substr(0, nSlash + 1);
    // insert reports false for a folder seen before: after "/a/b.txt", an upload of "/a/c.txt"
    // returns here. The folder is noted before it is listed, so a listing that fails is not tried
    // again until the next Create.
    if (!m_checkedFolders.insert(strFolder).second)
        return;
    // The guard has just listed a server's folder for this run: the same listing again would be
    // one more transfer for the first file of each folder.
    std::vector<std::string> names;
    if (!m_links.GetListedFiles(strFolder, names))
    {
        // A folder that cannot be listed (not made yet) holds nothing to remove.
        CFTPListing listing;
        if (m_pImpl->GetList(strFolder, listing) != ERR_OK)
            return;
        for (const CFTPListing::FileInfo& file : listing.lstFiles)
            names.push_back(file.strName);
    }
    for (const std::string& strName : names)
    {
        // This test alone decides what may be deleted; the folder also holds finished uploads,
        // which must stay.
        if (!IsOwnLeftoverPartialName(m_info.nProtocol, strName))
            continue;
        const std::string strPath = strFolder + strName;
        // A refusal and a failed deletion both end in the error branch below, and the loop goes on
        // with the next name.
        ErrorID nResult = RefuseLinkOnTheWay(strPath, "deleted", CLinkGuard::Touch);
        if (nResult == ERR_OK)
            nResult = m_pImpl->DeleteFile(strPath);
        if (nResult == ERR_OK)
            m_links.NoteDeleted(strPath);
        if (!m_pLog)
            continue;
        if (nResult == ERR_OK)
            m_pLog->Log(LOG_CATEGORY_PROTOCOL,
                        ("Removed a partial upload that an earlier run left: " + strPath).c_str());
        else
            m_pLog->LogError(LOG_CATEGORY_PROTOCOL,
                             ("Could not remove a partial upload that an earlier run left: " + strPath).c_str(),
                             nResult);
    }
}

ErrorID CTransferEngine::DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                      const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strSource = m_info.RemovePathSeparator(strRemotePath);
    // For a local or network folder ERR_OK here only means that the look is still to come: the
    // check set in Create runs once the implementation has the file open.
    const ErrorID nRefused = m_bReadsCheckedOpen ? ERR_OK : RefuseLinkOnTheWay(strSource, "read", CLinkGuard::Touch);
    return nRefused != ERR_OK ? nRefused : m_pImpl->DownloadFile(pHandler, strLocalPath, strSource);
}

ErrorID CTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID CTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strPath = m_info.RemovePathSeparator(strRemotePath);
    // Asked for local folders too, as the check on the open file serves downloads only.
    const ErrorID nRefused = RefuseLinkOnTheWay(strPath, "read", CLinkGuard::Touch);
    return nRefused != ERR_OK ? nRefused : m_pImpl->GetFileInfo(strPath, info);
}

ErrorID CTransferEngine::DeleteFile(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::DeleteFile(const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strTarget = m_info.RemovePathSeparator(strRemotePath);
    const ErrorID nRefused = RefuseLinkOnTheWay(strTarget, "deleted", CLinkGuard::Touch);
    if (nRefused != ERR_OK)
        return nRefused;
    const ErrorID nResult = m_pImpl->DeleteFile(strTarget);
    // The guard hears only of deletions that succeeded; after a failure the file may still be
    // there.
    if (nResult == ERR_OK)
        m_links.NoteDeleted(strTarget);
    return nResult;
}

ErrorID CTransferEngine::DeleteFolder(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::DeleteFolder(const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strTarget = m_info.RemovePathSeparator(strRemotePath);
    const ErrorID nRefused = RefuseLinkOnTheWay(strTarget, "deleted", CLinkGuard::Touch);
    if (nRefused != ERR_OK)
        return nRefused;
    // The guard is asked about the folder as an entry, "/a/b", while the implementation gets it in
    // folder form, "/a/b/".
    const ErrorID nResult = m_pImpl->DeleteFolder(m_info.AppendPathSeparator(strRemotePath));
    if (nResult == ERR_OK)
        m_links.NoteDeleted(strTarget);
    return nResult;
}

ErrorID CTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID CTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    // A path without a closing separator may name a file, which FTP lists as that one file.
    bool bNamesEntry = !strRemotePath.empty() && strRemotePath.back() != '\\' && strRemotePath.back() != '/';
    // "/a/b" goes on as an entry and "/a/b/" as a folder; an empty path counts as a folder. No
    // link check is made for a listing.
    return m_pImpl->GetList(bNamesEntry ? m_info.RemovePathSeparator(strRemotePath)
                                        : m_info.AppendPathSeparator(strRemotePath),
                            listing);
}

ErrorID CTransferEngine::GetHomeFolder(std::string& strFolder)
{
    TRACED_OPERATION("ErrorID CTransferEngine::GetHomeFolder(std::string& strFolder)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    return m_pImpl->GetHomeFolder(strFolder);
}
