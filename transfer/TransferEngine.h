#pragma once
// CTransferEngine: the one object through which backups and restores reach a destination.
// It chooses the implementation from the destination's protocol, keeps a copy of the
// HostInfo, brings every remote path into the destination's form and passes each call on.
// No upload (nor the folders it makes, nor its partial file), no download or file information,
// and no deletion passes through a link below the destination folder, nor through a folder there
// that cannot be looked at: such a call fails with ERR_LINK_IN_DESTINATION and the log names the
// link or the folder. When the destination folder itself cannot be looked at, the call fails with
// the error that says why, as it would have without the look. A read or a deletion of a name that
// a server's listing does not show fails with ERR_MISSING, as for a file that is not there.
// What the guard learns of a server's folders serves one run: from Create to the next Create,
// which every backup, refresh, restore and clean-up makes for itself.

#include "foundation/CritSec.h"
#include "transfer/LinkGuard.h"
#include "transfer/TransferEngineInterface.h"

#include <memory>
#include <set>
#include <string>

class CTransferEngine : public ITransferEngine
{
public:
    CTransferEngine();
    // Deletes the implementation without closing it: call Close first for an orderly end.
    ~CTransferEngine() override;

    // Closes and replaces any earlier implementation. 0x80040007 for an unknown protocol.
    ErrorID Create(ILog* pLog, const HostInfo& info) override;
    // The one call allowed from another thread while an operation runs.
    ErrorID Close() override;
    ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                       const std::string& strRemotePath) override;
    ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                         const std::string& strRemotePath) override;
    ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info) override;
    ErrorID DeleteFile(const std::string& strRemotePath) override;
    ErrorID DeleteFolder(const std::string& strRemotePath) override;
    ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing) override;
    ErrorID GetHomeFolder(std::string& strFolder) override;

    const HostInfo& GetHostInfo() const { return m_info; }

protected:
    // The implementation for a protocol, or null when there is none.
    virtual ITransferEngine* MakeImplementation(HostInfo::ProtocolType nProtocol);

private:
    // The first upload into a remote folder removes the partial uploads that a cut connection
    // left there: only names that carry this program's tag, only in folders this connection writes.
    void RemoveLeftoverPartials(const std::string& strRemoteTarget);
    // ERR_LINK_IN_DESTINATION, logged with the link, when the path passes through one, or through
    // a folder that cannot be looked at; pszWhat says what was not done ("written", "deleted").
    ErrorID RefuseLinkOnTheWay(const std::string& strRemotePath, const char* pszWhat, CLinkGuard::PathUse use);
    // The same for what the guard found (ERR_OK when nothing).
    ErrorID RefuseFoundLink(const LinkCheck& check, const std::string& strRemotePath, const char* pszWhat);
    // The log's line for a path that the implementation refused as a link itself.
    ErrorID NameRefusedLink(ErrorID nResult, const std::string& strRemotePath, const char* pszWhat);

    // Guards the replacement of the implementation against a Close from another thread.
    CCritSec m_implLock;
    std::unique_ptr<ITransferEngine> m_pImpl;
    HostInfo m_info;
    ILog* m_pLog = nullptr;
    std::set<std::string> m_checkedFolders;
    CLinkGuard m_links;
    // The implementation looks at each file that a download reads once it is open (a local or
    // network folder's), instead of the guard opening it once more before.
    bool m_bReadsCheckedOpen = false;
};
