#pragma once
// A kernel of the test's own behind the engine interface: the tray window's tests set its state
// and count the calls the window makes.

#include <atomic>
#include <functional>

namespace FakeKernel
{
extern std::atomic<bool> bBusy;
extern std::atomic<bool> bError;
extern std::atomic<int> nStops;
extern std::atomic<int> nBackups;
extern std::atomic<int> nAborts;
// Runs inside KernelStop, on the window's thread.
extern std::function<void()> onStop;
// Runs inside KernelBackup, on the window's thread.
extern std::function<void()> onBackup;

// The state of a fresh process: the cases of one test program run one after another in it.
void Reset();
} // namespace FakeKernel
