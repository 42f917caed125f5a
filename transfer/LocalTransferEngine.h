#pragma once
// CLocalTransferEngine: a destination that is a folder on a local drive or a network share.
// Transfers are file copies. For a share with a user name, Create connects to the share
// with those credentials and Close (or destruction) cancels that connection again.

#include "foundation/FileCopy.h"
#include "transfer/TransferEngineInterface.h"

#include <winnetwk.h>

#include <functional>

// The network-connection calls, so tests can stand in for a provider wine does not have.
struct NetworkConnector
{
    DWORD (APIENTRY* pfnAddConnection)(LPNETRESOURCEA pResource, LPCSTR pszPassword, LPCSTR pszUser, DWORD dwFlags);
    DWORD (APIENTRY* pfnCancelConnection)(LPCSTR pszName, DWORD dwFlags, BOOL bForce);

    static NetworkConnector System();
};

class CLocalTransferEngine : public ITransferEngine
{
public:
    explicit CLocalTransferEngine(const NetworkConnector& connector = NetworkConnector::System());
    // Cancels a connection made with the set's credentials, so it does not outlive the engine.
    ~CLocalTransferEngine() override;

    ErrorID Create(ILog* pLog, const HostInfo& info) override;
    // Stops a running download and cancels the connection; later uploads still copy.
    ErrorID Close() override;
    ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                       const std::string& strRemotePath) override;
    // Replaces the local file only once the copy is complete, so a failed or cancelled
    // restore leaves the original in place.
    ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                         const std::string& strRemotePath) override;
    // Kind 2, size and last-write time in UTC.
    ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info) override;
    ErrorID DeleteFile(const std::string& strRemotePath) override;
    ErrorID DeleteFolder(const std::string& strRemotePath) override;
    // Appends the folder's entries (local times) to the listing.
    ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing) override;
    ErrorID GetHomeFolder(std::string& strFolder) override;

    const std::string& GetConnectedName() const { return m_strConnected; }

    // A look at each file that a download reads, once it is open and before anything is written
    // (the path it was opened by, the open file): a result other than ERR_OK fails the download
    // with it.
    using ReadCheck = std::function<ErrorID(const std::string& strRemotePath, HANDLE hFile)>;
    void SetReadCheck(ReadCheck check) { m_readCheck = std::move(check); }

private:
    void CancelConnection();

    NetworkConnector m_connector;
    ILog* m_pLog;
    std::string m_strConnected;   // remote name given to the connection, empty when none
    volatile BOOL m_bCancel;
    // One for every copy of the engine's operation, so that no file pays for room of its own.
    CCopyBuffer m_copyBuffer;
    ReadCheck m_readCheck;
};
