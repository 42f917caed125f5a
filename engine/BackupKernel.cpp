// The manager's headers bring Winsock, which must come before any windows.h.
#include "engine/KernelBackupManager.h"

#include "engine/BackupKernel.h"
#include "engine/BackupRunMark.h"

#include "engine/KernelCommand.h"
#include "engine/TempLeftovers.h"
#include "foundation/AppPaths.h"
#include "foundation/Serialization.h"
#include "foundation/Tracer.h"

#include <new>

namespace
{
// How long the kernel's destructor waits for its workers to end after asking them to stop.
const DWORD KERNEL_THREADS_END_WAIT_MS = 30000;
// How often a stopping kernel asks its running operation to stop again.
const ULONGLONG STOP_REPEAT_MS = 100;
} // namespace

KernelEnvironment::KernelEnvironment()
    : strDataFile(GetDataFilePath()), strLogFile(GetLogFilePath()), strTempFolder(GetTempFolder()),
      passwordValue(GetAppRegValue("Settings", "pwd")), pScheduleClock(&GetSystemClock())
{
}

CBackupKernel::CBackupKernel(const KernelEnvironment& environment, std::unique_ptr<IKernelManager> pManager)
    : m_nActiveThreads(0), m_nWorkers(0), m_bStopping(FALSE), m_environment(environment), m_pManager(std::move(pManager)),
      m_scheduler(environment.pScheduleClock != nullptr ? *environment.pScheduleClock : GetSystemClock())
{
    if (!m_pManager)
        m_pManager = std::make_unique<CKernelBackupManager>();
    m_pManager->SetRecordKeeper([this] { SaveSettings(); });
    m_pManager->SetCleanupRunner(
        [this](ILog& log, bool bWholeSetStored) { return RunPendingCleanup(log, bWholeSetStored); });
    m_channel.SetObjectNamePrefix(m_environment.strChannelPrefix);
    // Last, as the engine expects: the stop event exists once the kernel is complete.
    m_hStopEvent.CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CBackupKernel::~CBackupKernel()
{
    ::InterlockedExchange(&m_bStopping, TRUE);
    m_scheduler.CancelAll();
    m_channel.Close();
    m_pManager->Stop();
    WaitForThreads(KERNEL_THREADS_END_WAIT_MS);
}

bool CBackupKernel::WaitForThreads(DWORD dwMilliseconds)
{
    const ULONGLONG nEnd = ::GetTickCount64() + dwMilliseconds;
    ULONGLONG nNextStop = 0;
    while (::InterlockedCompareExchange(&m_nActiveThreads, 0, 0) > 0)
    {
        const ULONGLONG nNow = ::GetTickCount64();
        if (nNow >= nEnd)
            return false;
        // An operation whose worker had started but whose run had not yet begun when the kernel
        // was stopped clears that stop as it begins: while the kernel stops, it is asked again.
        if (::InterlockedCompareExchange(&m_bStopping, FALSE, FALSE) && nNow >= nNextStop)
        {
            m_pManager->Stop();
            nNextStop = nNow + STOP_REPEAT_MS;
        }
        ::Sleep(10);
    }
    return true;
}

ErrorID CBackupKernel::Start()
{
    TRACED_OPERATION("ErrorID CBackupKernel::Start()");
    ErrorID nResult = m_channel.Open(false);
    if (nResult != ERR_OK)
        return nResult;
    // The one engine of the session: copies that an engine killed in the middle of an operation
    // left in the temporary folder go now, as nothing else would remove them.
    RemoveLeftoversOfEndedProcesses(m_environment.strTempFolder);
    LoadSettings();
    if (CBackupRunMark::TakeLeftOver(m_environment.strDataFile))
        ReportCutOffBackup();
    return StartThread(&CBackupKernel::ProcessMessages, false);
}

void CBackupKernel::ReportCutOffBackup()
{
    TRACED_OPERATION("void CBackupKernel::ReportCutOffBackup()");
    CCritSecLock lock(m_lock);
    // A set forgotten since has nothing to check.
    if (m_item.props.source.IsEmpty() || StartWorker(&CBackupKernel::RunRefreshAfterCutOff) != ERR_OK)
    {
        LogCutOffBackup();
        m_progress.SetOutcome(OPERATION_ERROR, kBackupCutOffText);
    }
}

// The log ends with what the status says: the cut-off backup, after the lines of the refresh
// that checked its records.
void CBackupKernel::LogCutOffBackup()
{
    TRACED_OPERATION("void CBackupKernel::LogCutOffBackup()");
    CFileStream file;
    CFileLog log;
    if (OpenLog(true, log, file) != ERR_OK)
        return;
    log.Separator(LOG_SEPARATOR_LINE);
    log.LogError(LOG_CATEGORY_HEADLINE, kBackupCutOffText, 0);
    log.Separator(LOG_SEPARATOR_LINE | LOG_SEPARATOR_END);
}

ErrorID CBackupKernel::Stop()
{
    TRACED_OPERATION("ErrorID CBackupKernel::Stop()");
    ::InterlockedExchange(&m_bStopping, TRUE);
    m_channel.Close();
    ::SetEvent(m_hStopEvent);
    return ERR_OK;
}

ErrorID CBackupKernel::Run()
{
    TRACED_OPERATION("ErrorID CBackupKernel::Run()");
    ::WaitForSingleObject(m_hStopEvent, INFINITE);
    bool bUnused = false, bResult = false;
    StopBackup(bUnused, bResult);
    return ERR_OK;
}

ErrorID CBackupKernel::Backup()
{
    TRACED_OPERATION("ErrorID CBackupKernel::Backup()");
    bool bResult = false;
    return StartBackup(CBackupFilter(), bResult);
}

ErrorID CBackupKernel::Abort()
{
    TRACED_OPERATION("ErrorID CBackupKernel::Abort()");
    bool bUnused = false, bResult = false;
    return StopBackup(bUnused, bResult);
}

bool CBackupKernel::IsBusy()
{
    return !IsIdleOperationState(m_progress.GetState());
}

bool CBackupKernel::IsError()
{
    return m_progress.GetState() == OPERATION_ERROR;
}

bool CBackupKernel::OnTimer(LPVOID)
{
    TRACED_OPERATION("bool CBackupKernel::OnTimer(LPVOID pData)");
    // A time that comes while an operation runs is not made up: the job goes on to its next run.
    if (IsIdleOperationState(m_progress.GetState()))
    {
        bool bResult = false;
        StartBackup(CBackupFilter(), bResult);
    }
    return true;
}

// An operation reports its end before its worker has saved the records it leaves: a request that
// comes in that moment (a click on Backup as soon as a refresh says it is finished) waits for the
// worker's last steps instead of being refused as busy. The caller holds the lock once, and the
// wait leaves it: a worker takes it in its own first steps (a new backup keeps the set's identity
// and takes the pending clean-up before its operation shows), and held here it would stall that
// worker, and the request with it, until the wait gave up.
bool CBackupKernel::IsIdle()
{
    const DWORD kFinishingWorkerMs = 10000;
    for (const DWORD dwStart = ::GetTickCount();;)
    {
        if (::InterlockedCompareExchange(&m_bStopping, FALSE, FALSE) || !IsIdleOperationState(m_progress.GetState()))
            return false;
        if (::InterlockedCompareExchange(&m_nWorkers, 0, 0) == 0)
            return true;
        if (::GetTickCount() - dwStart >= kFinishingWorkerMs)
            return false;
        LeaveTheLockWhileAWorkerFinishes();
    }
}

void CBackupKernel::LeaveTheLockWhileAWorkerFinishes()
{
    TRACED_OPERATION("void CBackupKernel::LeaveTheLockWhileAWorkerFinishes()");
    m_lock.Leave();
    ::Sleep(10);
    m_lock.Enter();
}

ErrorID CBackupKernel::StartThread(KernelThreadFunction pFunction, bool bWorker)
{
    KernelThreadStart* pStart = new (std::nothrow) KernelThreadStart{pFunction, this, bWorker};
    if (pStart == nullptr)
        return ErrorFromWin32(ERROR_OUTOFMEMORY);
    ::InterlockedIncrement(&m_nActiveThreads);
    if (bWorker)
        ::InterlockedIncrement(&m_nWorkers);
    if (!StartSecureThread(&CBackupKernel::ThreadProc, pStart))
    {
        const ErrorID nError = LastErrorID();
        if (bWorker)
            ::InterlockedDecrement(&m_nWorkers);
        ::InterlockedDecrement(&m_nActiveThreads);
        delete pStart;
        return nError != ERR_OK ? nError : ERR_UNSPECIFIED;
    }
    return ERR_OK;
}

unsigned __stdcall CBackupKernel::ThreadProc(void* pArg)
{
    KernelThreadStart* pStart = static_cast<KernelThreadStart*>(pArg);
    SetSystemCodePageLocale();
    CBackupKernel* pKernel = pStart->pKernel;
    const bool bWorker = pStart->bWorker;
    unsigned nResult = 0;
    try
    {
        nResult = (pKernel->*(pStart->pFunction))();
    }
    catch (const std::bad_alloc&)
    {
        nResult = (unsigned)ErrorFromWin32(ERROR_OUTOFMEMORY);
    }
    delete pStart;
    if (bWorker)
    {
        // A stop ends this worker's steps, not what the request thread asks meanwhile.
        pKernel->m_operationStop.Reset();
        ::InterlockedDecrement(&pKernel->m_nWorkers);
    }
    // The last touch of the kernel: its destructor may go on once the count reaches 0.
    ::InterlockedDecrement(&pKernel->m_nActiveThreads);
    return nResult;
}

ErrorID CBackupKernel::StartWorker(KernelThreadFunction pFunction)
{
    // The caller holds m_lock and has passed the idle guard.
    m_operationStop.Reset();
    // The registry editor that the worker's records run ends on the worker's stop.
    m_item.fileInfo.SetStopEvent(m_operationStop.GetEvent());
    m_remoteItem.fileInfo.SetStopEvent(m_operationStop.GetEvent());
    return StartThread(pFunction, true);
}

bool CBackupKernel::HasPendingCleanup()
{
    CCritSecLock lock(m_lock);
    return m_pCleanupAction != nullptr;
}

void CBackupKernel::CopyItem(CBackupItem& item)
{
    CCritSecLock lock(m_lock);
    item.props = m_item.props;
    item.props.config.strPassword = m_item.props.config.strPassword;
    item.fileInfo = m_item.fileInfo;
    item.stLastRun = m_item.stLastRun;
    item.strIdentity = m_item.strIdentity;
}
