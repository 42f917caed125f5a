#pragma once
// CFTPTransferEngine: a destination on an FTP or FTPS server, over one CFTPSession. This layer
// adds the local side of every transfer and the choice between SIZE and LIST for one file.

#include "foundation/FileStream.h"
#include "transfer/FTPSession.h"
#include "transfer/IncompleteListings.h"
#include "transfer/TransferEngineInterface.h"

class CFTPTransferEngine : public ITransferEngine, public IIncompleteListings
{
public:
    CFTPTransferEngine() {}

    ErrorID Create(ILog* pLog, const HostInfo& info) override;
    ErrorID Close() override;
    ErrorID UploadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                       const std::string& strRemotePath) override;
    // Downloads into a new file beside the target and replaces the target only when the whole
    // file has come, so a failed restore leaves the original in place.
    ErrorID DownloadFile(IProgressHandler* pHandler, const std::string& strLocalPath,
                         const std::string& strRemotePath) override;
    ErrorID GetFileInfo(const std::string& strRemotePath, CFTPListing::FileInfo& info) override;
    ErrorID DeleteFile(const std::string& strRemotePath) override;
    ErrorID DeleteFolder(const std::string& strRemotePath) override;
    ErrorID GetList(const std::string& strRemotePath, CFTPListing& listing) override;
    ErrorID GetHomeFolder(std::string& strFolder) override;
    ErrorID GetListWithHidden(const std::string& strFolder, CFTPListing& listing) override;
    ErrorID CanEnterFolder(const std::string& strFolder, bool& bEntered) override;

    // Asked before an upload stores under a name of its own (its partial file); a failure is the
    // upload's result and nothing is stored.
    void SetWriteCheck(CFTPSession::WriteCheck check) { m_session.SetWriteCheck(std::move(check)); }

    // Whether SIZE is still tried: cleared for the whole process by the first server that
    // does not know the command.
    static bool IsSizeUsable();
    static void SetSizeUsable(bool bUsable);

    // A new name for the partial file of a download into strLocalPath, of its own for each call: a
    // file of the user's beside the target (one named "<target>.vkpart") is never written over.
    static std::string PartialName(const std::string& strLocalPath);
    // Puts the finished download in the original's place in one step.
    static ErrorID ReplaceWithPartial(const std::string& strPartial, const std::string& strTarget);

private:
    // The result of an operation that began on an open session: one that failed because a Close
    // from another thread came meanwhile was cancelled, whatever step the Close cut (a rename
    // whose connection went says "not open"). One begun after the Close keeps its own result.
    ErrorID Ended(bool bOpenAtStart, ErrorID nResult) const;
    // Makes the partial file of a download, and its folder only when it is missing; a file that is
    // there under that name already is not ours, and fails the download.
    static ErrorID CreatePartial(CFileStream& file, const std::string& strPartial);

    CFTPSession m_session;
    std::string m_strHomeFolder;
};
