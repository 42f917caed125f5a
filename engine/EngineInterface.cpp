// The socket header must come before windows.h.
#include "transfer/BaseSocket.h"

#include "engine/EngineInterface.h"

#include "engine/BackupKernel.h"
#include "foundation/Tracer.h"

CBackupKernel& GetBackupKernel()
{
    // Built on first use, so that the tracer's thread list, which its scheduler thread registers
    // with, exists before it.
    static CBackupKernel s_kernel;
    return s_kernel;
}

namespace
{
// Builds the kernel before the entry function runs, as soon as the program links this interface.
struct CKernelBuilder
{
    CKernelBuilder() { GetBackupKernel(); }
} s_kernelBuilder;
} // namespace

ErrorID KernelStart()
{
    TRACED_OPERATION("ErrorID KernelStart()");
    CBaseSocket::WSAStartup();
    return GetBackupKernel().Start();
}

ErrorID KernelStop()
{
    TRACED_OPERATION("ErrorID KernelStop()");
    return GetBackupKernel().Stop();
}

ErrorID KernelRun()
{
    TRACED_OPERATION("ErrorID KernelRun()");
    return GetBackupKernel().Run();
}

ErrorID KernelBackup()
{
    TRACED_OPERATION("ErrorID KernelBackup()");
    return GetBackupKernel().Backup();
}

ErrorID KernelAbort()
{
    TRACED_OPERATION("ErrorID KernelAbort()");
    return GetBackupKernel().Abort();
}

bool KernelIsBusy()
{
    return GetBackupKernel().IsBusy();
}

bool KernelIsError()
{
    return GetBackupKernel().IsError();
}

bool KernelWaitForThreads(unsigned long nMilliseconds)
{
    return GetBackupKernel().WaitForThreads(nMilliseconds);
}
