#include "engine/BackupAction.h"

#include "engine/DeleteAction.h"
#include "engine/EncryptAction.h"
#include "engine/TransAction.h"
#include "engine/ZipAction.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProcessTempFolder.h"
#include "foundation/Tracer.h"

namespace
{
const char DEFAULT_ARCHIVE_NAME[] = "vkfiles";
}

CBackupAction::CBackupAction(CScriptContext* pContext, IOperationObserver* pObserver)
    : CMainScript(pContext, ACTION_LEVEL_COMPOSITE), m_nOptions(0), m_pScriptContext(pContext), m_nArtefactSize(0),
      m_pFileObserver(pObserver)
{
}

CBackupAction::~CBackupAction() {}

ErrorID CBackupAction::Create(CScriptContext* pContext, const CBackupConfig& config, const std::string& strRemoteFolder,
                              const StringList& lstLocalFiles, const StringList& lstRootFolders, uint64_t nListedSize)
{
    TRACED_OPERATION("ErrorID CBackupAction::Create( CScriptContext* pContext , const CBackupConfig& config , const std::string& strRemoteFolder , const StringList& lstLocalFiles , const StringList& lstRootFolders )");
    if (lstLocalFiles.empty())
        return ERR_ACTION_ARGUMENTS;
    if (lstLocalFiles.size() > 1 && !config.HasOption(BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE))
        return ERR_ACTION_ARGUMENTS;

    m_nOptions = config.nOptions;
    m_strPassword = config.strPassword;
    m_timeStamp = config.timeStamp;
    m_pScriptContext = pContext;
    m_strRemoteFolder = AppendPathSeparator(strRemoteFolder, '/');
    m_lstLocalFiles.clear();
    for (const std::string& strFile : lstLocalFiles)
        m_lstLocalFiles.push_back(RemovePathSeparator(strFile, '\\'));
    m_lstRootFolders = lstRootFolders;

    m_strArtefactPath = m_lstLocalFiles.front();
    m_nArtefactSize = nListedSize != UINT64_MAX && m_lstLocalFiles.size() == 1 ? nListedSize
                                                                                : QueryFileSize(m_strArtefactPath);

    ErrorID nResult = PrepareZipAction();
    if (!nResult)
        nResult = PrepareEncryptAction();
    if (!nResult)
        nResult = PrepareUploadAction();
    if (!nResult)
        nResult = PrepareDeleteAction();
    if (nResult)
        return nResult;
    SetObserver(this);
    return ERR_OK;
}

ErrorID CBackupAction::PrepareZipAction()
{
    TRACED_OPERATION("ErrorID CBackupAction::PrepareZipAction()");
    if (!(m_nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE)))
        return ERR_OK;
    std::string strName;
    if (m_nOptions & (BACKUP_ZIP_FOLDERS | BACKUP_SINGLE_ARCHIVE))
    {
        strName = GetRootName(m_strRemoteFolder);
        if (strName.empty())
            strName = DEFAULT_ARCHIVE_NAME;
    }
    else
        strName = GetFileNamePart(m_strArtefactPath);
    m_strArtefactPath = HoldTempFolder() + strName + ".zip";

    CZipAction* pZip = new CZipAction(ACTION_LEVEL_COMPOSITE, &m_states);
    pZip->Create(m_pScriptContext, m_strArtefactPath, m_lstRootFolders);
    for (const std::string& strFile : m_lstLocalFiles)
        pZip->AddFile(strFile);
    m_nArtefactSize = pZip->GetTotalSize();
    AddAction(pZip);
    return ERR_OK;
}

ErrorID CBackupAction::PrepareEncryptAction()
{
    TRACED_OPERATION("ErrorID CBackupAction::PrepareEncryptAction()");
    if (!(m_nOptions & BACKUP_ENCRYPT))
        return ERR_OK;
    const std::string strEncrypted = HoldTempFolder() + GetFileNamePart(m_strArtefactPath) + ".enc";
    CEncryptAction* pEncrypt = new CEncryptAction(ACTION_LEVEL_COMPOSITE, &m_states);
    pEncrypt->Create(m_pScriptContext, m_strArtefactPath, strEncrypted, m_strPassword,
                     (m_nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS)) != 0);
    AddAction(pEncrypt);
    m_strArtefactPath = strEncrypted;
    return ERR_OK;
}

const std::string& CBackupAction::HoldTempFolder()
{
    if (!m_pTempFolder)
        m_pTempFolder.reset(new CProcessTempFolder);
    return m_pTempFolder->GetPath();
}

std::string CBackupAction::GetRemotePath() const
{
    return m_strRemoteFolder + GetFileNamePart(m_strArtefactPath);
}

ErrorID CBackupAction::PrepareUploadAction()
{
    TRACED_OPERATION("ErrorID CBackupAction::PrepareUploadAction()");
    CTransAction* pUpload = new CTransAction(&m_states);
    pUpload->Create(m_pScriptContext, OPERATION_UPLOAD, m_strArtefactPath, GetRemotePath(), m_nArtefactSize);
    pUpload->SetObserver(this);
    AddAction(pUpload);
    return ERR_OK;
}

ErrorID CBackupAction::PrepareDeleteAction()
{
    TRACED_OPERATION("ErrorID CBackupAction::PrepareDeleteAction()");
    if (!(m_nOptions & (BACKUP_ZIP_FILES | BACKUP_ZIP_FOLDERS | BACKUP_ENCRYPT)))
        return ERR_OK;
    CDeleteAction* pDelete = new CDeleteAction;
    pDelete->Create(m_pScriptContext, m_strArtefactPath);
    AddAction(pDelete);
    return ERR_OK;
}

void CBackupAction::ReportFiles()
{
    if (m_pFileObserver == nullptr)
        return;
    const std::string strRemotePath = GetRemotePath();
    const bool bFinished = m_status.nState == ACTION_FINISHED;
    for (const std::string& strFile : m_lstLocalFiles)
    {
        ActionStateID state = m_status.nState;
        if (bFinished)
        {
            auto it = m_states.find(strFile);
            state = it != m_states.end() ? it->second : ACTION_FINISHED;
        }
        m_pFileObserver->OnOperationCompleted(OPERATION_UPLOAD, state, strFile, strRemotePath, m_nArtefactSize);
    }
}

void CBackupAction::OnActionCompleted(IScriptAction* pAction)
{
    TRACED_OPERATION("void CBackupAction::OnActionCompleted(IScriptAction* pAction)");
    if (pAction == static_cast<IScriptAction*>(this))
    {
        ReportFiles();
        return;
    }
    // The upload ended; the delete step has not yet run, so the artefact is still there.
    if (pAction->GetStatus()->nState != ACTION_FINISHED)
        m_status.nState = ACTION_FAILED;
    else
        m_nArtefactSize = QueryFileSize(m_strArtefactPath);
}
