#pragma once
// CBackupKernel: the heart of the engine. It owns the one backup set (configuration, record of
// backed-up files, last run) and its settings file, serves the numbered requests of the user's
// program over the request channel, runs one long operation at a time on a worker thread while
// the request thread keeps answering status and listing requests, and fires scheduled backups.
//
// Threads: the request thread (ProcessMessages) and at most one worker are counted in
// m_nActiveThreads; a request that would start an operation passes the idle guard and counts its
// worker under m_lock, so the request thread, the tray and the scheduler never start two. The
// configuration changes only under m_lock while no worker is counted.

#include "engine/BackupItem.h"
#include "engine/BasicProgressControl.h"
#include "engine/DestinationCleanup.h"
#include "engine/FileLog.h"
#include "engine/KernelManager.h"
#include "engine/OperationStop.h"
#include "engine/Scheduler.h"
#include "foundation/AutoHandle.h"
#include "foundation/CritSec.h"
#include "foundation/FileStream.h"
#include "foundation/HostInfo.h"
#include "foundation/RestoreTarget.h"
#include "foundation/SharedMemChannel.h"
#include "foundation/Streams.h"
#include "model/BackupSource.h"
#include "model/RegistryValue.h"
#include "model/SystemClock.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class CTransferEngine;

// Where the kernel keeps its files and finds its peers. The engine uses the defaults; tests give
// every kernel folders, channel names and a registry value of its own.
struct KernelEnvironment
{
    KernelEnvironment();

    std::string strDataFile;      // the settings file "backup.vkd"
    std::string strLogFile;       // "backup.log"
    std::string strTempFolder;    // ends with "\"; a downloaded configuration lands here
    std::string strChannelPrefix; // put before the channel's object names; empty for the engine
    RegValueInfo passwordValue;   // the stored encryption password ("pwd" of "Settings")
    const ISystemClock* pScheduleClock;
};

class CBackupKernel;
typedef unsigned (CBackupKernel::*KernelThreadFunction)();

struct KernelThreadStart
{
    KernelThreadFunction pFunction;
    CBackupKernel* pKernel;
    bool bWorker;
};

class CBackupKernel : public ITimerClient
{
public:
    // Without a manager of the caller's the kernel runs its operations through CBackupManager.
    explicit CBackupKernel(const KernelEnvironment& environment = KernelEnvironment(),
                           std::unique_ptr<IKernelManager> pManager = nullptr);
    // Waits (a limited time) for the counted threads before the members go.
    virtual ~CBackupKernel();

    CBackupKernel(const CBackupKernel&) = delete;
    CBackupKernel& operator=(const CBackupKernel&) = delete;

    bool OnTimer(LPVOID pData) override;

    // Life of the kernel.
    ErrorID Start();
    ErrorID Stop();
    ErrorID Run();
    ErrorID Backup();
    ErrorID Abort();
    bool IsBusy();
    bool IsError();
    // True once every counted thread has ended, or false after the time limit.
    bool WaitForThreads(DWORD dwMilliseconds);

    // The request thread and one exchange.
    unsigned ProcessMessages();
    ErrorID ProcessMessage(CSharedMemChannel& channel);
    ErrorID DispatchCommand(ISerialStream64In& request, ISerialStream64Out& reply);

    // Requests 1-19.
    ErrorID SetProperties(const CStaticProperties& props, bool& bResult);
    ErrorID SetPropertiesNoCleanup(const CStaticProperties& props, bool& bResult);
    ErrorID GetProperties(const bool&, CStaticProperties& props);
    ErrorID StartBackup(const CBackupFilter& filter, bool& result);
    ErrorID StopBackup(const bool&, bool& result);
    ErrorID GetStatus(const bool&, COperationStatus& status);
    ErrorID Refresh(const CBackupFilter& filter, bool&);
    ErrorID GetFolderList(const std::string& path, std::vector<CFileInfo>& info);
    ErrorID GetFileInfo(const std::list<SourceInfo>& source, std::vector<CFileInfo>& info);
    ErrorID Restore(const CRestoreTarget& target, bool&);
    ErrorID GetRemoteConfig(const HostInfo& h, bool&);
    ErrorID GetRemoteConfigRoots(const bool&, std::vector<CFileInfo>& info);
    ErrorID RestoreRemote(const CRestoreTarget& target, bool&);
    ErrorID GetRemoteProperties(const bool&, CStaticProperties& props);
    ErrorID SetRemoteProperties(const CStaticProperties& props, bool& bResult);
    ErrorID RemoveFromBackupSet(const FileInfoList& lst, bool&);
    ErrorID Export(const std::string& path, bool&);
    ErrorID Import(const std::string& path, bool&);
    ErrorID HoldsCopies(const bool&, bool& bHolds);

    // Configuration.
    ErrorID SetPropertiesImpl(const CStaticProperties& props, bool bCleanup);
    ErrorID LoadSettings();
    ErrorID SaveSettings();
    void ApplyChanges();
    // Gives the set an identity when it has none yet, and keeps it in the settings file.
    void KeepSetIdentity();
    // Moves a settings file that could not be read aside and says so.
    // strProblem says what is wrong with the settings file; the rest of the message is added.
    void KeepUnreadableSettings(const std::string& strProblem, ErrorID nReason);
    // A change or an item refused at the engine's door (a name leading outside the destination, a
    // folder that is no full path): the log says which and why.
    void LogRefusedConfiguration(const std::string& strText, ErrorID nReason);
    // A pending clean-up belongs to the set that asked for it: the set is being replaced, and the
    // log says what stays at the old place.
    void DropPendingCleanup();
    // The first item whose record would be stored under a name outside the destination.
    const SourceInfo* FindItemNamedOutside(const std::list<SourceInfo>& items);
    // The last run and the counts of the records just read, for the status until an operation
    // counts them again.
    void ShowReadRecords();
    // A backup was running when the engine last ended: says so and checks the records again.
    void ReportCutOffBackup();
    unsigned RunRefreshAfterCutOff();
    void LogCutOffBackup();

    // What tests and the tray look at.
    CBasicProgressControl& GetProgress() { return m_progress; }
    CScheduler& GetScheduler() { return m_scheduler; }
    bool HasPendingCleanup();
    // A copy of the set, taken under the kernel's lock.
    void CopyItem(CBackupItem& item);
    const KernelEnvironment& GetEnvironment() const { return m_environment; }

private:
    // Idle guard and thread start.
    bool IsIdle();
    // One slice of that wait, traced: a report shows a request that waits for a worker.
    void LeaveTheLockWhileAWorkerFinishes();
    ErrorID StartThread(KernelThreadFunction pFunction, bool bWorker);
    static unsigned __stdcall ThreadProc(void* pArg);
    ErrorID StartWorker(KernelThreadFunction pFunction);
    // The same for a restore operation, whose state is busy from the request on; the name is the
    // one its status texts give it (empty: "Restore").
    ErrorID StartBusyWorker(KernelThreadFunction pFunction, const char* pszName = "");

    // Workers.
    unsigned RunBackup();
    unsigned RunCleanup();
    unsigned RunRestore();
    unsigned RunRestoreRemote();
    unsigned RunRefresh();
    unsigned RunGetRemoteConfig();
    ErrorID OpenLog(bool bAppend, CFileLog& log, CFileStream& file);
    // Runs the pending clean-up unless it waits for a backup of the whole set and none has just
    // succeeded; the number of its deletions that failed or were refused (0 when nothing ran).
    int RunPendingCleanup(ILog& log, bool bBackupSucceeded);
    ErrorID DownloadRemoteConfig(ILog& log, CBackupItem& item);

    std::string ReadStoredPasswordText();
    // The stored password decoded when the configuration encrypts; empty otherwise.
    std::string ReadPasswordOfSet(const CBackupConfig& config);

    // First, so that it outlives everything a late thread may still reach through the kernel.
    CCritSec m_lock;
    volatile LONG m_nActiveThreads;
    // The workers among them. The guard looks at these rather than at "more than the request
    // thread": an engine whose channel could not be opened has no request thread, and a second
    // tray or scheduled backup must be refused there as well.
    volatile LONG m_nWorkers;
    // Set by Stop and the destructor: from then on no operation starts, so that none runs while
    // the kernel's members go.
    volatile LONG m_bStopping;
    KernelEnvironment m_environment;
    CSharedMemChannel m_channel;
    CBasicProgressControl m_progress;
    CBackupItem m_item;
    std::unique_ptr<IKernelManager> m_pManager;
    CBackupFilter m_filter;
    CAutoHandle m_hStopEvent;
    CScheduler m_scheduler;
    CRestoreTarget m_target;
    HostInfo m_remoteHost;
    // The steps of the running worker that wait outside its script (a configuration download, a
    // clean-up, a verification's start, the registry editor), which StopBackup ends.
    COperationStop m_operationStop;
    CBackupItem m_remoteItem;
    std::unique_ptr<IPendingCleanup> m_pCleanupAction;
};
