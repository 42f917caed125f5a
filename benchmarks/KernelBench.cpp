// Measures the kernel's answers as the user's program sees them, from a client process: the round
// trip of request 6 (status) and of request 8 (the listing of a folder of 10,000 files), with no
// operation running and while a backup runs.
//   KernelBench                           runs the measurements (starts its own kernel process)
//   KernelBench server <prefix> <folder>  the kernel, whose backups run until they are stopped

#include "engine/BackupKernel.h"
#include "engine/KernelCommand.h"
#include "foundation/BufferStream.h"
#include "foundation/Event.h"
#include "foundation/FileHandle.h"
#include "foundation/FileInfo.h"
#include "foundation/OperationStatus.h"
#include "foundation/SharedMemChannel.h"
#include "foundation/Tracer.h"
#include "model/BackupSourceRecord.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "BenchClock.h"

namespace
{
// One program plays both sides of the measurement. RunClient builds a folder of files, starts the
// same executable again in server mode and talks to it through a shared-memory channel, while
// RunServer hosts the kernel with CBenchManager in place of a real backup. Both sides derive their
// event and channel names from one prefix: "ready" lets the client open the channel, "quit" lets
// the server shut down. The order in RunClient matters: settings go first, then the idle figures,
// then a backup that stays blocked during the second set of figures, and the folder goes last.
const int FOLDER_FILES = 10000;
const int STATUS_ROUNDS = 500;
const int LISTING_ROUNDS = 30;

// A backup that runs until it is stopped; everything else ends at once.
class CBenchManager : public IKernelManager
{
public:
    CBenchManager() { m_stop.Create(true, false); }
    ErrorID RunBackup(ILog&, CBasicProgressControl& progress, CBackupItem&, const CBackupFilter&) override
    {
        // Stop leaves the event set, so without this reset a backup started after a stopped one
        // would end at once.
        m_stop.Reset();
        progress.Begin(OPERATION_BACKUP);
        // Holds the calling thread without using the processor, so Stop has to come from another
        // thread. Begin has already run, so progress stands between its Begin and End for the
        // whole wait.
        m_stop.Wait();
        progress.End(ERR_CANCELLED);
        return ERR_CANCELLED;
    }
    ErrorID Refresh(ILog&, CBasicProgressControl&, CBackupItem&, const CBackupFilter&, bool) override { return ERR_OK; }
    ErrorID Restore(ILog&, CBasicProgressControl&, CBackupItem&, const CRestoreTarget&) override { return ERR_OK; }
    // Wakes RunBackup and returns without waiting for it to finish.
    ErrorID Stop() override
    {
        m_stop.Set();
        return ERR_OK;
    }

private:
    CEvent m_stop;
};

// Keeps the kernel's data, log and temporary files inside the benchmark's folder. File names are
// appended directly, so strFolder must end with a backslash. The registry key carries the prefix,
// which gives each run a key of its own that RunServer can delete whole.
KernelEnvironment BenchEnvironment(const std::string& strPrefix, const std::string& strFolder)
{
    KernelEnvironment environment;
    environment.strDataFile = strFolder + "backup.vkd";
    environment.strLogFile = strFolder + "backup.log";
    environment.strTempFolder = strFolder;
    environment.strChannelPrefix = strPrefix;
    environment.passwordValue =
        RegValueInfo(HKEY_CURRENT_USER, ("SOFTWARE\\Halvorix\\VaultkeepBench\\" + strPrefix).c_str(), "pwd");
    return environment;
}

// Runs the kernel from start to shutdown in the child process. A failed start returns 3 without
// setting "ready", and the client then gives up when its own wait of 30 seconds runs out.
int RunServer(const std::string& strPrefix, const std::string& strFolder)
{
    RegisterTracedThread();
    CBackupKernel kernel(BenchEnvironment(strPrefix, strFolder), std::make_unique<CBenchManager>());
    if (kernel.Start() != ERR_OK)
        return 3;
    CEvent ready, quit;
    // These names must match the ones RunClient builds, so that both processes share the same two
    // events.
    ready.Create(true, false, (strPrefix + "ready").c_str());
    quit.Create(true, false, (strPrefix + "quit").c_str());
    // Set only once the kernel has started, because the client opens its channel as soon as this
    // wakes it.
    ready.Set();
    quit.Wait();
    kernel.Stop();
    kernel.Run();
    kernel.WaitForThreads(20000);
    // Comes after the wait for the kernel's threads and removes the key that BenchEnvironment
    // named for this run.
    kernel.GetEnvironment().passwordValue.DeleteKey();
    return 0;
}

// The client's end of the channel. It is strictly synchronous: a request is sent and its reply
// received before the next one goes out.
class CBenchClient
{
public:
    // The prefix must be in place before Open and must equal the strChannelPrefix given to the
    // server's kernel.
    explicit CBenchClient(const std::string& strPrefix) { m_channel.SetObjectNamePrefix(strPrefix); }
    bool Open() { return m_channel.Open(true) == ERR_OK; }

    // A request is the command number followed by whatever write puts behind it. The result covers
    // Send and Receive alone; what the kernel answered stays unread in reply. If Send fails, no
    // reply is awaited.
    template <typename TWrite>
    ErrorID Request(int32_t nCommand, TWrite write, CBufferStream& reply)
    {
        CBufferStream request;
        WriteInt(&request, nCommand);
        write(&request);
        ErrorID nResult = m_channel.Send(request);
        if (nResult == ERR_OK)
            nResult = m_channel.Receive(reply);
        return nResult;
    }

    // Median and worst round trip in milliseconds.
    template <typename TWrite>
    bool Measure(int nRounds, int32_t nCommand, TWrite write, double& dMedian, double& dWorst, size_t& nReplySize)
    {
        std::vector<double> times;
        for (int i = 0; i < nRounds; ++i)
        {
            // A new stream each round keeps the reported length that of one reply and not a
            // running total.
            CBufferStream reply;
            // The clock starts before Request, so building the request counts towards the round
            // trip.
            const double dStart = NowMs();
            const ErrorID nResult = Request(nCommand, write, reply);
            if (nResult != ERR_OK)
            {
                std::printf("request %d failed with 0x%08X\n", (int)nCommand, (unsigned)nResult);
                return false;
            }
            times.push_back(NowMs() - dStart);
            nReplySize = reply.GetLength();
        }
        std::sort(times.begin(), times.end());
        // With an even count this takes the upper of the two middle values: for 500 rounds index
        // 250, for 30 rounds index 15. nRounds must be at least 1, since an empty vector has
        // neither a middle nor a last element.
        dMedian = times[times.size() / 2];
        dWorst = times.back();
        return true;
    }

    CSharedMemChannel m_channel;
};

// Returns the folder with its trailing backslash, which the callers rely on when they append
// names. The process id in the name keeps runs at the same time apart.
std::string MakeFolder()
{
    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    const std::string strFolder = std::string(szTemp) + "vk_kernel_bench_" + std::to_string(::GetCurrentProcessId()) + "\\";
    ::CreateDirectoryA(strFolder.c_str(), nullptr);
    ::CreateDirectoryA((strFolder + "files").c_str(), nullptr);
    for (int i = 0; i < FOLDER_FILES; ++i)
    {
        const std::string strPath = strFolder + "files\\document" + std::to_string(i) + ".txt";
        // The files stay empty, since a listing reads directory entries and not contents.
        CFileHandle file;
        file.Create(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    }
    return strFolder;
}

// Takes both measurements in one state of the kernel; pszWhen merely labels the lines. If Measure
// fails it has printed the reason itself, and that line of figures is left out.
void Report(CBenchClient& client, const std::string& strFiles, const char* pszWhen)
{
    double dMedian = 0, dWorst = 0;
    size_t nSize = 0;
    auto flag = [](ISerialStream64Out* p) { return WriteBool(p, false); };
    if (client.Measure(STATUS_ROUNDS, KernelCommand::GetStatus, flag, dMedian, dWorst, nSize))
        std::printf("request 6 (status), %s: median %.3f ms, worst %.3f ms (%d rounds)\n", pszWhen, dMedian, dWorst,
                    STATUS_ROUNDS);
    auto path = [&](ISerialStream64Out* p) { return WriteString(p, strFiles); };
    if (client.Measure(LISTING_ROUNDS, KernelCommand::GetFolderList, path, dMedian, dWorst, nSize))
        std::printf("request 8 (%d files), %s: median %.2f ms, worst %.2f ms, reply %zu bytes (%d rounds)\n",
                    FOLDER_FILES, pszWhen, dMedian, dWorst, nSize, LISTING_ROUNDS);
}

// The platform's floor for request 8: one listing of the folder with FindFirstFileA/FindNextFileA,
// which the engine must make to show what lies there now. Median of the rounds, in ms.
double ListingFloor(const std::string& strFiles)
{
    std::vector<double> times;
    for (int i = 0; i < LISTING_ROUNDS; ++i)
    {
        const double dStart = NowMs();
        WIN32_FIND_DATAA data;
        HANDLE hFind = ::FindFirstFileA((strFiles + "*.*").c_str(), &data);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            // The loop body is empty on purpose: fetching the entries is the whole cost being
            // timed.
            while (::FindNextFileA(hFind, &data))
            {
            }
            ::FindClose(hFind);
        }
        times.push_back(NowMs() - dStart);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Deletes by name what MakeFolder created and the kernel's two files. RemoveDirectoryA takes only
// empty folders, so files go first, then the inner folder, then the outer one.
void RemoveFolder(const std::string& strFolder)
{
    for (int i = 0; i < FOLDER_FILES; ++i)
        ::DeleteFileA((strFolder + "files\\document" + std::to_string(i) + ".txt").c_str());
    for (const char* pszName : {"backup.vkd", "backup.log"})
        ::DeleteFileA((strFolder + pszName).c_str());
    ::RemoveDirectoryA((strFolder + "files").c_str());
    ::RemoveDirectoryA(strFolder.c_str());
}

// Returns 2 if the server process cannot be started, 3 if it is not ready within 30 seconds and 4
// if the channel does not open.
int RunClient()
{
    char szProgram[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, szProgram, MAX_PATH);
    const char* pszProgram = szProgram;
    const std::string strPrefix = "VaultkeepBench_Kernel_" + std::to_string(::GetCurrentProcessId()) + "_";
    std::printf("creating %d files...\n", FOLDER_FILES);
    const std::string strFolder = MakeFolder();
    CEvent ready, quit;
    ready.Create(true, false, (strPrefix + "ready").c_str());
    quit.Create(true, false, (strPrefix + "quit").c_str());

    // Becomes argv[1] to argv[3] of the child, which main checks for. The program's path is quoted
    // because it may contain blanks.
    std::string strCommand = std::string("\"") + pszProgram + "\" server " + strPrefix + " " + strFolder;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessA(pszProgram, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return 2;
    CAutoHandle process(info.hProcess), thread(info.hThread);
    if (ready.Wait(30000) != WAIT_OBJECT_0)
        return 3;
    CBenchClient client(strPrefix);
    if (!client.Open())
        return 4;

    // Describes a job from the folder of files to a local destination. CBenchManager copies
    // nothing, so the job only gives the kernel settings to work with.
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = strFolder + "dest\\";
    props.source.AddRoot(strFolder + "files", false);
    CBufferStream reply;
    client.Request(KernelCommand::SetProperties,
                   [&](ISerialStream64Out* p) { return WriteStaticProperties(p, SERIAL_VERSION, props); }, reply);
    ::Sleep(500);

    const std::string strFiles = strFolder + "files\\";
    std::printf("listing floor (%d files, FindFirstFileA/FindNextFileA in this process): median %.2f ms\n",
                FOLDER_FILES, ListingFloor(strFiles));
    Report(client, strFiles, "idle");
    CBufferStream started;
    // The reply arrives while the backup is still running, since nothing ends the backup before
    // StopBackup below.
    client.Request(KernelCommand::StartBackup,
                   [](ISerialStream64Out* p) { return WriteBackupSource(p, SERIAL_VERSION, CBackupFilter()); }, started);
    ::Sleep(200);
    Report(client, strFiles, "backup running");
    CBufferStream stopped;
    client.Request(KernelCommand::StopBackup, [](ISerialStream64Out* p) { return WriteBool(p, false); }, stopped);

    client.m_channel.Close();
    // Lets RunServer past its wait. The process is then given up to 30 seconds to end, because
    // files it still holds open could not be deleted by RemoveFolder.
    quit.Set();
    ::WaitForSingleObject(process, 30000);
    RemoveFolder(strFolder);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // With fewer than three arguments after the program name, even "server" falls through to the
    // client.
    if (argc >= 4 && std::string(argv[1]) == "server")
        return RunServer(argv[2], argv[3]);
    return RunClient();
}
