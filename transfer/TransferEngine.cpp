#include <winsock2.h>   // before any windows.h, for the socket-based engines

#include "transfer/TransferEngine.h"
#include "transfer/FTPTransferEngine.h"
#include "transfer/LeftoverPartials.h"
#include "transfer/LocalTransferEngine.h"
#include "transfer/SftpTransferEngine.h"
#include "foundation/Tracer.h"

CTransferEngine::CTransferEngine() {}

CTransferEngine::~CTransferEngine() {}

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
    m_checkedFolders.clear();
    m_links.Reset(info);
    std::unique_ptr<ITransferEngine> pOld;
    {
        // A stop from another thread may come while the implementation is replaced.
        CCritSecLock lock(m_implLock);
        pOld = std::move(m_pImpl);
    }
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
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    // A failed Create keeps the implementation: later calls fail as it decides.
    return m_pImpl->Create(pLog, info);
}

ErrorID CTransferEngine::RefuseLinkOnTheWay(const std::string& strRemotePath, const char* pszWhat)
{
    const std::string strLink = m_links.FindLink(*m_pImpl, strRemotePath);
    if (strLink.empty())
        return ERR_OK;
    if (m_pLog)
        m_pLog->LogError(LOG_CATEGORY_PROTOCOL,
                         DescribeLinkRefusal(strRemotePath, pszWhat, strLink, m_info.GetFolderPath()).c_str(),
                         ERR_LINK_IN_DESTINATION);
    return ERR_LINK_IN_DESTINATION;
}

ErrorID CTransferEngine::Close()
{
    TRACED_OPERATION("ErrorID CTransferEngine::Close()");
    CCritSecLock lock(m_implLock);
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    return m_pImpl->Close();
}

ErrorID CTransferEngine::UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                                    const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath, const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strTarget = m_info.RemovePathSeparator(strRemotePath);
    const ErrorID nRefused = RefuseLinkOnTheWay(strTarget, "written");
    if (nRefused != ERR_OK)
        return nRefused;
    RemoveLeftoverPartials(strTarget);
    return m_pImpl->UploadFile(pHandler, strLocalPath, strTarget);
}

void CTransferEngine::RemoveLeftoverPartials(const std::string& strRemoteTarget)
{
    const size_t nSlash = strRemoteTarget.find_last_of("/\\");
    if (nSlash == std::string::npos)
        return;
    const std::string strFolder = strRemoteTarget.substr(0, nSlash + 1);
    if (!m_checkedFolders.insert(strFolder).second)
        return;
    // A folder that cannot be listed (not made yet) holds nothing to remove.
    CFTPListing listing;
    if (m_pImpl->GetList(strFolder, listing) != ERR_OK)
        return;
    for (const CFTPListing::FileInfo& file : listing.lstFiles)
    {
        if (!IsLeftoverPartialName(m_info.nProtocol, file.strName))
            continue;
        const std::string strPath = strFolder + file.strName;
        ErrorID nResult = RefuseLinkOnTheWay(strPath, "deleted");
        if (nResult == ERR_OK)
            nResult = m_pImpl->DeleteFile(strPath);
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
    return m_pImpl->DownloadFile(pHandler, strLocalPath, m_info.RemovePathSeparator(strRemotePath));
}

ErrorID CTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)
{
    TRACED_OPERATION("ErrorID CTransferEngine::GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    return m_pImpl->GetFileInfo(m_info.RemovePathSeparator(strRemotePath), info);
}

ErrorID CTransferEngine::DeleteFile(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::DeleteFile(const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const std::string strTarget = m_info.RemovePathSeparator(strRemotePath);
    const ErrorID nRefused = RefuseLinkOnTheWay(strTarget, "deleted");
    return nRefused != ERR_OK ? nRefused : m_pImpl->DeleteFile(strTarget);
}

ErrorID CTransferEngine::DeleteFolder(const std::string& strRemotePath)
{
    TRACED_OPERATION("ErrorID CTransferEngine::DeleteFolder(const std::string& strRemotePath)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    const ErrorID nRefused = RefuseLinkOnTheWay(m_info.RemovePathSeparator(strRemotePath), "deleted");
    return nRefused != ERR_OK ? nRefused : m_pImpl->DeleteFolder(m_info.AppendPathSeparator(strRemotePath));
}

ErrorID CTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)
{
    TRACED_OPERATION("ErrorID CTransferEngine::GetList(const std::string& strRemotePath, CFTPListing& listing)");
    if (!m_pImpl)
        return ERR_NOT_OPEN;
    // A path without a closing separator may name a file, which FTP lists as that one file.
    bool bNamesEntry = !strRemotePath.empty() && strRemotePath.back() != '\\' && strRemotePath.back() != '/';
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
