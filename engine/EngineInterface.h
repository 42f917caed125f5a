#pragma once
// The engine program's way to its one kernel: the entry function starts, runs and stops it, and
// the tray window asks it for a backup, a stop and its state. The kernel is built before the
// entry function runs (its scheduler thread starts at once) and lives until the process ends.

#include "foundation/ErrorID.h"

class CBackupKernel;

// The socket library, then the kernel: the request channel, the settings file, the schedule and
// the request thread. The channel's failure is returned; the engine may run on without it.
ErrorID KernelStart();
// Closes the channel (a connected GUI reads the closing notice) and sets the stop event.
ErrorID KernelStop();
// Waits until KernelStop, then asks a running operation to stop.
ErrorID KernelRun();
// A backup of the whole set; 0x80040007 while an operation runs.
ErrorID KernelBackup();
// Asks the running operation to stop.
ErrorID KernelAbort();
// An operation runs.
bool KernelIsBusy();
// The last operation ended with an error.
bool KernelIsError();
// Waits up to the given time for the kernel's request thread and worker to end; false when they
// did not. The entry function calls it after KernelRun, before the process ends.
bool KernelWaitForThreads(unsigned long nMilliseconds);

// The one kernel of the process.
CBackupKernel& GetBackupKernel();
