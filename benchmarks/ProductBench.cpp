// Times a full backup and a restore after loss of the folder TREE, as a user starts them from the
// windows of "vk.exe", against the same operations asked of the engine "vke.exe" directly. Each
// command starts the engine of the build with no settings, sends it the set over TREE with a local
// destination STORE, and waits until the engine has compared the set with its record; then:
//   ProductBench engine TREE STORE
//       the backup and the restore requested over the channel, each until the engine is idle again
//   ProductBench windows TREE STORE
//       vk.exe started and shown; the backup from its toolbar, the restore by Restore Selected on
//       the set's root in the set view, each until vk's window shows the engine idle again
// Before the restore TREE is deleted: the restore brings it back into its place. Prints one line:
// backup_s, restore_s.

#include "benchmarks/EngineBenchSteps.h"
#include "tests/engine/vke/VkeEngine.h"
#include "tests/ui/support/WindowDriver.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace VkeTest;
using namespace EngineBench;

namespace
{
// A backup of 10,000 files takes minutes under load; this only ends a run that hangs.
const DWORD BENCH_OPERATION_TIMEOUT_MS = 30 * 60 * 1000;
const DWORD POLL_MS = 50;
const UINT kFileBackup = 32774;
const UINT kRestoreSelected = 32782;
const int kSetListId = 1234;

int Fail(const std::string& strWhat)
{
    std::fprintf(stderr, "ProductBench: %s\n", strWhat.c_str());
    return 1;
}

bool WaitForPolled(const std::function<bool()>& condition)
{
    for (const DWORD dwStart = ::GetTickCount(); !condition(); ::Sleep(POLL_MS))
        if (::GetTickCount() - dwStart >= BENCH_OPERATION_TIMEOUT_MS)
            return false;
    return true;
}

// The user's folder lost: TREE and everything below it deleted.
bool DeleteTree(const std::string& strTree)
{
    std::string strFrom = strTree;
    strFrom.append(2, '\0');
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = strFrom.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    return ::SHFileOperationA(&operation) == 0 && ::GetFileAttributesA(strTree.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The engine started afresh with the set over TREE, compared with its record; the client stays
// connected when asked.
bool StartEngineWithSet(CEngine& engine, CClient& client, const std::string& strTree, const std::string& strStore)
{
    ForgetEngineData();
    if (!engine.Start() || client.Connect() != ERR_OK)
        return false;
    CStaticProperties props;
    props.host.nProtocol = HostInfo::PROTOCOL_LOCAL;
    props.host.strFolder = strStore + (strStore.back() == '\\' ? "" : "\\");
    props.config.nOptions = 0;
    props.source.AddRoot(strTree, false);
    return client.Request(KernelCommand::SetPropertiesNoCleanup, props) == ERR_OK &&
           WaitForIdle(client, BENCH_OPERATION_TIMEOUT_MS, POLL_MS);
}

// One operation's wall time.
struct Figures
{
    double dSeconds = 0;
};

// Measures the step's time.
bool Measure(Figures& figures, const std::function<bool()>& step)
{
    const double dStart = NowSeconds();
    if (!step())
        return false;
    figures.dSeconds = NowSeconds() - dStart;
    return true;
}

void PrintFigures(const Figures& backup, const Figures& restore)
{
    std::printf("backup_s=%.3f restore_s=%.3f\n", backup.dSeconds, restore.dSeconds);
    std::fflush(stdout);
}

template <typename TArgument>
bool RunOperation(CClient& client, int nCommand, const TArgument& argument, Figures& figures)
{
    return Measure(figures, [&] {
        ErrorID nStarted = ERR_NOT_OPEN;
        WaitForPolled([&] { return (nStarted = client.Request(nCommand, argument)) != ERR_NOT_OPEN; });
        return nStarted == ERR_OK && WaitForIdle(client, BENCH_OPERATION_TIMEOUT_MS, POLL_MS) &&
               client.Status().nState == OPERATION_FINISHED;
    });
}

int Engine(const std::string& strTree, const std::string& strStore)
{
    CEngine engine;
    CClient client;
    Figures backup, restore;
    bool bDone = StartEngineWithSet(engine, client, strTree, strStore) &&
                 RunOperation(client, KernelCommand::StartBackup, CBackupFilter(), backup) && DeleteTree(strTree);
    if (bDone)
    {
        // The request Restore Selected sends for the set's root.
        FileInfoReply roots;
        CRestoreTarget target;
        bDone = client.Request(KernelCommand::GetFolderList, std::string(), roots) == ERR_OK && roots.size() == 1;
        if (bDone)
            target.AddItem(roots[0]);
        bDone = bDone && RunOperation(client, KernelCommand::Restore, target, restore);
    }
    client.Channel().Close();
    StopEngine(engine);
    if (!bDone)
        return Fail("the operations through the engine failed");
    PrintFigures(backup, restore);
    return 0;
}

// vk's main view, driven as a user drives it.
class CVkWindows
{
public:
    bool Start()
    {
        if (!m_vk.Start(ChannelTest::BinFolder() + "vk.exe", "", ChannelTest::BinFolder()))
            return false;
        const DWORD dwProcess = ::GetProcessId(m_vk.Process());
        if (!WaitFor([&] { return (m_hFrame = CWindowDriver::WaitForNewWindow({}, 1000, dwProcess)) != nullptr; },
                     START_TIMEOUT_MS) ||
            !CWindowDriver::WaitForPainted(m_hFrame))
            return false;
        m_hList = CWindowDriver::FindChildById(m_hFrame, kSetListId);
        return m_hList != nullptr && WaitForIdleTitle() &&
               WaitFor([&] { return CWindowDriver::ReadListItems(m_hList, 0).size() == 1; }, START_TIMEOUT_MS);
    }
    void Close()
    {
        ::PostMessageA(m_hFrame, WM_CLOSE, 0, 0);
        if (m_vk.Wait(END_TIMEOUT_MS) == STILL_ACTIVE)
            m_vk.Kill();
    }

    // The command given, until the frame's title has shown the engine busy and then idle again:
    // from the command to the idle title.
    bool Run(UINT nCommand, Figures& figures)
    {
        return Measure(figures, [&] {
            ::PostMessageA(m_hFrame, WM_COMMAND, nCommand, 0);
            return WaitFor([&] { return CWindowDriver::ReadText(m_hFrame) != "Vaultkeep"; }, START_TIMEOUT_MS) &&
                   WaitForIdleTitle();
        });
    }

    // The set's root selected in the set view.
    bool SelectRoot()
    {
        CRemoteBuffer buffer(m_hList, sizeof(LVITEMA));
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        return buffer.Write(0, &item, sizeof(item)) && buffer.Send(LVM_SETITEMSTATE, 0) != 0;
    }

private:
    bool WaitForIdleTitle()
    {
        return WaitForPolled([&] { return CWindowDriver::ReadText(m_hFrame) == "Vaultkeep"; });
    }

    ChannelTest::CChildProcess m_vk;
    HWND m_hFrame = nullptr;
    HWND m_hList = nullptr;
};

int Windows(const std::string& strTree, const std::string& strStore)
{
    CEngine engine;
    {
        CClient client;
        if (!StartEngineWithSet(engine, client, strTree, strStore))
        {
            StopEngine(engine);
            return Fail("the engine did not take the set");
        }
    }
    CVkWindows vk;
    Figures backup, restore;
    const bool bDone = vk.Start() && vk.Run(kFileBackup, backup) && DeleteTree(strTree) && vk.SelectRoot() &&
                       vk.Run(kRestoreSelected, restore);
    vk.Close();
    StopEngine(engine);
    if (!bDone)
        return Fail("the operations through vk's windows failed");
    PrintFigures(backup, restore);
    return 0;
}
}   // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    if (strCommand == "engine" && argc == 4)
        return Engine(argv[2], argv[3]);
    if (strCommand == "windows" && argc == 4)
        return Windows(argv[2], argv[3]);
    std::fprintf(stderr, "usage: ProductBench engine|windows TREE STORE\n");
    return 2;
}
