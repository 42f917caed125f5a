#include "engine/UnitializeAction.h"

#include "engine/DestinationCopy.h"
#include "foundation/AppPaths.h"
#include "foundation/FileStream.h"
#include "foundation/ProcessTempFolder.h"
#include "foundation/TempFile.h"
#include "foundation/Tracer.h"
#include "engine/BackupItem.h"
#include "transfer/TransferEngine.h"

#include <memory>

void CUnitializeAction::Create(CScriptContext* pContext, CBackupItem* pItem, bool bSaveData,
                               const std::string& strHomeFolder)
{
    TRACED_OPERATION("void CUnitializeAction::Create( CScriptContext* pContext, CBackupItem* pItem, bool bSaveData, const std::string& strHomeFolder )");
    m_pItem = pItem;
    m_bSaveData = bSaveData;
    m_strHomeFolder = strHomeFolder;
    RegisterProgress(pContext, "CUnitializeAction", 1, 1);
}

void CUnitializeAction::UploadConfigurationCopy()
{
    if (!CheckInDestination(m_strHomeFolder + GetDataFileName(), "written"))
        return;
    // The copy is written to the temporary folder only to be uploaded, and goes afterwards. It
    // waits in the process's own folder under a fresh name: another engine of the user, or
    // another set of this one, may be saving its own copy at the same time.
    CProcessTempFolder folder;
    CTempFile local;
    ErrorID nResult = local.CreateIn(folder.GetPath(), "vkd");
    CFileStream file;
    if (nResult == ERR_OK)
        nResult = file.Create(local.GetPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nResult == ERR_OK)
        nResult = WriteDestinationCopy(&file, *m_pItem);
    file.Close();
    // Failures leave the copy at the destination as it was; nothing else depends on it.
    if (nResult == ERR_OK && m_pContext->pEngine != nullptr)
        CountLinkRefusal(m_pContext->pEngine->UploadFile(nullptr, local.GetPath(), m_strHomeFolder + GetDataFileName()));
}

void CUnitializeAction::ActionImpl(IProgressHandler* /*pProgress*/)
{
    TRACED_OPERATION("void CUnitializeAction::ActionImpl(IProgressHandler *pProgress)");
    if (m_bSaveData && m_pItem != nullptr)
    {
        ReportStatus("Saving backup data.");
        if (m_keepRecords)
            m_keepRecords();
        UploadConfigurationCopy();
    }
    ReportStatus("Closing transfer engine.");
    std::unique_ptr<CTransferEngine> pEngine(m_pContext->TakeEngine());
    const ErrorID nResult = pEngine ? pEngine->Close() : ERR_OK;
    pEngine.reset();
    SetProgress(1);
    if (nResult != ERR_OK)
        Raise(m_nLevel, nResult, "Failed to close transfer engine.");
}
