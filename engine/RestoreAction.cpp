#include "engine/RestoreAction.h"

#include "engine/DecryptAction.h"
#include "engine/FileTimeAction.h"
#include "engine/TransAction.h"
#include "engine/UnzipAction.h"
#include "engine/ZipAction.h"
#include "foundation/AppPaths.h"
#include "foundation/NameLength.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "model/SourceInfo.h"

namespace
{
const char ENCRYPTED_SUFFIX[] = ".enc";
const size_t ENCRYPTED_SUFFIX_LENGTH = sizeof(ENCRYPTED_SUFFIX) - 1;

// Where a downloaded copy waits in the temporary folder: under its remote name, after the
// process's number, since other programs of the product use the same folder for archives of the
// same names ("vkfiles.zip"). The remote name comes from the record of files, which a downloaded
// configuration can fill with anything: a name that is not a plain file name must not lead out of
// the temporary folder.
std::string GetDownloadPath(const std::string& strRemoteFile)
{
    const std::string strName = GetFileNamePart(strRemoteFile);
    // The stored name may be as long as a name can be: with the prefix it is cut to fit.
    return FitLastName(GetTempFolder() + std::to_string(::GetCurrentProcessId()) + "-" +
                       (IsPlainFileName(strName) ? strName : std::string("restore.tmp")));
}

// The files one remote file brings back, as its steps' lines name them.
std::string DescribeRestoredFiles(const FileInfoPairList& lstFiles)
{
    const FileInfoPair& first = lstFiles.front();
    std::string strText = first.second + first.first.strName;
    if (lstFiles.size() > 1)
        strText += " (and " + std::to_string(lstFiles.size() - 1) + " other files)";
    return strText;
}
} // namespace

bool IsPlainFileName(const std::string& strName)
{
    return !strName.empty() && strName != "." && strName != ".." &&
           strName.find_first_of("\\/:") == std::string::npos && !IsDeviceName(strName);
}

std::string GetDecryptedArchivePath(const std::string& strDownloaded)
{
    const std::string strLower = LowerPath(strDownloaded);
    // Only the suffix that the backup added goes: "a.enc.txt.enc" is the archive "a.enc.txt".
    if (strLower.size() > ENCRYPTED_SUFFIX_LENGTH &&
        strLower.compare(strLower.size() - ENCRYPTED_SUFFIX_LENGTH, ENCRYPTED_SUFFIX_LENGTH, ENCRYPTED_SUFFIX) == 0)
        return strLower.substr(0, strLower.size() - ENCRYPTED_SUFFIX_LENGTH);
    return strLower;
}

CRestoreAction::CRestoreAction(CScriptContext* pContext, IOperationObserver* pObserver)
    : CMainScript(pContext, ACTION_LEVEL_COMPOSITE), m_pFileObserver(pObserver), m_nRemoteFileSize(0)
{
}

ErrorID CRestoreAction::Create(CScriptContext* pContext, const CBackupConfig& config, const std::string& strRemoteFile,
                               uint64_t nRemoteFileSize, const FileInfoPairList& lstLocalFiles,
                               const StringList& lstRootFolders, const std::string& /*strTimeStamp*/)
{
    TRACED_OPERATION("ErrorID CRestoreAction::Create(CScriptContext* pContext , const CBackupConfig& config , const std::string& strRemoteFile , unsigned __int64 nRemoteFileSize , const FileInfoPairList& lstLocalFiles , const StringList& lstRootFolders , const std::string& strTimeStamp )");
    m_pContext = pContext;
    m_lstRootFolders = lstRootFolders;
    m_strRemoteFile = strRemoteFile;
    m_nRemoteFileSize = nRemoteFileSize;

    const bool bGroupArchive = config.HasOption(BACKUP_ZIP_FOLDERS) || config.HasOption(BACKUP_SINGLE_ARCHIVE);
    if (lstLocalFiles.empty() || (lstLocalFiles.size() > 1 && !bGroupArchive))
        return ERR_INVALID_ARG;
    for (const FileInfoPair& pair : lstLocalFiles)
        if (!IsPlainFileName(pair.first.strName) || pair.second.empty())
            return ERR_INVALID_ARG;

    const bool bArchive = bGroupArchive || config.HasOption(BACKUP_ZIP_FILES);
    const bool bEncrypted = config.HasOption(BACKUP_ENCRYPT);
    const FileInfoPair& first = lstLocalFiles.front();
    const std::string strFirstTarget = first.second + first.first.strName;
    if (!bArchive && !bEncrypted)
    {
        AddDownload(strFirstTarget);
        AddFileTime(first, strFirstTarget);
        return ERR_OK;
    }

    // The lines of the steps below name the user's files, not the temporary copies.
    const std::string strSubject = DescribeRestoredFiles(lstLocalFiles);
    std::string strDownloaded = GetDownloadPath(strRemoteFile);
    AddDownload(strDownloaded)->SetSubject(strSubject);
    // Copies of the user's data do not stay in the temporary folder once the script ended.
    pContext->AddTemporaryFile(strDownloaded);
    if (bEncrypted)
    {
        const std::string strDecrypted = bArchive ? GetDecryptedArchivePath(strDownloaded) : strFirstTarget;
        CDecryptAction* pDecrypt = new CDecryptAction(ACTION_LEVEL_COMPOSITE);
        // Decrypting and unzipping a large file take long after its download: each counts in the
        // progress with the bytes it goes through, so the bar is not full while they run.
        pDecrypt->Create(pContext, strDownloaded, strDecrypted, config.strPassword, true, m_nRemoteFileSize);
        pDecrypt->SetSubject(strSubject);
        AddAction(pDecrypt);
        if (!bArchive)
        {
            AddFileTime(first, strDecrypted);
            return ERR_OK;
        }
        if (strDecrypted != strDownloaded)
            pContext->AddTemporaryFile(strDecrypted);
        strDownloaded = strDecrypted;
    }

    CUnzipAction* pUnzip = new CUnzipAction(ACTION_LEVEL_COMPOSITE, &m_states);
    pUnzip->Create(pContext, strDownloaded);
    pUnzip->SetSubject(m_strRemoteFile);
    for (const FileInfoPair& pair : lstLocalFiles)
        pUnzip->AddFile(GetZipEntryName(pair.first.strLocalPath, m_lstRootFolders), pair.second,
                        pair.second + pair.first.strName, pair.first.nLocalSize);
    AddAction(pUnzip);
    for (const FileInfoPair& pair : lstLocalFiles)
        AddFileTime(pair, pair.second + pair.first.strName)->RequireRestored(&m_states);
    return ERR_OK;
}

CScriptAction* CRestoreAction::AddDownload(const std::string& strTarget)
{
    CTransAction* pDownload = new CTransAction(&m_states);
    // A download names the remote file first and the local file second.
    pDownload->Create(m_pContext, OPERATION_DOWNLOAD, m_strRemoteFile, strTarget, m_nRemoteFileSize);
    AddAction(pDownload);
    return pDownload;
}

CFileTimeAction* CRestoreAction::AddFileTime(const FileInfoPair& pair, const std::string& strTarget)
{
    CFileTimeAction* pFileTime = new CFileTimeAction();
    pFileTime->Create(m_pContext, strTarget, pair.first.strLocalPath, pair.first.ftFile);
    pFileTime->SetObserver(this);
    AddAction(pFileTime);
    return pFileTime;
}

void CRestoreAction::OnActionCompleted(IScriptAction* pAction)
{
    TRACED_OPERATION("void CRestoreAction::OnActionCompleted(IScriptAction* pAction)");
    CFileTimeAction* pFileTime = dynamic_cast<CFileTimeAction*>(pAction);
    if (pFileTime == nullptr || m_pFileObserver == nullptr)
        return;
    const ActionStateID state = pAction->GetStatus()->nState == ACTION_FINISHED ? ACTION_FINISHED : ACTION_FAILED;
    m_pFileObserver->OnOperationCompleted(OPERATION_DOWNLOAD, state, pFileTime->GetOriginalLocation(), m_strRemoteFile,
                                          m_nRemoteFileSize);
}
