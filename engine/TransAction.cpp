/*
 * Carries out a single transfer: the path at the destination is checked, the transfer engine does
 * the work, the outcome goes into the shared state map, and a failure is raised with a message for
 * the log. Create has to run before ActionImpl, which relies on the context and paths it stores.
 */
#include "engine/TransAction.h"

#include "foundation/FileUtils.h"
#include "foundation/NameLength.h"
#include "foundation/PathUtils.h"
#include "foundation/Tracer.h"
#include "transfer/TransferEngine.h"

CTransAction::CTransAction(FileStateMap* pStates)
    : CScriptAction(ACTION_LEVEL_COMPOSITE), m_operation(OPERATION_UPLOAD), m_pStates(pStates)
{
}

void CTransAction::Create(CScriptContext* pContext, OperationType operation, const std::string& strLocal,
                          const std::string& strRemote, uint64_t nSize)
{
    TRACED_OPERATION("void CTransAction::Create(CScriptContext* pContext , OperationType operation , const std::string& strLocal , const std::string& strRemote , unsigned __int64 nSize)");
    m_operation = operation;
    m_strLocal = strLocal;
    m_strRemote = strRemote;
    RegisterProgress(pContext, "CTransAction", nSize, 102400);
    if (nSize == 0)
        SetTotal(QueryFileSize(strLocal));
}

void CTransAction::ActionImpl(IProgressHandler* pProgress)
{
    TRACED_OPERATION("void CTransAction::ActionImpl(IProgressHandler *pProgress)");
    const bool bUpload = m_operation == OPERATION_UPLOAD;
    if (bUpload)
    {
        ReportStatus("Uploading file: " + m_strRemote);
        // The size is taken again here, so the total follows the file as it is when the upload
        // starts and not as it was at Create.
        SetTotal(QueryFileSize(m_strLocal));
    }
    else
    {
        ReportStatus("Downloading file: " + m_strLocal);
        SetTotal(m_status.nTotal);
    }

    CTransferEngine* pEngine = m_pContext->pEngine;
    // This value survives only for an operation that is neither upload nor download, and only when
    // there is an engine; without one the result is ERR_NOT_OPEN.
    ErrorID nResult = ERR_INVALID_ARG;
    // The remote file is strRemote of an upload and strLocal of a download.
    const bool bDownload = m_operation == OPERATION_DOWNLOAD;
    // The check comes before the engine is used, so a path outside the destination is never handed
    // to it.
    if ((bUpload || bDownload) && !m_pContext->IsInDestination(bUpload ? m_strRemote : m_strLocal))
        nResult = ERR_OUTSIDE_DESTINATION;
    else if (pEngine == nullptr)
        nResult = ERR_NOT_OPEN;
    else if (bUpload)
        nResult = pEngine->UploadFile(pProgress, m_strLocal, m_strRemote);
    else if (bDownload)
        nResult = pEngine->DownloadFile(nullptr, m_strRemote, m_strLocal);

    // Recorded before any Raise below, so that the map holds the outcome however the method is
    // left. The key is m_strLocal in both directions, which for a download is the path at the
    // destination.
    if (m_pStates != nullptr)
        (*m_pStates)[m_strLocal] = nResult != ERR_OK ? ACTION_FAILED : ACTION_FINISHED;
    if (nResult != ERR_OK)
    {
        // A folder destination names its files with full local paths; a server's limits are its own.
        if (bUpload && IsFullLocalPath(m_strRemote) && IsNameTooLong(m_strRemote))
            Raise(m_nLevel, ErrorFromWin32(ERROR_FILENAME_EXCED_RANGE),
                  "Failed to backup file: " + m_strLocal +
                      ": the name is too long for the destination: " + m_strRemote);
        if (bUpload)
            Raise(m_nLevel, nResult, "Failed to backup file: " + m_strLocal + " to " + m_strRemote);
        Raise(m_nLevel, nResult, "Failed to restore file: " + SubjectOr(m_strRemote) + " from " + m_strLocal);
    }
    SetTotal(m_status.nTotal);
    ReportStatus(bUpload ? "Upload completed successfully." : "Download completed successfully.");
}
