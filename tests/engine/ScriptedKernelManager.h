#pragma once
// A backup manager for the kernel's tests, with two behaviours:
// - copying: a backup uploads each file root of the set through the real transfer engine to the
//   set's destination (named "<file>.enc" while encryption is on, so that the option changes
//   the names at the destination) when its record says it has no copy there, and records it,
//   then leaves the set's settings copy there as a real backup does; it runs the kernel's
//   pending clean-up as a real backup does, before and after; it fails on request, after
//   uploading nothing;
// - holding: a backup adds records to the set's record, one folder of them, and then waits until
//   it is stopped or released, so that the tests can send requests while it runs.
// Either may be held at its start, before it clears the stop asked for earlier, as a real run
// does when it begins.

#include "engine/KernelManager.h"
#include "foundation/AppPaths.h"
#include "foundation/Event.h"
#include "foundation/PathUtils.h"
#include "foundation/ProcessTempFolder.h"
#include "foundation/TempFile.h"
#include "model/SourceInfo.h"
#include "transfer/TransferEngine.h"

#include <atomic>
#include <string>

class CScriptedKernelManager : public IKernelManager
{
public:
    CScriptedKernelManager() { m_stopEvent.Create(true, false); }

    // Holding: nRecords records under strFolder, then a wait for Stop or the named event.
    void SetHolding(const std::string& strFolder, int nRecords, const std::string& strReleaseEvent)
    {
        m_bHolding = true;
        m_strHoldFolder = strFolder;
        m_nHoldRecords = nRecords;
        if (!strReleaseEvent.empty())
            m_releaseEvent.Create(true, false, strReleaseEvent.c_str());
    }
    void SetFailing(bool bFail) { m_bFail = bFail; }
    // Backups wait at their start until ReleaseStart.
    void HoldStart() { m_startGate.Create(true, false); }
    void ReleaseStart() { m_startGate.Set(); }
    bool IsWaitingToStart() const { return m_bWaitingToStart; }

    int GetBackupCount() const { return m_nBackups; }
    int GetUploadCount() const { return m_nUploads; }

    ErrorID RunBackup(ILog& log, CBasicProgressControl& progress, CBackupItem& item, const CBackupFilter&) override
    {
        ++m_nBackups;
        if (m_startGate.IsValid())
        {
            m_bWaitingToStart = true;
            m_startGate.Wait(INFINITE);
            m_bWaitingToStart = false;
        }
        m_stopEvent.Reset();
        progress.Begin(OPERATION_BACKUP);
        int nCleanupFailures = m_runCleanup ? m_runCleanup(log, false) : 0;
        // As the real run does before it writes: the place is looked at once, and what the set
        // stores there from now on is its own.
        item.placeProofs.MarkChecked(item.props.host);
        ErrorID nResult = m_bHolding ? Hold(item) : Copy(log, item);
        if (nResult == ERR_OK && m_runCleanup)
            nCleanupFailures += m_runCleanup(log, true);
        if (nResult == ERR_OK && nCleanupFailures > 0)
            nResult = ERR_UNSPECIFIED;
        progress.End(nResult);
        return nResult;
    }
    void SetCleanupRunner(std::function<int(ILog& log, bool bWholeSetStored)> runCleanup) override
    {
        m_runCleanup = std::move(runCleanup);
    }

    ErrorID Refresh(ILog&, CBasicProgressControl& progress, CBackupItem&, const CBackupFilter&, bool) override
    {
        progress.Begin(OPERATION_REFRESH);
        progress.End(ERR_OK);
        // The worker's last steps after the reported end (the kernel saves the records then).
        if (m_afterRefreshGate.IsValid())
        {
            m_bHoldingAfterRefresh = true;
            m_afterRefreshGate.Wait(INFINITE);
            m_bHoldingAfterRefresh = false;
        }
        return ERR_OK;
    }
    // Refreshes wait after their reported end until ReleaseAfterRefresh.
    void HoldAfterRefresh() { m_afterRefreshGate.Create(true, false); }
    void ReleaseAfterRefresh() { m_afterRefreshGate.Set(); }
    bool IsHoldingAfterRefresh() const { return m_bHoldingAfterRefresh; }

    ErrorID Restore(ILog&, CBasicProgressControl& progress, CBackupItem&, const CRestoreTarget&) override
    {
        progress.Begin(OPERATION_RESTORE);
        progress.End(ERR_OK);
        return ERR_OK;
    }

    ErrorID Stop() override
    {
        m_stopEvent.Set();
        return ERR_OK;
    }

    // The name a file root gets at the destination under the given options.
    static std::string RemoteName(const SourceInfo& root, int32_t nOptions)
    {
        const std::string strName = root.strLocalPath.substr(root.strLocalPath.find_last_of('\\') + 1);
        return (nOptions & BACKUP_ENCRYPT) ? strName + ".enc" : strName;
    }

private:
    ErrorID Copy(ILog& log, CBackupItem& item)
    {
        if (m_bFail)
            return ERR_CONNECTION_LOST;
        SourceList roots;
        item.props.source.GetRoots(roots);
        CTransferEngine engine;
        ErrorID nResult = engine.Create(&log, item.props.host);
        for (const SourceInfo& root : roots)
        {
            if (nResult != ERR_OK)
                break;
            CCritSecLock lock(item.fileInfo.GetLock());
            CFileInfo* pRecord = item.fileInfo.UpdateLocalFileInfo(root, nullptr);
            if (!pRecord->strRemotePath.empty() && pRecord->nState == FILE_STATE_BACKED_UP)
                continue;
            const std::string strName = RemoteName(root, item.props.config.nOptions);
            nResult = engine.UploadFile(nullptr, root.strLocalPath, item.props.host.strFolder + strName);
            if (nResult == ERR_OK)
            {
                ++m_nUploads;
                pRecord->strRemotePath = strName;
                pRecord->nState = FILE_STATE_BACKED_UP;
            }
        }
        if (nResult == ERR_OK)
            nResult = UploadSettingsCopy(engine, item);
        engine.Close();
        if (nResult != ERR_OK)
            log.LogError(LOG_CATEGORY_STEP, "The test backup failed.", nResult);
        return nResult;
    }

    // The copy that tells the set's own place from any other.
    static ErrorID UploadSettingsCopy(CTransferEngine& engine, const CBackupItem& item)
    {
        CProcessTempFolder folder;
        CTempFile local;
        ErrorID nResult = local.CreateIn(folder.GetPath(), "vkd");
        if (nResult == ERR_OK)
            nResult = SaveSettingsFile(local.GetPath(), item);
        if (nResult == ERR_OK)
            nResult = engine.UploadFile(nullptr, local.GetPath(), item.props.host.GetFolderPath() + GetDataFileName());
        return nResult;
    }

    ErrorID Hold(CBackupItem& item)
    {
        {
            CCritSecLock lock(item.fileInfo.GetLock());
            for (int i = 0; i < m_nHoldRecords; ++i)
            {
                SourceInfo info;
                info.nType = SourceInfo::File;
                info.strPath = info.strLocalPath = m_strHoldFolder + "file" + std::to_string(i) + ".txt";
                CFileInfo* pRecord = item.fileInfo.UpdateLocalFileInfo(info, nullptr);
                pRecord->strRemotePath = "file" + std::to_string(i) + ".txt";
                pRecord->nState = FILE_STATE_BACKED_UP;
            }
        }
        HANDLE handles[2] = {m_stopEvent.Get(), m_releaseEvent.IsValid() ? m_releaseEvent.Get() : m_stopEvent.Get()};
        const DWORD dwWait = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        return dwWait == WAIT_OBJECT_0 ? ERR_CANCELLED : ERR_OK;
    }

    CEvent m_stopEvent;
    CEvent m_releaseEvent;
    CEvent m_startGate;
    CEvent m_afterRefreshGate;
    std::atomic<bool> m_bHoldingAfterRefresh{false};
    std::atomic<bool> m_bWaitingToStart{false};
    bool m_bHolding = false;
    bool m_bFail = false;
    std::string m_strHoldFolder;
    int m_nHoldRecords = 0;
    std::atomic<int> m_nBackups{0};
    std::atomic<int> m_nUploads{0};
    std::function<int(ILog& log, bool bWholeSetStored)> m_runCleanup;
};
