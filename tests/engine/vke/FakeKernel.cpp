/*
 * Stands in for the engine's kernel: stop, backup and abort only count their calls, and the first
 * two then run a test's hook before they return.
 */
#include "FakeKernel.h"

#include "engine/EngineInterface.h"

namespace FakeKernel
{
std::atomic<bool> bBusy{false};
std::atomic<bool> bError{false};
std::atomic<int> nStops{0};
std::atomic<int> nBackups{0};
std::atomic<int> nAborts{0};
std::function<void()> onStop;
std::function<void()> onBackup;

// The hooks are not atomic, so no other thread may be in KernelStop or KernelBackup now.
void Reset()
{
    bBusy = false;
    bError = false;
    nStops = 0;
    nBackups = 0;
    nAborts = 0;
    onStop = nullptr;
    onBackup = nullptr;
}
} // namespace FakeKernel

ErrorID KernelStart() { return ERR_OK; }
ErrorID KernelRun() { return ERR_OK; }

ErrorID KernelStop()
{
    ++FakeKernel::nStops;
    if (FakeKernel::onStop)
        FakeKernel::onStop();
    return ERR_OK;
}

ErrorID KernelBackup()
{
    // Counted before the hook, so a backup whose hook throws still counts.
    ++FakeKernel::nBackups;
    if (FakeKernel::onBackup)
        FakeKernel::onBackup();
    return ERR_OK;
}

ErrorID KernelAbort()
{
    // bBusy stays as the test set it.
    ++FakeKernel::nAborts;
    return ERR_OK;
}

bool KernelIsBusy() { return FakeKernel::bBusy; }
bool KernelIsError() { return FakeKernel::bError; }
