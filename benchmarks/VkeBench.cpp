// Times whole operations of the real engine program "vke.exe", driven over the channel with the
// user's program's own requests, as a user's backups run. Each command starts the engine of the
// build with no settings (a first start), runs its operations, ends the engine through vkstop and
// prints one line of "name=value" figures:
//   VkeBench local TREE STORE RESTORE
//       a full backup of the folder TREE into the folder STORE, then a restore of the whole set
//       into the folder RESTORE: backup_s, restore_s
//   VkeBench ftp TREE PORT USER PASSWORD FOLDER
//       a full backup of TREE to the FTP server on 127.0.0.1:PORT, into FOLDER: backup_s
//   VkeBench sftp TREE PORT USER PASSWORD FOLDER
//       the same to the SFTP server on 127.0.0.1:PORT, logging in with the password
//   VkeBench nochange TREE STORE
//       a full backup of TREE into STORE, then two backups with nothing changed: first_s, and
//       nochange_s, the better of the two
// Each time is split in three: until the engine takes the request (a new set is compared with the
// record first), the operation itself, and the refresh of the set that follows it with the saving
// of the settings (seen when the status shows the refresh): backup_wait, backup_run and
// backup_refresh for backup_s, and so on.
// Every line also gives the engine's peak working set (peak_ws_mb), as the system reports it for
// the engine's process, and the counts of files in the set's record and of those backed up.
// A backup's time runs from the request that sends the set to the end of the backup: a new set is
// compared with the record before its first backup may start, and a user waits for both.

#include "tests/engine/vke/VkeEngine.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace VkeTest;

namespace
{
// The three parts of one operation's time, in seconds.
struct Times
{
    double dWait = 0;
    double dRun = 0;
    double dRefresh = 0;
    double Total() const { return dWait + dRun + dRefresh; }
};

// A backup of the large sets takes minutes; this only ends a run that hangs.
const DWORD BENCH_OPERATION_TIMEOUT_MS = 30 * 60 * 1000;
const DWORD POLL_MS = 50;

double NowSeconds()
{
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return (double)counter.QuadPart / (double)frequency.QuadPart;
}

class CBenchRun
{
public:
    ~CBenchRun()
    {
        if (m_bStarted)
            Stop();
    }

    bool Start()
    {
        ForgetEngineData();
        if (!m_engine.Start())
            return Fail("the engine did not start");
        m_bStarted = true;
        if (m_client.Connect() != ERR_OK)
            return Fail("the engine's channel did not open");
        return true;
    }

    // Sends the set and backs it up; the time runs from the request that sends the set.
    bool Backup(const CStaticProperties& props, Times& times)
    {
        const double dStart = NowSeconds();
        const ErrorID nSent = m_client.Request(KernelCommand::SetPropertiesNoCleanup, props);
        if (nSent != ERR_OK)
            return Fail("the set was refused", nSent);
        return BackupAgain(dStart, times);
    }

    // A backup of the set the engine has; the time runs from dStart.
    bool BackupAgain(double dStart, Times& times)
    {
        return StartOperation(KernelCommand::StartBackup, CBackupFilter()) && WaitForEndOf("Backup", dStart, times);
    }

    // Restores the set's roots into the folder.
    bool Restore(const std::string& strTarget, Times& times)
    {
        const double dStart = NowSeconds();
        FileInfoReply roots;
        const ErrorID nListed = m_client.Request(KernelCommand::GetFolderList, std::string(), roots);
        if (nListed != ERR_OK || roots.empty())
            return Fail("the set's roots were not listed", nListed);
        CRestoreTarget target;
        for (const CFileInfo& root : roots)
            target.AddItem(root);
        target.SetDestination(strTarget);
        return StartOperation(KernelCommand::Restore, target) && WaitForEndOf("Restore", dStart, times);
    }

    // The files of the set's record and those of them that are backed up, by the engine's own
    // listing of each folder; false when a listing failed.
    bool CountFiles(int& nFiles, int& nBackedUp, const std::string& strFolder = std::string())
    {
        FileInfoReply items;
        if (m_client.Request(KernelCommand::GetFolderList, strFolder, items) != ERR_OK)
            return false;
        for (const CFileInfo& item : items)
        {
            if (item.nType == SourceInfo::Folder)
            {
                if (!CountFiles(nFiles, nBackedUp, item.strLocalPath))
                    return false;
                continue;
            }
            ++nFiles;
            if (item.nState == FILE_STATE_BACKED_UP)
                ++nBackedUp;
        }
        return true;
    }

    double PeakWorkingSetMegabytes()
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        if (!::GetProcessMemoryInfo(m_engine.Process().Process(), &counters, sizeof(counters)))
            return -1;
        return counters.PeakWorkingSetSize / 1048576.0;
    }

    // Ends the engine as the user's shut-down helper does.
    bool Stop()
    {
        m_bStarted = false;
        m_client.Channel().Close();
        if (!RunVkStop() || m_engine.WaitForEnd() != 0)
        {
            m_engine.Kill();
            return Fail("the engine did not end through vkstop");
        }
        return true;
    }

private:
    static bool Fail(const char* pszWhat, ErrorID nCode = ERR_OK)
    {
        std::fprintf(stderr, "%s (0x%08lX)\n", pszWhat, (unsigned long)nCode);
        return false;
    }

    // The engine refuses a long operation while it is busy (with the comparison of a new set,
    // say); the request is sent again until it is taken.
    template <typename TArgument>
    bool StartOperation(int nCommand, const TArgument& argument)
    {
        ErrorID nStarted = ERR_NOT_OPEN;
        WaitFor([&] { return (nStarted = m_client.Request(nCommand, argument)) != ERR_NOT_OPEN; },
                BENCH_OPERATION_TIMEOUT_MS);
        m_dTaken = NowSeconds();
        return nStarted == ERR_OK || Fail("the operation was refused", nStarted);
    }

    // Waits until the engine is idle again, then checks that the operation whose status text
    // begins with the name finished. The engine counts its worker from the moment it takes the
    // request until the operation, its follow-up refresh and the saving of the settings are done;
    // until then it refuses a request that needs an idle engine, such as the removal of no items
    // from the set, which changes nothing. The status alone may still show the end of the
    // operation before, or the end of this one before the refresh that follows it.
    bool WaitForEndOf(const std::string& strOperation, double dStart, Times& times)
    {
        double dRefresh = 0;
        const bool bIdle = WaitForPolled([&] {
            if (dRefresh == 0 && m_client.Status().nState == OPERATION_REFRESH)
                dRefresh = NowSeconds();
            return m_client.Request(KernelCommand::RemoveFromBackupSet, FileInfoList()) != ERR_NOT_OPEN;
        });
        const double dEnd = NowSeconds();
        if (dRefresh == 0)
            dRefresh = dEnd;
        times.dWait = m_dTaken - dStart;
        times.dRun = dRefresh - m_dTaken;
        times.dRefresh = dEnd - dRefresh;
        const COperationStatus status = m_client.Status();
        if (!bIdle || status.nState != OPERATION_FINISHED ||
            status.strStatus.compare(0, strOperation.size(), strOperation) != 0)
        {
            std::fprintf(stderr, "%s ended in state %d: %s\n", strOperation.c_str(), (int)status.nState,
                         status.strStatus.c_str());
            return false;
        }
        return true;
    }

    // Polls less often than the tests do: the requests must not slow the run they time.
    bool WaitForPolled(const std::function<bool()>& condition)
    {
        for (const DWORD dwStart = ::GetTickCount(); !condition(); ::Sleep(POLL_MS))
            if (::GetTickCount() - dwStart >= BENCH_OPERATION_TIMEOUT_MS)
                return false;
        return true;
    }

    CEngine m_engine;
    CClient m_client;
    bool m_bStarted = false;
    double m_dTaken = 0;
};

CStaticProperties FolderSet(const std::string& strTree, const std::string& strStore)
{
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = strStore + (strStore.back() == '\\' ? "" : "\\");
    props.config.nOptions = 0;
    props.source.AddRoot(strTree, false);
    return props;
}

void PrintFigures(CBenchRun& run, const char* pszName, const std::string& strTimes)
{
    int nFiles = 0, nBackedUp = 0;
    if (!run.CountFiles(nFiles, nBackedUp))
        nFiles = nBackedUp = -1;
    std::printf("name=%s %s files=%d backed_up=%d peak_ws_mb=%.1f\n", pszName, strTimes.c_str(), nFiles, nBackedUp,
                run.PeakWorkingSetMegabytes());
    std::fflush(stdout);
}

// "NAME_s=... NAME_wait=... NAME_run=... NAME_refresh=..."
std::string Seconds(const char* pszName, const Times& times)
{
    char szText[160];
    std::snprintf(szText, sizeof(szText), "%s_s=%.3f %s_wait=%.3f %s_run=%.3f %s_refresh=%.3f", pszName, times.Total(),
                  pszName, times.dWait, pszName, times.dRun, pszName, times.dRefresh);
    return szText;
}

int Local(const std::string& strTree, const std::string& strStore, const std::string& strRestore)
{
    CBenchRun run;
    Times backup, restore;
    if (!run.Start() || !run.Backup(FolderSet(strTree, strStore), backup) || !run.Restore(strRestore, restore))
        return 1;
    PrintFigures(run, "local", Seconds("backup", backup) + " " + Seconds("restore", restore));
    return run.Stop() ? 0 : 1;
}

int ServerBackup(HostInfo::ProtocolType nProtocol, char** argv)
{
    CStaticProperties props = FolderSet(argv[0], "unused");
    props.host.nProtocol = nProtocol;
    props.host.strHost = "127.0.0.1";
    props.host.nPort = std::atoi(argv[1]);
    props.host.strUser = argv[2];
    props.host.strPassword = argv[3];
    props.host.strFolder = argv[4];
    props.host.nAuthMethod = HostInfo::AUTH_PASSWORD;
    CBenchRun run;
    Times backup;
    if (!run.Start() || !run.Backup(props, backup))
        return 1;
    PrintFigures(run, nProtocol == HostInfo::PROTOCOL_SFTP ? "sftp" : "ftp", Seconds("backup", backup));
    return run.Stop() ? 0 : 1;
}

int NoChange(const std::string& strTree, const std::string& strStore)
{
    CBenchRun run;
    Times first, noChange, again;
    if (!run.Start() || !run.Backup(FolderSet(strTree, strStore), first) || !run.BackupAgain(NowSeconds(), noChange) ||
        !run.BackupAgain(NowSeconds(), again))
        return 1;
    PrintFigures(run, "nochange",
                 Seconds("first", first) + " " + Seconds("nochange", again.Total() < noChange.Total() ? again : noChange));
    return run.Stop() ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    if (strCommand == "local" && argc == 5)
        return Local(argv[2], argv[3], argv[4]);
    if ((strCommand == "ftp" || strCommand == "sftp") && argc == 7)
        return ServerBackup(strCommand == "sftp" ? HostInfo::PROTOCOL_SFTP : HostInfo::PROTOCOL_FTP, argv + 2);
    if (strCommand == "nochange" && argc == 4)
        return NoChange(argv[2], argv[3]);
    std::fprintf(stderr, "usage: VkeBench local|ftp|sftp|nochange ...\n");
    return 2;
}
