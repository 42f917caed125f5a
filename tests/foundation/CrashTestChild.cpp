// A program that fails with an access violation, for the crash report tests. It installs the
// crash filter like the real programs, leaves check points on its main thread and on a second
// traced thread, and sets a known last error just before the fault.
//   CrashTestChild fault

#include "foundation/CrashHandler.h"
#include "foundation/Tracer.h"

#include <windows.h>

#include <cstdint>
#include <string>

static const bool g_bCrashFilter = InstallCrashFilter();

namespace
{

HANDLE g_hWorkerReady = nullptr;

unsigned __stdcall Worker(void*)
{
    TRACED_OPERATION("void CrashChildWorker::Wait()");
    ::SetEvent(g_hWorkerReady);
    ::Sleep(INFINITE);
    return 0;
}

// The '%' must reach the report as it stands.
void Fault()
{
    TRACED_OPERATION("void Percent%sNames::Fault(const char * pszFormat = \"%n\")");
    volatile uintptr_t nAddress = 0x10;
    ::SetLastError(1234);
    *reinterpret_cast<volatile int*>(nAddress) = 1;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterTracedThread();
    TRACED_OPERATION("int main(int argc, char ** argv)");
    if (argc != 2 || std::string(argv[1]) != "fault")
        return 2;
    g_hWorkerReady = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!StartSecureThread(Worker, nullptr) || ::WaitForSingleObject(g_hWorkerReady, 30000) != WAIT_OBJECT_0)
        return 3;
    Fault();
    return 0;
}
