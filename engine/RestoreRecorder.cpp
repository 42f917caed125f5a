/*
 * Keeps one flag per file key while the script runs, and for an in-place restore passes each
 * outcome on to the file's record. ReportNotRestored reads the flags, so it belongs after the run.
 */
#include "engine/RestoreRecorder.h"

#include "engine/BackupLayout.h"
#include "foundation/Tracer.h"

CRestoreRecorder::CRestoreRecorder(CBackupItem& item, ILog* pLog, bool bInPlace)
    : m_item(item), m_pLog(pLog), m_bInPlace(bInPlace)
{
}

void CRestoreRecorder::OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile,
                                            const std::string& strRemoteFile, uint64_t nRemoteFileSize)
{
    TRACED_OPERATION("void CRestoreRecorder::OnOperationCompleted(OperationType op, ActionStateID state, const std::string& strLocalFile, const std::string& strRemoteFile, unsigned __int64 nRemoteFileSize)");
    const bool bRestored = state == ACTION_FINISHED;
    // A new key starts as false, and a success sticks: a later failure report for the same file
    // does not undo it.
    bool& bKnown = m_restored[MakeFileInfoKey(strLocalFile)];
    bKnown = bKnown || bRestored;
    if (!m_bInPlace)
        return;
    const HostInfo& host = m_item.props.host;
    const std::string strLastTimeStamp = m_item.fileInfo.GetLastTimeStamp();
    const std::string strRelative =
        GetRecordRemotePath(strRemoteFile, GetSetRemoteFolder(host, !strLastTimeStamp.empty(), strLastTimeStamp),
                            host.nProtocol);
    m_item.fileInfo.UpdateFileInfo(op, strLocalFile, bRestored ? FILE_STATE_BACKED_UP : FILE_STATE_ERROR, strRelative,
                                   nRemoteFileSize);
}

int CRestoreRecorder::ReportNotRestored(const std::vector<std::string>& lstPlanned)
{
    int nCount = 0;
    for (const std::string& strFile : lstPlanned)
    {
        // A file without any report, as when the script ended before reaching it, counts as not
        // restored just like one reported as failed.
        auto it = m_restored.find(MakeFileInfoKey(strFile));
        if (it != m_restored.end() && it->second)
            continue;
        ++nCount;
        if (m_pLog != nullptr)
            m_pLog->LogError(LOG_CATEGORY_STEP, ("'" + strFile + "' was not restored.").c_str(), 0);
    }
    return nCount;
}
