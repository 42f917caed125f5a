// The engine's kernel in a process of its own, for the tests that talk to it over the channel:
//   KernelTestHost PREFIX FOLDER [hold HOLD_FOLDER RECORDS]
// It serves the channel under PREFIX with its files in FOLDER, sets the event PREFIX"ready" once
// it serves, and stops (as the tray's Shutdown does) when the event PREFIX"quit" is set. In hold
// mode a backup adds RECORDS records under HOLD_FOLDER and runs until it is stopped or the event
// PREFIX"release" is set.

#include "ScriptedKernelManager.h"
#include "engine/BackupKernel.h"
#include "foundation/Event.h"
#include "foundation/Thread.h"
#include "foundation/Tracer.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace
{
enum HostExit
{
    HOST_STOPPED = 0,
    HOST_USAGE = 2,
    HOST_START_FAILED = 3,
    HOST_THREADS_LEFT = 4,
};

struct StopArgs
{
    CBackupKernel* pKernel;
    std::string strQuitEvent;
};

// Plays the engine's window thread: the tray's Shutdown stops the kernel from there.
unsigned __stdcall WaitForQuit(void* pArg)
{
    StopArgs* pArgs = static_cast<StopArgs*>(pArg);
    CEvent quit;
    quit.Create(true, false, pArgs->strQuitEvent.c_str());
    quit.Wait();
    pArgs->pKernel->Stop();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return HOST_USAGE;
    RegisterTracedThread();
    const std::string strPrefix = argv[1];
    const std::string strFolder = argv[2];

    KernelEnvironment environment;
    environment.strDataFile = strFolder + "backup.vkd";
    environment.strLogFile = strFolder + "backup.log";
    environment.strTempFolder = strFolder;
    environment.strChannelPrefix = strPrefix;
    environment.passwordValue =
        RegValueInfo(HKEY_CURRENT_USER, ("SOFTWARE\\Halvorix\\VaultkeepTest\\" + strPrefix).c_str(), "pwd");

    auto pManager = std::make_unique<CScriptedKernelManager>();
    if (argc >= 6 && std::string(argv[3]) == "hold")
        pManager->SetHolding(argv[4], std::atoi(argv[5]), strPrefix + "release");

    int nExit = HOST_STOPPED;
    {
        CBackupKernel kernel(environment, std::move(pManager));
        if (kernel.Start() != ERR_OK)
            return HOST_START_FAILED;
        CEvent ready;
        ready.Create(true, false, (strPrefix + "ready").c_str());
        ready.Set();

        StopArgs args{&kernel, strPrefix + "quit"};
        CThread stopper;
        if (stopper.Create(&WaitForQuit, &args) != ERR_OK)
            return HOST_START_FAILED;
        kernel.Run();
        stopper.Wait();
        if (!kernel.WaitForThreads(20000))
            nExit = HOST_THREADS_LEFT;
    }
    environment.passwordValue.DeleteKey();
    UnregisterTracedThread();
    return nExit;
}
