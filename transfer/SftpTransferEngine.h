#pragma once
// CSftpTransferEngine: SFTP destinations. The session does the remote side; this adds the
// local files, the home folder, file information through the listing when the server gives
// none directly, and one new login per operation when the server dropped the session.

#include "transfer/SftpSession.h"
#include "transfer/TransferEngineInterface.h"

class CSftpTransferEngine : public CSftpSession, public ITransferEngine
{
public:
    CSftpTransferEngine() {}

    ErrorID Create(ILog* pLog, const HostInfo& info) override;
    ErrorID Close() override;
    ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                       const std::string& strRemotePath) override;
    // Downloads into a temporary file beside the local file, which replaces it only once the
    // whole file has arrived: a failed restore leaves the old local file as it was.
    ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                         const std::string& strRemotePath) override;
    ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info) override;
    ErrorID DeleteFile(const std::string& strRemotePath) override;
    ErrorID DeleteFolder(const std::string& strRemotePath) override;
    ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing) override;
    ErrorID GetHomeFolder(std::string& strFolder) override;

private:
    ErrorID DownloadBeside(IProgressHandler* pHandler, const std::string& strFolder, const std::string& strTarget,
                           const std::string& strRemotePath);
    ErrorID DescribeFile(const std::string& strRemotePath, CFTPListing::FileInfo& info);

    std::string m_strHomeFolder;
};
